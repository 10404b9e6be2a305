// SPDX-License-Identifier: MIT
#pragma once

#include "util/hilos.h"
#include "util/ventana.h"

#include "plataforma/dispositivos.h"

#include "plataforma/bomba_qt.h"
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
class FrmBusqueda : public QWidget
{
public:
    // Its searches run as `configuracion` says until configurar() says otherwise; its pump
    // hands over as `bomba` says.
    explicit FrmBusqueda(const util::ConfiguracionBusqueda &configuracion = {},
        const plataforma::BombaEventos::Ajustes &bomba = {}, QWidget *padre = nullptr);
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

    // How the searches started from now on run.
    void configurar(const util::ConfiguracionBusqueda &configuracion)
    {
        configuracion_ = configuracion;
    }
    const util::ConfiguracionBusqueda &configuracion() const noexcept { return configuracion_; }

    // The event pump that the engine runs while this window's search is under way.
    plataforma::BombaEventos &bomba() { return bomba_; }

    // "Dispositivos de este equipo...": in the context menu of txtVen, txtDev and txtsubsys,
    // and its shortcut while one of them has the focus.
    QAction *accionDispositivos() const noexcept { return accionDispositivos_; }

    // "Buscar dentro de paquetes comprimidos (.zip, .7z, .cab…)": checkable, in the context
    // menus of txtDir and chkSubdirs, off at start. Checked, the searches walk packs as
    // folders.
    QAction *accionComprimidos() const noexcept { return accionComprimidos_; }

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

    // Opens the device list and, on a choice, fills the three ID boxes from it.
    void dispositivosClick();
    // A pasted text that holds a hardware ID fills the three ID boxes; answers whether it did.
    bool pegarIdHardware(const QString &texto);

    // What the engine reaches of this window.
    util::VentanaBusqueda vistaMotor();

    util::ConfiguracionBusqueda configuracion_;
    plataforma::BombaQt bomba_;
    QAction *accionDispositivos_;
    QAction *accionComprimidos_;
    plataforma::OrigenesDispositivos origenesDispositivos_;
    // Once the window has been closed during a search, no message box is shown any more.
    std::unique_ptr<plataforma::PresentadorMensajes> silencio_;
    std::unique_ptr<plataforma::SustitucionPresentador> sinMensajes_;
};
