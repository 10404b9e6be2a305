// SPDX-License-Identifier: MIT
#include "dlgDispositivos.h"

#include "entradaBusqueda.h"
#include "explicar.h"

#include "util/candidatos.h"
#include "util/equipo.h"
#include "util/hilos.h"

#include "plataforma/dialogoGuardar.h"
#include "plataforma/error.h"
#include "plataforma/mensajes.h"
#include "plataforma/terminal.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <atomic>
#include <mutex>

namespace {

// Builds the modal device table, lets the user pick a device, and searches a folder for drivers on
// a second thread. empezarBusqueda starts that thread with a Recorrido it shares with the window;
// a timer calls seguirBusqueda, which shows the path reached or, at the end, has terminarBusqueda
// join the thread and fill the search columns from candidatos_. Entries of dispositivos_ and
// candidatos_ pair by index, and each row carries that index because the view sorts and filters
// through a proxy. ganchoActual, when set, drives the dialogs in place of the user.
GanchoDialogoDispositivos *ganchoActual = nullptr;

// The length is passed along, so the text may hold a null character and needs no terminator.
QString aTexto(const std::string &texto)
{
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

// The columns the search fills, after the device's own four.
constexpr int columnaPaquete = 4;
// Columns 0 to 3 belong to the device and 4 to 7 to the search; the header labels in the
// constructor follow the same order.
constexpr int columnas = 8;
// The device's position in the list, kept in its first cell: the view may be sorted.
constexpr int rolDispositivo = Qt::UserRole + 1;

const QString textoSoloUsb = QStringLiteral(
    "Los dispositivos USB no caben en VEN y DEV: se buscan con «Buscar controladores en la "
    "ruta».");

} // namespace

// What the walking thread and the window share: the window reads it on its timer.
struct DlgDispositivos::Recorrido
{
    // Guards ruta, resultado, error and avisos while the thread runs. The two flags are atomic and
    // are read without it.
    std::mutex mutex;
    std::string ruta; // the folder or file the walk has reached
    // One list per device, in the order of the ids given to the walk. It has no value when the
    // walk threw, which terminarBusqueda takes as no result.
    std::optional<std::vector<std::vector<util::Candidato>>> resultado;
    std::string error;
    // The texts of the faults are dropped; only their number reaches the closing line.
    std::size_t avisos = 0;
    std::atomic<bool> parar {false};
    // Set by the thread as its last step, so the join that follows in terminarBusqueda has next to
    // nothing to wait for.
    std::atomic<bool> terminado {false};
};

// Copies the device list, so the dialog does not need the caller's afterwards. The widgets have
// the dialog as parent, and Qt deletes them with it. The closing call of actualizar sets the
// buttons' first states.
DlgDispositivos::DlgDispositivos(
    QWidget *propietario, const util::ListaDispositivos &lista, OpcionesRecorrido opciones)
    : QDialog(propietario)
    , dispositivos_(lista.dispositivos)
    , opciones_(std::move(opciones))
    , modelo_(new QStandardItemModel(0, columnas, this))
    , filtrado_(new QSortFilterProxyModel(this))
    , filtro_(new QLineEdit(this))
    , vista_(new QTreeView(this))
    , sinDispositivos_(new QLabel(QStringLiteral("No se encontraron dispositivos"), this))
    , mensajes_(new QLabel(this))
    , buscar_(new QPushButton(QStringLiteral("Buscar controladores en la ruta"), this))
    , verCandidatos_(new QPushButton(QStringLiteral("Ver candidatos..."), this))
    , exportar_(new QPushButton(QStringLiteral("Exportar..."), this))
    , progreso_(new QProgressBar(this))
    , cancelarBusqueda_(new QPushButton(QStringLiteral("Cancelar"), this))
    , estadoBusqueda_(new QLabel(this))
    , botones_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
    , sondeo_(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Dispositivos de este equipo"));
    setModal(true);
    resize(1100, 460);

    modelo_->setHorizontalHeaderLabels({QStringLiteral("ID de hardware"), QStringLiteral("Clase"),
        QStringLiteral("Fabricante"), QStringLiteral("Dispositivo"), QStringLiteral("Paquete"),
        QStringLiteral("Versión"), QStringLiteral("Fecha"), QStringLiteral("Estado")});
    for (std::size_t i = 0; i < dispositivos_.size(); ++i) {
        const auto &d = dispositivos_[i];
        QList<QStandardItem *> fila;
        for (const auto *texto : {&d.idHardware, &d.clase, &d.fabricante, &d.dispositivo}) {
            auto *celda = new QStandardItem(aTexto(*texto));
            celda->setEditable(false);
            if (d.usb)
                celda->setToolTip(textoSoloUsb);
            fila.append(celda);
        }
        // The search cells are made now, blank, because the search later writes through
        // modelo_->item(), which returns null for a cell that was never set.
        for (int c = columnaPaquete; c < columnas; ++c) {
            auto *celda = new QStandardItem();
            celda->setEditable(false);
            fila.append(celda);
        }
        // With devices B and A at positions 0 and 1, sorting shows A first, and its cell still
        // answers 1.
        fila.front()->setData(static_cast<int>(i), rolDispositivo);
        modelo_->appendRow(fila);
    }
    filtrado_->setSourceModel(modelo_);
    // A column of -1 matches against all columns, so the filter also finds a package path or a
    // state that the search has filled in.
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
    // The view sorts through the proxy; the rows of modelo_ keep the order of dispositivos_.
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

    // The walk's length is not known ahead: the bar only shows that it goes on.
    progreso_->setRange(0, 0);
    progreso_->setVisible(false);
    cancelarBusqueda_->setVisible(false);
    estadoBusqueda_->setTextFormat(Qt::PlainText);
    // opciones_ is a snapshot taken at opening, so in this case the button stays disabled for as
    // long as the dialog lives.
    if (opciones_.ventanaBuscando)
        buscar_->setToolTip(QStringLiteral("La ventana principal está buscando"));

    botones_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    botones_->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));

    auto *busqueda = new QHBoxLayout;
    busqueda->addWidget(buscar_);
    busqueda->addWidget(progreso_, 1);
    busqueda->addWidget(cancelarBusqueda_);
    busqueda->addWidget(verCandidatos_);
    busqueda->addWidget(exportar_);
    auto *columna = new QVBoxLayout(this);
    columna->addWidget(filtro_);
    columna->addWidget(vista_, 1);
    columna->addWidget(sinDispositivos_);
    columna->addWidget(mensajes_);
    columna->addLayout(busqueda);
    columna->addWidget(estadoBusqueda_);
    columna->addWidget(botones_);
    filtro_->setFocus();

    // A new filter can hide the selected row or leave no row at all, so the buttons and the
    // empty-list label are worked out again.
    connect(filtro_, &QLineEdit::textChanged, this, [this](const QString &texto) {
        filtrado_->setFilterFixedString(texto);
        actualizar();
    });
    connect(vista_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &DlgDispositivos::actualizar);
    // A double-click or Enter on a row (activated): the device's own columns choose it, the
    // search's open its candidates.
    connect(vista_, &QAbstractItemView::activated, this, &DlgDispositivos::activar);
    // Aceptar does not close the dialog by itself: elegir does, and only for a device it accepts.
    connect(botones_, &QDialogButtonBox::accepted, this, [this] {
        if (vista_->selectionModel()->hasSelection())
            elegir(vista_->selectionModel()->currentIndex());
    });
    filtro_->installEventFilter(this);
    connect(botones_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buscar_, &QPushButton::clicked, this, &DlgDispositivos::empezarBusqueda);
    connect(cancelarBusqueda_, &QPushButton::clicked, this, [this] { terminarBusqueda(true); });
    connect(verCandidatos_, &QPushButton::clicked, this, &DlgDispositivos::mostrarCandidatos);
    connect(exportar_, &QPushButton::clicked, this, &DlgDispositivos::exportarTabla);
    connect(sondeo_, &QTimer::timeout, this, &DlgDispositivos::seguirBusqueda);
    // finished follows both accept and reject, so either way of closing stops a walk under way and
    // waits for its thread.
    connect(this, &QDialog::finished, this, [this] {
        if (recorrido_)
            terminarBusqueda(true);
    });
    actualizar();
}

// Setting parar is what ends the walk early: the thread's function takes no stop token, so the
// stop request made by jthread's destructor would go unseen. hilo_ is declared last and is
// therefore destroyed first, which joins the thread before the other members go.
DlgDispositivos::~DlgDispositivos()
{
    if (recorrido_)
        recorrido_->parar = true;
}

// The index belongs to the proxy, and only column 0 carries the device number. A cell is therefore
// traded for the first one of its row: row 2, column 5 is looked up at row 2, column 0.
int DlgDispositivos::dispositivoDe(const QModelIndex &indice) const
{
    if (!indice.isValid())
        return -1;
    return filtrado_->index(indice.row(), 0).data(rolDispositivo).toInt();
}

// Derives the buttons' states from the selection, candidatos_ and recorrido_, so code that changes
// one of these has to call it afterwards.
void DlgDispositivos::actualizar()
{
    sinDispositivos_->setVisible(filtrado_->rowCount() == 0);
    const bool seleccion = vista_->selectionModel()->hasSelection();
    const int d = seleccion ? dispositivoDe(vista_->selectionModel()->currentIndex()) : -1;
    const bool usb = d >= 0 && dispositivos_[static_cast<std::size_t>(d)].usb;
    QPushButton *aceptar = botones_->button(QDialogButtonBox::Ok);
    aceptar->setEnabled(seleccion && !usb);
    aceptar->setToolTip(usb ? textoSoloUsb : QString());
    buscar_->setEnabled(!opciones_.ventanaBuscando && !recorrido_ && !dispositivos_.empty());
    verCandidatos_->setEnabled(d >= 0 && !candidatos_.empty() && !recorrido_);
    // candidatos_ is cleared when a search starts and filled only when one completes, so after a
    // cancelled search there is nothing to export until another one ends.
    exportar_->setEnabled(!candidatos_.empty() && !recorrido_);
}

bool DlgDispositivos::eventFilter(QObject *objeto, QEvent *evento)
{
    // Down or Page Down in the filter goes on into the list, on its first row when none is
    // selected: typing a filter and choosing the row takes no mouse.
    if (objeto == filtro_ && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        // With no rows to move to, the key goes on to the default handling.
        if ((tecla == Qt::Key_Down || tecla == Qt::Key_PageDown) && filtrado_->rowCount() > 0) {
            if (!vista_->selectionModel()->hasSelection())
                vista_->setCurrentIndex(filtrado_->index(0, 0));
            vista_->setFocus(Qt::TabFocusReason);
            // Answering true consumes the key, so the filter box does not act on it as well.
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void DlgDispositivos::activar(const QModelIndex &indice)
{
    if (!indice.isValid())
        return;
    // The search columns never choose a device. While the candidates button is disabled, as before
    // a search, activating one of them only makes its row current.
    if (indice.column() >= columnaPaquete) {
        // mostrarCandidatos takes its device from the current index, so the activated row has to
        // become current first.
        vista_->setCurrentIndex(indice);
        if (verCandidatos_->isEnabled())
            mostrarCandidatos();
        return;
    }
    elegir(indice);
}

// Stores the hardware ID and closes the dialog. USB devices are refused here too, because a
// double-click or Enter does not pass through the disabled Aceptar button.
void DlgDispositivos::elegir(const QModelIndex &indice)
{
    const int d = dispositivoDe(indice);
    if (d < 0 || dispositivos_[static_cast<std::size_t>(d)].usb)
        return;
    elegido_ = dispositivos_[static_cast<std::size_t>(d)].idHardware;
    accept();
}

void DlgDispositivos::empezarBusqueda()
{
    // The folder is checked last, so its message box appears only when a search could otherwise
    // start.
    if (recorrido_ || opciones_.ventanaBuscando || !carpetaBusquedaValida(opciones_.carpeta))
        return;
    // Earlier results go before the walk begins, so a cancelled search leaves blank columns and
    // not those of the search before it.
    candidatos_.clear();
    for (int fila = 0; fila < modelo_->rowCount(); ++fila)
        for (int c = columnaPaquete; c < columnas; ++c)
            modelo_->item(fila, c)->setText(QString());
    // Built in the order of dispositivos_, since list i of the result is later read as the
    // candidates of device i.
    std::vector<util::IdsDispositivo> ids;
    for (const auto &d : dispositivos_)
        ids.push_back(d.ids);

    // A non-null recorrido_ is what marks a search as under way. The thread holds a reference of
    // its own, so the record lasts as long as either side uses it.
    recorrido_ = std::make_shared<Recorrido>();
    // The thread gets values and the shared record, and touches nothing else.
    hilo_ = std::jthread([r = recorrido_, ids = std::move(ids), carpeta = opciones_.carpeta,
                             subdirs = opciones_.incluirSubdirs, hilos = opciones_.hilos] {
        std::optional<std::vector<std::vector<util::Candidato>>> resultado;
        std::string error;
        // An exception that leaves a thread's function ends the program, so a failure becomes a
        // text for the window to show.
        try {
            resultado = util::buscarCandidatos(
                carpeta, subdirs, ids, util::Objetivo {}, hilos,
                [&r](const std::string &, const std::string &) {
                    const std::lock_guard cerrojo(r->mutex);
                    ++r->avisos;
                },
                [&r](const std::string &ruta) {
                    // Leaves the path for seguirBusqueda to show and answers whether to go on:
                    // false once parar is set.
                    const std::lock_guard cerrojo(r->mutex);
                    r->ruta = ruta;
                    return !r->parar;
                });
        } catch (const plataforma::ErrorEjecucion &e) {
            error = carpeta + ": " + e.descripcion();
        } catch (const std::exception &e) {
            error = carpeta + ": " + e.what();
        }
        {
            // Result and error are gathered in locals and moved in together, so the lock is held
            // only briefly.
            const std::lock_guard cerrojo(r->mutex);
            r->resultado = std::move(resultado);
            r->error = std::move(error);
        }
        r->terminado = true;
    });
    progreso_->setVisible(true);
    cancelarBusqueda_->setVisible(true);
    estadoBusqueda_->setText(QStringLiteral("Buscando en ") + aTexto(opciones_.carpeta));
    // The record is looked at every 50 ms, about twenty times a second; in between, the window's
    // event loop is free.
    sondeo_->start(50);
    actualizar();
}

void DlgDispositivos::seguirBusqueda()
{
    if (!recorrido_)
        return;
    if (recorrido_->terminado) {
        // Called before the lock below is taken: terminarBusqueda lets go of the record, and the
        // mutex inside it must not be destroyed while locked.
        terminarBusqueda(false);
        return;
    }
    const std::lock_guard cerrojo(recorrido_->mutex);
    estadoBusqueda_->setText(QStringLiteral("Buscando en ")
        + aTexto(plataforma::comoLoMuestraUnControl(recorrido_->ruta)));
}

// cancelada is true for Cancelar or a closed dialog, and false when the thread has reported its
// end. The thread is joined before the record is read, so the reads need no lock; until the walk
// gives way, that join holds up the window.
void DlgDispositivos::terminarBusqueda(bool cancelada)
{
    if (!recorrido_)
        return;
    sondeo_->stop();
    recorrido_->parar = true;
    // Once asked to stop, the walk ends after the file it is reading.
    hilo_ = std::jthread();
    // Moving the pointer out leaves recorrido_ null, so the search counts as over and the calls of
    // actualizar below can enable the buttons again.
    const std::shared_ptr<Recorrido> r = std::move(recorrido_);
    progreso_->setVisible(false);
    cancelarBusqueda_->setVisible(false);
    // A result that arrives just as the user cancels is dropped as well. If the walk failed, its
    // error text takes the place of the cancelled message.
    if (cancelada || !r->resultado) {
        // A device's best is known only once the whole folder is walked: no row is filled.
        estadoBusqueda_->setText(
            r->error.empty() ? QStringLiteral("Búsqueda cancelada") : aTexto(r->error));
        actualizar();
        return;
    }
    candidatos_ = std::move(*r->resultado);
    std::size_t conCandidato = 0;
    for (int fila = 0; fila < modelo_->rowCount(); ++fila) {
        const auto d
            = static_cast<std::size_t>(modelo_->item(fila, 0)->data(rolDispositivo).toInt());
        const util::ResumenDispositivo resumen = util::resumirCandidatos(candidatos_[d]);
        conCandidato += resumen.conCandidato();
        // A device without a best candidate gets only its state. With one, the version or date
        // cell still stays blank when its DriverVer has no such value.
        if (const util::Candidato *m = resumen.mejor) {
            modelo_->item(fila, columnaPaquete)
                ->setText(aTexto(plataforma::comoLoMuestraUnControl(m->ruta)));
            if (m->driverVer.version)
                modelo_->item(fila, columnaPaquete + 1)
                    ->setText(aTexto(util::textoVersion(*m->driverVer.version)));
            if (m->driverVer.fecha)
                modelo_->item(fila, columnaPaquete + 2)
                    ->setText(aTexto(util::textoFecha(*m->driverVer.fecha)));
        }
        modelo_->item(fila, columnaPaquete + 3)->setText(aTexto(util::textoEstado(resumen.estado)));
    }
    std::string cierre = util::textoCierreEquipo(dispositivos_.size(), conCandidato);
    // Three faults add " (3 avisos)" to the closing text; with none it stays as it is.
    if (r->avisos > 0)
        cierre += " (" + std::to_string(r->avisos) + " avisos)";
    estadoBusqueda_->setText(aTexto(cierre));
    actualizar();
}

void DlgDispositivos::mostrarCandidatos()
{
    // With no current row this gives -1, and no list opens.
    const int d = dispositivoDe(vista_->selectionModel()->currentIndex());
    if (d < 0 || candidatos_.empty())
        return;
    const auto i = static_cast<std::size_t>(d);
    DlgCandidatos lista(this, dispositivos_[i].idHardware, candidatos_[i]);
    if (GanchoDialogoDispositivos *gancho = ganchoActual) {
        // Queued before exec, so it runs inside the list's own event loop. The list is the context
        // object, which drops the call if the list goes first, and the callback is copied, so it
        // does not need the hook to live on.
        QTimer::singleShot(0, &lista, [&lista, alCandidatos = gancho->alCandidatos_] {
            if (alCandidatos)
                alCandidatos(lista);
            // With a hook but no alCandidatos the list closes at once; exec would otherwise wait
            // for a user.
            if (lista.isVisible())
                lista.reject();
        });
    }
    lista.exec();
}

// Rows follow dispositivos_, not the view, so devices hidden by the filter are written too.
// Without results each device gets a default summary.
std::string DlgDispositivos::textoCsv() const
{
    std::string texto = std::string(util::cabeceraCsvEquipo) + "\r\n";
    for (std::size_t i = 0; i < dispositivos_.size(); ++i)
        texto += util::filaCsvEquipo(dispositivos_[i].idHardware, dispositivos_[i].descripcion,
            candidatos_.empty() ? util::ResumenDispositivo {}
                                : util::resumirCandidatos(candidatos_[i]));
    return texto;
}

void DlgDispositivos::exportarTabla()
{
    if (candidatos_.empty())
        return;
    plataforma::SolicitudGuardar solicitud;
    solicitud.propietario = this;
    solicitud.titulo = "Exportar";
    solicitud.nombre = "dispositivos.csv";
    solicitud.filtro = "Texto CSV (*.csv)";
    const auto ruta = plataforma::elegirArchivoGuardar(solicitud);
    // No path means that no file was chosen: nothing is written and no box is shown.
    if (!ruta)
        return;
    // escribirArchivo answers with an error text, which is empty when the write succeeded.
    if (const std::string error = plataforma::escribirArchivo(*ruta, textoCsv()); !error.empty())
        plataforma::MsgBox(error, plataforma::vbCritical, "Exportar");
}

// Reads through the proxy, so it gives the rows that pass the filter, in their shown order. The
// range is half open: filas(0, 4) joins columns 0 to 3.
std::vector<std::string> DlgDispositivos::filas(int desde, int hasta) const
{
    std::vector<std::string> filas;
    for (int fila = 0; fila < filtrado_->rowCount(); ++fila) {
        QStringList textos;
        for (int columna = desde; columna < hasta; ++columna)
            textos.append(filtrado_->index(fila, columna).data().toString());
        filas.push_back(textos.join(QStringLiteral(" | ")).toStdString());
    }
    return filas;
}

std::vector<std::string> DlgDispositivos::filasVisibles() const
{
    return filas(0, columnaPaquete);
}

std::vector<std::string> DlgDispositivos::filasBusqueda() const
{
    return filas(columnaPaquete, columnas);
}

int DlgDispositivos::ejecutar()
{
    if (GanchoDialogoDispositivos *gancho = ganchoActual) {
        // Queued so that the hook runs once exec has opened the dialog and its loop turns. The
        // hook is reached through its pointer and has to live until then.
        QTimer::singleShot(0, this, [this, gancho] {
            ++gancho->veces_;
            gancho->alMostrar_(*this);
            // alMostrar_ may already have chosen a device; rejecting after that would overwrite
            // the accepted result, so only a dialog still open is cancelled.
            if (isVisible())
                reject();
        });
    }
    return exec();
}

DlgCandidatos::DlgCandidatos(
    QWidget *propietario, const std::string &id, const std::vector<util::Candidato> &lista)
    : QDialog(propietario)
    , lista_(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Candidatos de ") + aTexto(id));
    setModal(true);
    resize(760, 520);
    for (const util::Candidato &c : lista) {
        std::string bloque = bloqueCandidato(c);
        // One final line break is taken off, so the entry does not end in an empty line.
        if (!bloque.empty() && bloque.back() == '\n')
            bloque.pop_back();
        lista_->addItem(aTexto(plataforma::comoLoMuestraUnControl(bloque)));
    }
    // The note is a row like the others, so the widget holds one row, not zero, for a device
    // without candidates.
    if (lista.empty())
        lista_->addItem(QStringLiteral("Ningún archivo .inf tiene sus ids"));
    auto *botones = new QDialogButtonBox(QDialogButtonBox::Close, this);
    botones->button(QDialogButtonBox::Close)->setText(QStringLiteral("Cerrar"));
    auto *columna = new QVBoxLayout(this);
    columna->addWidget(lista_, 1);
    columna->addWidget(botones);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

GanchoDialogoDispositivos::GanchoDialogoDispositivos(
    std::function<void(DlgDispositivos &)> alMostrar,
    std::function<void(DlgCandidatos &)> alCandidatos)
    : alMostrar_(std::move(alMostrar))
    , alCandidatos_(std::move(alCandidatos))
    , anterior_(ganchoActual)
{
    ganchoActual = this;
}

GanchoDialogoDispositivos::~GanchoDialogoDispositivos()
{
    // Hooks have to end in the reverse order of their making, as nested scopes do: with B made
    // after A, B puts A back, and A then puts back what came before it.
    ganchoActual = anterior_;
}
