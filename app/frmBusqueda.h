// SPDX-License-Identifier: MIT
#pragma once

#include "util/ventana.h"

#include "plataforma/dispositivos.h"

#include "plataforma/bomba.h"
#include "plataforma/mensajes.h"

#include <QWidget>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QGroupBox;
class QString;
class QTimer;

namespace plataforma {
class BotonComando;
class CajaResultadosQt;
class CajaTextoQt;
class CasillaVerificacion;
class EtiquetaQt;
} // namespace plataforma

// The program's only window: the search parameters, the status and the results.
// Its controls are public, as the handlers and the engine know them by name; it owns
// every one of them.
class FrmBusqueda : public QWidget, private util::OyenteCoincidencias
{
public:
    explicit FrmBusqueda(QWidget *padre = nullptr);
    ~FrmBusqueda() override;

    QGroupBox *Frame1;
    plataforma::EtiquetaQt *Label4;
    plataforma::CajaTextoQt *txtDir;
    plataforma::BotonComando *cmdExaminar;
    plataforma::CasillaVerificacion *chkSubdirs;
    plataforma::EtiquetaQt *Label1;
    plataforma::CajaTextoQt *txtVen;
    plataforma::EtiquetaQt *Label2;
    plataforma::CajaTextoQt *txtDev;
    plataforma::EtiquetaQt *Label7;
    plataforma::CajaTextoQt *txtsubsys;
    plataforma::EtiquetaQt *Label8;
    plataforma::CajaTextoQt *txtrev;
    plataforma::BotonComando *cmdDetener;
    plataforma::BotonComando *cmdBuscar;
    QGroupBox *Frame3;
    plataforma::EtiquetaQt *lblEstado;
    plataforma::EtiquetaQt *Label3;
    QGroupBox *Frame2;
    plataforma::EtiquetaQt *Label5;
    plataforma::CajaResultadosQt *txtResultados;
    plataforma::EtiquetaQt *Label6;
    plataforma::CajaResultadosQt *txtArchivos;
    QTimer *controlBoton;

    // The event pump that the engine runs while this window's search is under way.
    plataforma::BombaEventos &bomba() { return bomba_; }

    // "Dispositivos de este equipo...": in the context menu of txtVen, txtDev and txtsubsys,
    // and its shortcut while one of them has the focus.
    QAction *accionDispositivos() const noexcept { return accionDispositivos_; }

    // Where the device list is read from; the system's own unless a test says otherwise.
    void setOrigenesDispositivos(plataforma::OrigenesDispositivos origenes)
    {
        origenesDispositivos_ = std::move(origenes);
    }

protected:
    void closeEvent(QCloseEvent *evento) override;

private:
    void cmdBuscarClick();
    void cmdDetenerClick();
    void controlBotonTimer();
    void cmdExaminarClick();
    void limpiarBusqueda();

    // Opens the device list and, on a choice, fills the three ID boxes from it.
    void dispositivosClick();
    // A pasted text that holds a hardware ID fills the three ID boxes; answers whether it did.
    bool pegarIdHardware(const QString &texto);
    // The folder of the file listed on line `bloque` of txtArchivos, to the desktop.
    void abrirCarpetaDeLinea(int bloque);
    // The listed file's path (bytes) on line `bloque` of txtArchivos; null when none.
    const std::string *archivoEnLinea(int bloque) const;
    void coincidencia(const std::string &ruta, std::string_view linea) override;

    // What the engine reaches of this window.
    util::VentanaBusqueda vistaMotor();

    plataforma::BombaEventos bomba_;
    QAction *accionDispositivos_;
    plataforma::OrigenesDispositivos origenesDispositivos_;
    // The listed files, as the bytes they were opened by, with the first line of txtArchivos
    // each takes (a name may hold a line break).
    struct ArchivoListado
    {
        int primeraLinea;
        std::string ruta;
    };
    std::vector<ArchivoListado> archivosListados_;
    int lineasListadas_ = 0;
    // Once the window has been closed during a search, no message box is shown any more.
    std::unique_ptr<plataforma::PresentadorMensajes> silencio_;
    std::unique_ptr<plataforma::SustitucionPresentador> sinMensajes_;
};
