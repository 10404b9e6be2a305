// SPDX-License-Identifier: MIT
#include "plataforma/dialogoCarpetas.h"
#include "plataforma/dialogoCarpetas_qt.h"

#include "texto_qt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

// Offers a Windows-style folder picker on top of a Qt dialog. SHBrowseForFolder runs the dialog
// modally and hands back a heap-allocated item list that holds the chosen path; the caller reads
// it with SHGetPathFromIDList and gives it back to CoTaskMemFree. While the dialog exists, its
// callback can preselect a folder by sending a message through SendMessageA. An installed hook can
// drive the dialog in the user's place. The hook pointer and the count of live lists are plain
// globals with no locking.
struct plataforma::ITEMIDLIST
{
    std::string ruta;
};

namespace plataforma {

namespace {

GanchoDialogoCarpetas *ganchoActual = nullptr;
long listasVivas = 0;

QString aRutaQt(const std::string &ruta)
{
    // Paths are compared and looked up in clean form: "/home/user/" becomes "/home/user".
    return QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(ruta)));
}

std::string deRutaQt(const QString &ruta)
{
    return QFile::encodeName(ruta).toStdString();
}

// The widget that `hwnd` names, if it is one that still exists.
QWidget *widgetVivo(HWND hwnd)
{
    // The handle is only compared with the addresses of existing widgets, not dereferenced, so one
    // whose widget is gone yields null.
    if (!hwnd)
        return nullptr;
    const auto widgets = QApplication::allWidgets();
    const auto it = std::find(widgets.begin(), widgets.end(), static_cast<QWidget *>(hwnd));
    return it == widgets.end() ? nullptr : *it;
}

// Copies `texto` into a buffer of MAX_PATH + 1 bytes, cut to fit, NUL-terminated.
void copiarNombre(const std::string &texto, char *destino)
{
    const auto n = std::min(texto.size(), MAX_PATH);
    std::memcpy(destino, texto.data(), n);
    destino[n] = '\0';
}

} // namespace

DialogoCarpetas::DialogoCarpetas(QWidget *propietario, const BROWSEINFO &solicitud)
    : QDialog(propietario)
    , solicitud_(solicitud)
    , instruccion_(new QLabel(this))
    , modelo_(new QFileSystemModel(this))
    , arbol_(new QTreeView(this))
    , botones_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QStringLiteral("Buscar carpeta"));
    setModal(true);
    resize(340, 420);

    // A null title is shown as an empty label. The plain text format set next keeps markup
    // characters in a title literal.
    instruccion_->setText(aQString(solicitud.lpszTitle ? solicitud.lpszTitle : ""));
    instruccion_->setTextFormat(Qt::PlainText);
    instruccion_->setWordWrap(true);

    // Folders only: the tree offers nothing that cannot be confirmed.
    modelo_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    modelo_->setRootPath(QStringLiteral("/"));
    arbol_->setModel(modelo_);
    // Column 0 holds the folder name; the model's other columns are hidden.
    for (int columna = 1; columna < modelo_->columnCount(); ++columna)
        arbol_->hideColumn(columna);
    arbol_->setHeaderHidden(true);
    arbol_->setSortingEnabled(true);
    arbol_->sortByColumn(0, Qt::AscendingOrder);
    arbol_->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *disposicion = new QVBoxLayout(this);
    disposicion->addWidget(instruccion_);
    disposicion->addWidget(arbol_, 1);
    disposicion->addWidget(botones_);

    connect(botones_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // This has to follow setModel, which gives the view a new selection model; a connection made
    // to the earlier one would not see the changes.
    connect(arbol_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { seleccionCambiada(); });
    // The tree fills in by itself, rows coming and being sorted: the folder selected through
    // seleccionar is kept in view until the user scrolls or selects.
    connect(modelo_, &QAbstractItemModel::rowsInserted, this, [this] { mostrarSeleccion(); });
    connect(modelo_, &QAbstractItemModel::layoutChanged, this, [this] { mostrarSeleccion(); });
    // actionTriggered reports the user's scrolling and not the moves made by scrollTo, so
    // mostrarSeleccion does not cancel itself.
    connect(arbol_->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
        [this] { rutaPorMostrar_.clear(); });
    // Nothing is selected yet, so this first call leaves the OK button disabled.
    seleccionCambiada();
    arbol_->setFocus();
}

// Selects, expands and shows the folder. An empty path, or one that is not an existing folder,
// leaves the selection as it was.
void DialogoCarpetas::seleccionar(const std::string &ruta)
{
    const QString rutaQt = aRutaQt(ruta);
    if (ruta.empty() || !QFileInfo(rutaQt).isDir())
        return;
    const QModelIndex indice = modelo_->index(rutaQt);
    if (!indice.isValid())
        return;
    // A changed selection runs seleccionCambiada at once, which clears rutaPorMostrar_. That is
    // why the path is stored only further down; set earlier, it would be lost.
    arbol_->selectionModel()->setCurrentIndex(
        indice, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    arbol_->expand(indice);
    arbol_->scrollTo(indice);
    // The folders above it are still being listed; it is brought into view again as they
    // come in.
    rutaPorMostrar_ = rutaQt;
    // Scrolls again once control is back in the event loop, when pending layout work has had a
    // chance to run.
    QTimer::singleShot(0, this, [this] { mostrarSeleccion(); });
}

QModelIndex DialogoCarpetas::indiceSeleccionado() const
{
    // The view's current item alone is no choice: it lands on the first row with the focus.
    const auto filas = arbol_->selectionModel()->selectedRows();
    return filas.isEmpty() ? QModelIndex() : filas.front();
}

std::string DialogoCarpetas::seleccionada() const
{
    const QModelIndex indice = indiceSeleccionado();
    if (!indice.isValid())
        return {};
    return deRutaQt(modelo_->filePath(indice));
}

// Does nothing unless a folder set by seleccionar is still being followed, so rows that arrive
// later do not pull the view away from where the user left it.
void DialogoCarpetas::mostrarSeleccion()
{
    if (rutaPorMostrar_.isEmpty())
        return;
    const QModelIndex indice = indiceSeleccionado();
    if (indice.isValid())
        arbol_->scrollTo(indice);
}

void DialogoCarpetas::seleccionCambiada()
{
    // Whoever changed the selection now, the folder asked for is no longer to be followed.
    rutaPorMostrar_.clear();
    botones_->button(QDialogButtonBox::Ok)->setEnabled(indiceSeleccionado().isValid());
}

GanchoDialogoCarpetas::GanchoDialogoCarpetas(std::function<void(DialogoCarpetas &)> alMostrar)
    : alMostrar_(std::move(alMostrar))
    , anterior_(ganchoActual)
{
    // Hooks nest: each remembers the one before it and restores it when destroyed, so they must be
    // destroyed in reverse order of creation.
    ganchoActual = this;
}

GanchoDialogoCarpetas::~GanchoDialogoCarpetas()
{
    ganchoActual = anterior_;
}

ITEMIDLIST *SHBrowseForFolder(BROWSEINFO &bi)
{
    // An owner that no longer exists gives a dialog without a parent.
    DialogoCarpetas dialogo(widgetVivo(bi.hwndOwner), bi);
    // Called before exec, so a folder that the callback selects through SendMessageA is already
    // chosen when the dialog appears.
    if (bi.lpfn)
        bi.lpfn(dialogo.handle(), BFFM_INITIALIZED, 0, bi.lParam);

    if (ganchoActual) {
        ++ganchoActual->veces_;
        // The timer fires once exec runs its event loop. The function is copied into the lambda,
        // so it does not depend on the hook object by then. If the hook leaves the dialog open, it
        // is rejected, otherwise exec would wait for a user.
        QTimer::singleShot(0, &dialogo, [alMostrar = ganchoActual->alMostrar_, &dialogo] {
            if (alMostrar)
                alMostrar(dialogo);
            if (dialogo.isVisible())
                dialogo.reject();
        });
    }

    if (dialogo.exec() != QDialog::Accepted)
        return nullptr;
    // The dialog is hidden by now but still alive, so its selection can be read.
    std::string ruta = dialogo.seleccionada();
    if (ruta.empty())
        return nullptr;
    if (bi.pszDisplayName) {
        const QModelIndex indice = dialogo.indiceSeleccionado();
        copiarNombre(deRutaQt(dialogo.modelo()->fileName(indice)), bi.pszDisplayName);
    }
    auto lista = std::make_unique<ITEMIDLIST>(ITEMIDLIST {std::move(ruta)});
    // Counted only after the allocation has succeeded; CoTaskMemFree takes it off again.
    ++listasVivas;
    return lista.release();
}

int SHGetPathFromIDList(const ITEMIDLIST *pidl, char *pszPath)
{
    // The terminating NUL must fit too, so the longest path accepted has MAX_PATH - 1 bytes. On
    // failure the buffer is left untouched.
    if (!pidl || !pszPath || pidl->ruta.size() + 1 > MAX_PATH)
        return 0;
    std::memcpy(pszPath, pidl->ruta.c_str(), pidl->ruta.size() + 1);
    return 1;
}

void CoTaskMemFree(ITEMIDLIST *pidl) noexcept
{
    if (!pidl)
        return;
    --listasVivas;
    delete pidl;
}

long listasElementosVivas() noexcept
{
    return listasVivas;
}

std::intptr_t SendMessageA(HWND hwnd, std::uint32_t uMsg, WPARAM wParam, LPARAM lParam)
{
    // Handles of vanished widgets and of widgets that are not this dialog both end as null here,
    // and the message is ignored.
    auto *dialogo = dynamic_cast<DialogoCarpetas *>(widgetVivo(hwnd));
    if (!dialogo || uMsg != BFFM_SETSELECTIONA || wParam == 0 || lParam == 0)
        return 0;
    // For this message lParam carries the address of a NUL-terminated path. It is used before the
    // call returns.
    dialogo->seleccionar(reinterpret_cast<const char *>(lParam));
    return 0;
}

std::uint32_t GetFileAttributesA(const char *lpFileName)
{
    struct stat st
    {
    };
    if (!lpFileName || stat(lpFileName, &st) != 0)
        return INVALID_FILE_ATTRIBUTES;
    // stat follows symbolic links, so a link to a folder counts as a folder and a dangling link as
    // invalid.
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

HWND ventanaActiva()
{
    return QApplication::activeWindow();
}

} // namespace plataforma
