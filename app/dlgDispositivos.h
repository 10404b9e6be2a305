// SPDX-License-Identifier: MIT
#pragma once

#include "util/dispositivos.h"

#include <QDialog>

#include <functional>
#include <string>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTreeView;

// The modal list "Dispositivos de este equipo": the devices in four sortable columns, a
// filter box above them, and Aceptar (offered while a device is selected) and Cancelar.
// Choosing a device (double-click, Enter on its row, or Aceptar) closes it with its
// hardware ID; Down in the filter box goes on into the list.
class DlgDispositivos final : public QDialog
{
public:
    DlgDispositivos(QWidget *propietario, const util::ListaDispositivos &lista);

    // The chosen device's hardware ID; empty unless the dialog was accepted.
    const std::string &elegido() const noexcept { return elegido_; }

    QLineEdit *filtro() const noexcept { return filtro_; }
    QTreeView *vista() const noexcept { return vista_; }
    QDialogButtonBox *botones() const noexcept { return botones_; }
    // "No se encontraron dispositivos", shown while no row is.
    QLabel *sinDispositivos() const noexcept { return sinDispositivos_; }
    // The messages of the reading, shown below the list when there are any.
    QLabel *mensajes() const noexcept { return mensajes_; }

    // The rows as shown, each as its four columns joined by " | ".
    std::vector<std::string> filasVisibles() const;

    // Opens the dialog as the window does: modal, until chosen or cancelled. While a
    // GanchoDialogoDispositivos lives it is handed the open dialog instead of the user.
    int ejecutar();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void actualizar();
    void elegir(const QModelIndex &indice);

    QStandardItemModel *modelo_;
    QSortFilterProxyModel *filtrado_;
    QLineEdit *filtro_;
    QTreeView *vista_;
    QLabel *sinDispositivos_;
    QLabel *mensajes_;
    QDialogButtonBox *botones_;
    std::string elegido_;
};

// While it lives, every device dialog, once open, is handed to `alMostrar` (from the
// dialog's own event loop); one that `alMostrar` leaves open is then cancelled. Puts back
// whatever was in place before when it goes.
class GanchoDialogoDispositivos
{
public:
    explicit GanchoDialogoDispositivos(std::function<void(DlgDispositivos &)> alMostrar);
    ~GanchoDialogoDispositivos();
    GanchoDialogoDispositivos(const GanchoDialogoDispositivos &) = delete;
    GanchoDialogoDispositivos &operator=(const GanchoDialogoDispositivos &) = delete;

    int veces() const noexcept { return veces_; }

private:
    friend class DlgDispositivos;
    std::function<void(DlgDispositivos &)> alMostrar_;
    GanchoDialogoDispositivos *anterior_;
    int veces_ = 0;
};
