#pragma once

#include "util/ventana.h"

#include "plataforma/bomba.h"
#include "plataforma/mensajes.h"

#include <QWidget>

#include <memory>

class QGroupBox;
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

protected:
    void closeEvent(QCloseEvent *evento) override;

private:
    void cmdBuscarClick();
    void cmdDetenerClick();
    void controlBotonTimer();
    void cmdExaminarClick();
    void limpiarBusqueda();

    // What the engine reaches of this window.
    util::VentanaBusqueda vistaMotor();

    plataforma::BombaEventos bomba_;
    // Once the window has been closed during a search, no message box is shown any more.
    std::unique_ptr<plataforma::PresentadorMensajes> silencio_;
    std::unique_ptr<plataforma::SustitucionPresentador> sinMensajes_;
};
