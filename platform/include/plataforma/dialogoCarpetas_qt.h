// SPDX-License-Identifier: MIT
#pragma once

// The folder dialog itself, over Qt Widgets, and the seam that lets a test drive it.
// The program reaches it only through dialogoCarpetas.h.

#include "plataforma/dialogoCarpetas.h"

#include <QDialog>
#include <QModelIndex>
#include <QString>

#include <functional>
#include <string>

class QDialogButtonBox;
class QFileSystemModel;
class QLabel;
class QTreeView;

namespace plataforma {

// A modal folder chooser: the instruction above a tree of the system's folders (files are
// not shown), starting at "/", and OK and Cancel. OK is offered only while a folder is
// selected.
class DialogoCarpetas final : public QDialog
{
public:
    DialogoCarpetas(QWidget *propietario, const BROWSEINFO &solicitud);

    // What the dialog was asked for.
    const BROWSEINFO &solicitud() const noexcept { return solicitud_; }

    // The handle that SendMessageA knows this dialog by.
    HWND handle() noexcept { return static_cast<QWidget *>(this); }

    // Selects `ruta` (bytes) in the tree, opening the folders above it and scrolling to it.
    // Nothing happens when no folder in the tree has that path.
    void seleccionar(const std::string &ruta);

    // The selected folder's path, empty when nothing is selected.
    std::string seleccionada() const;
    // The selected folder's row, invalid when nothing is selected.
    QModelIndex indiceSeleccionado() const;

    QLabel *instruccion() const noexcept { return instruccion_; }
    QTreeView *arbol() const noexcept { return arbol_; }
    QFileSystemModel *modelo() const noexcept { return modelo_; }
    QDialogButtonBox *botones() const noexcept { return botones_; }

private:
    void seleccionCambiada();
    // Scrolls to the selected folder while the one asked for by seleccionar is followed.
    void mostrarSeleccion();

    BROWSEINFO solicitud_;
    QLabel *instruccion_;
    QFileSystemModel *modelo_;
    QTreeView *arbol_;
    QDialogButtonBox *botones_;
    QString rutaPorMostrar_;
};

// While it lives, every folder dialog, once open, is handed to `alMostrar` (from the
// dialog's own event loop) instead of waiting for the user. A dialog that `alMostrar`
// leaves open is then cancelled, so nothing waits for input. Puts back whatever was in
// place before when it goes.
class GanchoDialogoCarpetas
{
public:
    explicit GanchoDialogoCarpetas(std::function<void(DialogoCarpetas &)> alMostrar);
    ~GanchoDialogoCarpetas();
    GanchoDialogoCarpetas(const GanchoDialogoCarpetas &) = delete;
    GanchoDialogoCarpetas &operator=(const GanchoDialogoCarpetas &) = delete;

    // How many dialogs were handed over.
    int veces() const noexcept { return veces_; }

private:
    friend ITEMIDLIST *SHBrowseForFolder(BROWSEINFO &bi);

    std::function<void(DialogoCarpetas &)> alMostrar_;
    GanchoDialogoCarpetas *anterior_;
    int veces_ = 0;
};

} // namespace plataforma
