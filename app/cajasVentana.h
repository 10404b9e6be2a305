// SPDX-License-Identifier: MIT
#pragma once

// The window's text boxes where they do more than the plain boxes: pasting a hardware ID,
// opening a listed file's folder, dropping a folder.

#include "plataforma/controles_qt.h"

#include <QClipboard>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMimeData;

// A box of a hardware ID's part (txtVen, txtDev, txtsubsys). Whatever the user pastes
// (the paste keys, the context menu, the middle button's selection) goes to `alPegar` first;
// what it takes is not pasted. The box's own actions (addAction) close its context menu.
class CajaIdHardware : public plataforma::CajaTextoQt
{
public:
    explicit CajaIdHardware(QWidget *padre);

    // Told the pasted text; answers whether it took it.
    std::function<bool(const QString &)> alPegar;

protected:
    void keyPressEvent(QKeyEvent *evento) override;
    void contextMenuEvent(QContextMenuEvent *evento) override;
    void mouseReleaseEvent(QMouseEvent *evento) override;

private:
    // Offers the clipboard's text in `modo` to alPegar; true when it was taken.
    bool ofrecer(QClipboard::Mode modo);
};

// The box of the listed files (txtArchivos): a double-click on a line, or "Abrir carpeta" in
// its context menu, asks for that line's file's folder. Selecting and copying stay as in
// any result box. It keeps its own index of the files it lists: each entry the search
// writes (the whole text, or CR LF and a path appended) is one file, as the bytes it was
// opened by, over the lines it takes (a name may hold a line break).
class CajaArchivos : public plataforma::CajaResultadosQt
{
public:
    explicit CajaArchivos(QWidget *padre);

    void setText(const std::string &texto) override;
    void agregar(std::string_view texto) override;

    // The file listed on line (block) `bloque`, as the bytes it was opened by; null when the
    // line has none.
    const std::string *archivoEnLinea(int bloque) const;

    // Opens the folder of the listed file `ruta`.
    std::function<void(const std::string &ruta)> alAbrir;

protected:
    void mouseDoubleClickEvent(QMouseEvent *evento) override;
    void contextMenuEvent(QContextMenuEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;

private:
    // The line at `punto` (viewport coordinates), if the point lies on one.
    std::optional<int> bloqueEn(const QPoint &punto) const;
    // Indexes the entry `ruta` just written, which began the box when `primera`.
    void indexar(std::string ruta, bool primera);

    struct Listado
    {
        int primeraLinea;
        std::string ruta;
    };
    std::vector<Listado> listados_;
    int lineas_ = 0;
};

// The box of the folder (txtDir): a folder dropped from a file manager (a file:// URL
// list) puts its path there; a file dropped puts its folder. Other drops are a text box's.
class CajaRuta : public plataforma::CajaTextoQt
{
public:
    explicit CajaRuta(QWidget *padre);

    // The folder that dropping `datos` gives, if it gives one.
    static std::optional<QString> carpetaSoltada(const QMimeData *datos);

protected:
    // The box's own menu, then its actions (addAction).
    void contextMenuEvent(QContextMenuEvent *evento) override;
    void dragEnterEvent(QDragEnterEvent *evento) override;
    void dragMoveEvent(QDragMoveEvent *evento) override;
    void dropEvent(QDropEvent *evento) override;
};
