// SPDX-License-Identifier: MIT
#include "cajasVentana.h"

#include "util/estado.h"

#include "plataforma/escritorio_qt.h"
#include "plataforma/fso.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// The standard menu's Paste entry. Newer Qt names it; older Qt only gives it its text.
QAction *accionPegar(QMenu *menu)
{
    const QString nombre = QStringLiteral("edit-paste");
    for (QAction *accion : menu->actions()) {
        // The text may carry its shortcut after a tab, as in "&Paste\tCtrl+V", so only the part
        // before it is compared. The other side goes through QLineEdit's own translation, so the
        // match also holds when Qt's menus are in Spanish.
        if (accion->objectName() == nombre
            || accion->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr("&Paste")) {
            accion->setObjectName(nombre);
            return accion;
        }
    }
    return nullptr;
}

} // namespace

CajaIdHardware::CajaIdHardware(QWidget *padre)
    : plataforma::CajaTextoQt(padre)
{ }

// The order of the tests matters: a read-only box never reaches alPegar, and an empty alPegar is
// never called, which would throw. On false nothing was taken, and the caller falls back to the
// ordinary paste.
bool CajaIdHardware::ofrecer(QClipboard::Mode modo)
{
    return !isReadOnly() && alPegar && alPegar(QGuiApplication::clipboard()->text(modo));
}

void CajaIdHardware::keyPressEvent(QKeyEvent *evento)
{
    // The clipboard is offered only on a paste key; when the text is refused, the same event goes
    // on to the base class, which pastes it as usual.
    if (evento->matches(QKeySequence::Paste) && ofrecer(QClipboard::Clipboard)) {
        evento->accept();
        return;
    }
    plataforma::CajaTextoQt::keyPressEvent(evento);
}

void CajaIdHardware::mouseReleaseEvent(QMouseEvent *evento)
{
    // The middle button pastes the selection where the system has one (X11).
    if (evento->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()
        && ofrecer(QClipboard::Selection)) {
        evento->accept();
        return;
    }
    plataforma::CajaTextoQt::mouseReleaseEvent(evento);
}

void CajaIdHardware::contextMenuEvent(QContextMenuEvent *evento)
{
    QMenu *menu = createStandardContextMenu();
    // popup() returns at once, so the menu has to outlive this function and deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (QAction *pegar = accionPegar(menu)) {
        // Cuts the entry's own paste; otherwise the text would be pasted as well after alPegar had
        // taken it. The new slot calls paste() itself when the offer is refused.
        disconnect(pegar, &QAction::triggered, nullptr, nullptr);
        connect(pegar, &QAction::triggered, this, [this] {
            if (!ofrecer(QClipboard::Clipboard))
                paste();
        });
    }
    if (!actions().isEmpty()) {
        menu->addSeparator();
        menu->addActions(actions());
    }
    menu->popup(evento->globalPos());
    evento->accept();
}

CajaArchivos::CajaArchivos(QWidget *padre)
    : plataforma::CajaResultadosQt(padre)
{ }

void CajaArchivos::setText(const std::string &texto)
{
    // The base class goes first because indexar() counts the lines of the document as it stands
    // after the write.
    plataforma::CajaResultadosQt::setText(texto);
    listados_.clear();
    lineas_ = 0;
    if (!texto.empty())
        indexar(texto, true);
}

void CajaArchivos::agregar(std::string_view texto)
{
    // Asked before appending, since afterwards the box would no longer tell whether this entry
    // began it.
    const bool primera = vacia();
    plataforma::CajaResultadosQt::agregar(texto);
    if (texto.empty())
        return;
    // A later entry comes after the CR LF that ends the one before.
    if (!primera && texto.substr(0, 2) == "\r\n")
        texto.remove_prefix(2);
    indexar(std::string(texto), primera);
}

void CajaArchivos::indexar(std::string ruta, bool primera)
{
    // Its lines run from the end of the entry before to the box's end.
    listados_.push_back({primera ? 0 : lineas_, std::move(ruta)});
    lineas_ = document()->blockCount();
}

// The pointer leads into listados_, so it holds only until the next setText() or agregar(); copy
// the path to keep it longer.
const std::string *CajaArchivos::archivoEnLinea(int bloque) const
{
    if (bloque < 0 || bloque >= lineas_)
        return nullptr;
    const auto despues = std::upper_bound(listados_.begin(), listados_.end(), bloque,
        [](int b, const Listado &l) { return b < l.primeraLinea; });
    if (despues == listados_.begin())
        return nullptr;
    return &std::prev(despues)->ruta;
}

std::optional<int> CajaArchivos::bloqueEn(const QPoint &punto) const
{
    // cursorForPosition() gives the nearest text even for a point in the blank area below the last
    // line, so the block's rectangle, moved into viewport coordinates, must really contain the
    // point.
    const QTextBlock bloque = cursorForPosition(punto).block();
    if (!bloque.isValid()
        || !blockBoundingGeometry(bloque).translated(contentOffset()).contains(punto))
        return std::nullopt;
    return bloque.blockNumber();
}

void CajaArchivos::mouseDoubleClickEvent(QMouseEvent *evento)
{
    if (evento->button() != Qt::LeftButton) {
        plataforma::CajaResultadosQt::mouseDoubleClickEvent(evento);
        return;
    }
    // In place of selecting a word: the line's folder, when the line has a file.
    const auto bloque = bloqueEn(evento->position().toPoint());
    const std::string *ruta = bloque ? archivoEnLinea(*bloque) : nullptr;
    if (ruta && alAbrir)
        alAbrir(*ruta);
    // Accepted even when the line has no file, so a left double-click never selects a word.
    evento->accept();
}

void CajaArchivos::contextMenuEvent(QContextMenuEvent *evento)
{
    QMenu *menu = createStandardContextMenu(evento->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // From the keyboard the menu is for the caret's line; from the mouse, for the line under
    // the pointer.
    const std::optional<int> bloque = evento->reason() == QContextMenuEvent::Keyboard
        ? std::optional<int>(textCursor().blockNumber())
        : bloqueEn(evento->pos());
    menu->addSeparator();
    QAction *abrir = menu->addAction(QStringLiteral("Abrir carpeta"));
    abrir->setObjectName(QStringLiteral("abrir-carpeta"));
    const std::string *ruta = bloque ? archivoEnLinea(*bloque) : nullptr;
    // On a line without a file the entry stays in the menu, greyed out.
    abrir->setEnabled(ruta != nullptr);
    // The path is captured by value: the menu stays open after this function returns, and a write
    // to the box meanwhile could move or clear the index that `ruta` points into.
    if (ruta)
        connect(abrir, &QAction::triggered, this, [this, r = *ruta] {
            if (alAbrir)
                alAbrir(r);
        });
    menu->popup(evento->globalPos());
    evento->accept();
}

void CajaArchivos::keyPressEvent(QKeyEvent *evento)
{
    // The menu key reaches the box as a context menu event of its own; Shift+F10 does not
    // everywhere, so it opens the menu here, at the caret.
    if (evento->key() == Qt::Key_F10 && evento->modifiers() == Qt::ShiftModifier) {
        // cursorRect() is in viewport coordinates, while the event needs the box's own and the
        // global ones. The Keyboard reason makes contextMenuEvent() take the caret's line and not
        // the one at this point.
        const QPoint punto = viewport()->mapTo(this, cursorRect().center());
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, punto, mapToGlobal(punto));
        contextMenuEvent(&menu);
        evento->accept();
        return;
    }
    plataforma::CajaResultadosQt::keyPressEvent(evento);
}

CajaRuta::CajaRuta(QWidget *padre)
    : plataforma::CajaTextoQt(padre)
{ }

// The first local URL decides and later ones are ignored; URLs that are not local are skipped.
// With no local URL there is no folder, and the drop is left to the base class.
std::optional<QString> CajaRuta::carpetaSoltada(const QMimeData *datos)
{
    if (!datos || !datos->hasUrls())
        return std::nullopt;
    for (const QUrl &url : datos->urls()) {
        if (!url.isLocalFile())
            continue;
        std::string ruta = plataforma::bytesDeUrl(url);
        // Trailing separators go, so "/datos/inf/" becomes "/datos/inf", but a lone "/" is kept as
        // the root.
        while (ruta.size() > 1 && ruta.back() == plataforma::separador)
            ruta.pop_back();
        // Whatever is not an existing folder is cut back to its parent: "/datos/x.inf" gives
        // "/datos". For "/x.inf" the separator is at 0, and one character is kept so that the
        // result is "/" and not empty.
        if (!util::crearFso().FolderExists(ruta)) {
            const auto barra = ruta.find_last_of(plataforma::separador);
            if (barra == std::string::npos)
                return std::nullopt;
            ruta.resize(barra == 0 ? 1 : barra);
        }
        return QString::fromUtf8(ruta.data(), static_cast<qsizetype>(ruta.size()));
    }
    return std::nullopt;
}

void CajaRuta::contextMenuEvent(QContextMenuEvent *evento)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!actions().isEmpty()) {
        menu->addSeparator();
        menu->addActions(actions());
    }
    menu->popup(evento->globalPos());
    evento->accept();
}

void CajaRuta::dragEnterEvent(QDragEnterEvent *evento)
{
    if (carpetaSoltada(evento->mimeData())) {
        evento->acceptProposedAction();
        return;
    }
    plataforma::CajaTextoQt::dragEnterEvent(evento);
}

// Qt asks again on each move, so the same test is repeated here; otherwise the text box would
// judge the drag by its own rules after dragEnterEvent() had accepted it.
void CajaRuta::dragMoveEvent(QDragMoveEvent *evento)
{
    if (carpetaSoltada(evento->mimeData())) {
        evento->acceptProposedAction();
        return;
    }
    plataforma::CajaTextoQt::dragMoveEvent(evento);
}

void CajaRuta::dropEvent(QDropEvent *evento)
{
    if (const auto carpeta = carpetaSoltada(evento->mimeData())) {
        // Replaces the whole text, unlike a plain text drop, which the base class inserts where it
        // lands.
        setText(carpeta->toStdString());
        evento->acceptProposedAction();
        return;
    }
    plataforma::CajaTextoQt::dropEvent(evento);
}
