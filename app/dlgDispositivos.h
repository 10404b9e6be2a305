// SPDX-License-Identifier: MIT
#pragma once

#include "util/dispositivos.h"
#include "util/rango.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTimer;
class QTreeView;

// What the devices dialog's search takes from the main window, as it stands when the
// dialog opens.
struct OpcionesRecorrido
{
    std::string carpeta; // txtDir
    bool incluirSubdirs = true; // chkSubdirs
    bool ventanaBuscando = false; // the main window's own search is under way
    unsigned hilos = 1; // the main window's workers
};

// The modal list "Dispositivos de este equipo": the devices in sortable columns, a filter
// box above them, and Aceptar (offered while a PCI or HD Audio device is selected) and
// Cancelar. Choosing a device (double-click or Enter on its first four columns, or Aceptar)
// closes it with its hardware ID; Down in the filter box goes on into the list.
// "Buscar controladores en la ruta" walks the main window's folder once for every device,
// off the window's thread, and fills "Paquete", "Versión", "Fecha" and "Estado" with the
// best candidate of each; "Ver candidatos..." lists a row's candidates, "Exportar..." saves
// the table as CSV.
class DlgDispositivos final : public QDialog
{
public:
    DlgDispositivos(QWidget *propietario, const util::ListaDispositivos &lista,
        OpcionesRecorrido opciones = {});
    ~DlgDispositivos() override;

    // The chosen device's hardware ID; empty unless the dialog was accepted.
    const std::string &elegido() const noexcept { return elegido_; }

    QLineEdit *filtro() const noexcept { return filtro_; }
    QTreeView *vista() const noexcept { return vista_; }
    QDialogButtonBox *botones() const noexcept { return botones_; }
    // "No se encontraron dispositivos", shown while no row is.
    QLabel *sinDispositivos() const noexcept { return sinDispositivos_; }
    // The messages of the reading, shown below the list when there are any.
    QLabel *mensajes() const noexcept { return mensajes_; }
    QPushButton *buscar() const noexcept { return buscar_; }
    QPushButton *verCandidatos() const noexcept { return verCandidatos_; }
    QPushButton *exportar() const noexcept { return exportar_; }
    QPushButton *cancelarBusqueda() const noexcept { return cancelarBusqueda_; }
    QProgressBar *progreso() const noexcept { return progreso_; }
    // What the search is doing or did ("Buscando en …", the closing counts).
    QLabel *estadoBusqueda() const noexcept { return estadoBusqueda_; }

    // Whether the dialog's search is under way.
    bool buscando() const noexcept { return recorrido_ != nullptr; }

    // The rows as shown, each as its four device columns joined by " | ".
    std::vector<std::string> filasVisibles() const;
    // The same rows' search columns: "Paquete | Versión | Fecha | Estado".
    std::vector<std::string> filasBusqueda() const;

    // The table as "Exportar..." writes it.
    std::string textoCsv() const;

    // Opens the dialog as the window does: modal, until chosen or cancelled. While a
    // GanchoDialogoDispositivos lives it is handed the open dialog instead of the user.
    int ejecutar();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    struct Recorrido;

    void actualizar();
    void activar(const QModelIndex &indice);
    void elegir(const QModelIndex &indice);
    void empezarBusqueda();
    void seguirBusqueda();
    void terminarBusqueda(bool cancelada);
    void mostrarCandidatos();
    void exportarTabla();
    // The device of a row of the view, or -1.
    int dispositivoDe(const QModelIndex &indice) const;
    std::vector<std::string> filas(int desde, int hasta) const;

    std::vector<util::Dispositivo> dispositivos_;
    OpcionesRecorrido opciones_;
    // Each device's candidates once a search has ended; empty before.
    std::vector<std::vector<util::Candidato>> candidatos_;

    QStandardItemModel *modelo_;
    QSortFilterProxyModel *filtrado_;
    QLineEdit *filtro_;
    QTreeView *vista_;
    QLabel *sinDispositivos_;
    QLabel *mensajes_;
    QPushButton *buscar_;
    QPushButton *verCandidatos_;
    QPushButton *exportar_;
    QProgressBar *progreso_;
    QPushButton *cancelarBusqueda_;
    QLabel *estadoBusqueda_;
    QDialogButtonBox *botones_;
    QTimer *sondeo_;
    std::string elegido_;

    // The search under way: what the walking thread and the window share.
    std::shared_ptr<Recorrido> recorrido_;
    std::jthread hilo_;
};

// A row's candidates, each as --explicar lists it, best first.
class DlgCandidatos final : public QDialog
{
public:
    DlgCandidatos(
        QWidget *propietario, const std::string &id, const std::vector<util::Candidato> &lista);

    QListWidget *lista() const noexcept { return lista_; }

private:
    QListWidget *lista_;
};

// While it lives, every device dialog, once open, is handed to `alMostrar` (from the
// dialog's own event loop); one that `alMostrar` leaves open is then cancelled. Puts back
// whatever was in place before when it goes. `alCandidatos`, when given, is handed every
// candidates list the same way.
class GanchoDialogoDispositivos
{
public:
    explicit GanchoDialogoDispositivos(std::function<void(DlgDispositivos &)> alMostrar,
        std::function<void(DlgCandidatos &)> alCandidatos = {});
    ~GanchoDialogoDispositivos();
    GanchoDialogoDispositivos(const GanchoDialogoDispositivos &) = delete;
    GanchoDialogoDispositivos &operator=(const GanchoDialogoDispositivos &) = delete;

    int veces() const noexcept { return veces_; }

private:
    friend class DlgDispositivos;
    std::function<void(DlgDispositivos &)> alMostrar_;
    std::function<void(DlgCandidatos &)> alCandidatos_;
    GanchoDialogoDispositivos *anterior_;
    int veces_ = 0;
};
