// SPDX-License-Identifier: MIT
#include "dlgDispositivos.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

GanchoDialogoDispositivos *ganchoActual = nullptr;

QString aTexto(const std::string &texto)
{
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

} // namespace

DlgDispositivos::DlgDispositivos(QWidget *propietario, const util::ListaDispositivos &lista)
    : QDialog(propietario)
    , modelo_(new QStandardItemModel(0, 4, this))
    , filtrado_(new QSortFilterProxyModel(this))
    , filtro_(new QLineEdit(this))
    , vista_(new QTreeView(this))
    , sinDispositivos_(new QLabel(QStringLiteral("No se encontraron dispositivos"), this))
    , mensajes_(new QLabel(this))
    , botones_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QStringLiteral("Dispositivos de este equipo"));
    setModal(true);
    resize(820, 420);

    modelo_->setHorizontalHeaderLabels({QStringLiteral("ID de hardware"), QStringLiteral("Clase"),
        QStringLiteral("Fabricante"), QStringLiteral("Dispositivo")});
    for (const auto &d : lista.dispositivos) {
        QList<QStandardItem *> fila;
        for (const auto *texto : {&d.idHardware, &d.clase, &d.fabricante, &d.dispositivo}) {
            auto *celda = new QStandardItem(aTexto(*texto));
            celda->setEditable(false);
            fila.append(celda);
        }
        modelo_->appendRow(fila);
    }
    filtrado_->setSourceModel(modelo_);
    filtrado_->setFilterKeyColumn(-1);
    filtrado_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    filtrado_->setSortCaseSensitivity(Qt::CaseInsensitive);

    filtro_->setPlaceholderText(QStringLiteral("Filtrar"));
    filtro_->setAccessibleName(QStringLiteral("Filtrar"));
    filtro_->setClearButtonEnabled(true);

    vista_->setModel(filtrado_);
    vista_->setRootIsDecorated(false);
    vista_->setUniformRowHeights(true);
    vista_->setAllColumnsShowFocus(true);
    vista_->setSelectionMode(QAbstractItemView::SingleSelection);
    vista_->setSelectionBehavior(QAbstractItemView::SelectRows);
    vista_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vista_->setSortingEnabled(true);
    vista_->sortByColumn(0, Qt::AscendingOrder);
    for (int columna = 0; columna < 3; ++columna)
        vista_->resizeColumnToContents(columna);

    sinDispositivos_->setAlignment(Qt::AlignCenter);
    mensajes_->setWordWrap(true);
    mensajes_->setTextFormat(Qt::PlainText);
    QStringList textos;
    for (const auto &mensaje : lista.errores)
        textos.append(aTexto(mensaje));
    mensajes_->setText(textos.join(QLatin1Char('\n')));
    mensajes_->setVisible(!textos.isEmpty());

    botones_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    botones_->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));

    auto *columna = new QVBoxLayout(this);
    columna->addWidget(filtro_);
    columna->addWidget(vista_, 1);
    columna->addWidget(sinDispositivos_);
    columna->addWidget(mensajes_);
    columna->addWidget(botones_);
    filtro_->setFocus();

    connect(filtro_, &QLineEdit::textChanged, this, [this](const QString &texto) {
        filtrado_->setFilterFixedString(texto);
        actualizar();
    });
    connect(vista_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &DlgDispositivos::actualizar);
    // A double-click, or Enter on a row (activated), chooses that row.
    connect(vista_, &QAbstractItemView::doubleClicked, this, &DlgDispositivos::elegir);
    connect(vista_, &QAbstractItemView::activated, this, &DlgDispositivos::elegir);
    connect(botones_, &QDialogButtonBox::accepted, this, [this] {
        if (vista_->selectionModel()->hasSelection())
            elegir(vista_->selectionModel()->currentIndex());
    });
    filtro_->installEventFilter(this);
    connect(botones_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    actualizar();
}

void DlgDispositivos::actualizar()
{
    sinDispositivos_->setVisible(filtrado_->rowCount() == 0);
    botones_->button(QDialogButtonBox::Ok)->setEnabled(vista_->selectionModel()->hasSelection());
}

bool DlgDispositivos::eventFilter(QObject *objeto, QEvent *evento)
{
    // Down or Page Down in the filter goes on into the list, on its first row when none is
    // selected: typing a filter and choosing the row takes no mouse.
    if (objeto == filtro_ && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if ((tecla == Qt::Key_Down || tecla == Qt::Key_PageDown) && filtrado_->rowCount() > 0) {
            if (!vista_->selectionModel()->hasSelection())
                vista_->setCurrentIndex(filtrado_->index(0, 0));
            vista_->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void DlgDispositivos::elegir(const QModelIndex &indice)
{
    if (!indice.isValid())
        return;
    elegido_ = filtrado_->index(indice.row(), 0).data().toString().toStdString();
    accept();
}

std::vector<std::string> DlgDispositivos::filasVisibles() const
{
    std::vector<std::string> filas;
    for (int fila = 0; fila < filtrado_->rowCount(); ++fila) {
        QStringList columnas;
        for (int columna = 0; columna < filtrado_->columnCount(); ++columna)
            columnas.append(filtrado_->index(fila, columna).data().toString());
        filas.push_back(columnas.join(QStringLiteral(" | ")).toStdString());
    }
    return filas;
}

int DlgDispositivos::ejecutar()
{
    if (GanchoDialogoDispositivos *gancho = ganchoActual) {
        QTimer::singleShot(0, this, [this, gancho] {
            ++gancho->veces_;
            gancho->alMostrar_(*this);
            if (isVisible())
                reject();
        });
    }
    return exec();
}

GanchoDialogoDispositivos::GanchoDialogoDispositivos(
    std::function<void(DlgDispositivos &)> alMostrar)
    : alMostrar_(std::move(alMostrar))
    , anterior_(ganchoActual)
{
    ganchoActual = this;
}

GanchoDialogoDispositivos::~GanchoDialogoDispositivos()
{
    ganchoActual = anterior_;
}
