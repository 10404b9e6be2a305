// SPDX-License-Identifier: MIT
#include "entradaBusqueda.h"
#include "frmBusqueda.h"

#include "util/busqueda.h"
#include "util/estado.h"

#include "plataforma/controles_qt.h"
#include "plataforma/mensajes.h"
#include "plataforma/puntero.h"

#include <QAction>

#include <algorithm>
#include <string>
#include <vector>

namespace {
// Runs the main window's search on a click. The handler passes the input check, marks the window
// as busy, and hands util::buscarEnDirectorio the field texts and a listener for unreadable packs.
// The call returns when the search is over; only then are the match count, the box of gathered
// faults and the buttons' idle state put in place.
constexpr plataforma::Color verde = 0x00C000;
constexpr plataforma::Color teal = 0x808000;

// Lines of the box of packs that could not be read, before "…".
constexpr std::size_t maxLineasFallos = 20;

// The faults of the packs of one search, gathered for one box after it.
class FallosPaquetes final : public util::OyentePaquetes
{
public:
    void fallo(const std::string &ruta, const std::string &mensaje) override
    {
        // One pack can report several faults. Each message is kept, but the pack counts once: two
        // faults in one file give "1 paquetes" and two lines.
        if (std::find(paquetes_.begin(), paquetes_.end(), ruta) == paquetes_.end())
            paquetes_.push_back(ruta);
        mensajes_.push_back(mensaje);
    }

    // The box, when any pack failed.
    void mostrar() const
    {
        if (mensajes_.empty())
            return;
        std::string texto
            = "No se pudieron leer " + std::to_string(paquetes_.size()) + " paquetes comprimidos:";
        for (std::size_t i = 0; i < mensajes_.size(); ++i) {
            // With 25 messages, 20 are listed and "…" stands for the other five; exactly 20 are
            // listed without it.
            if (i == maxLineasFallos) {
                texto += "\r\n…";
                break;
            }
            texto += "\r\n" + mensajes_[i];
        }
        plataforma::MsgBox(texto, plataforma::vbExclamation, "Paquetes comprimidos");
    }

private:
    std::vector<std::string> paquetes_;
    std::vector<std::string> mensajes_;
};
} // namespace

void FrmBusqueda::cmdBuscarClick()
{
    cmdDetener->setEnabled(true);
    util::reiniciarBusqueda(*txtResultados, *txtArchivos);

    if (!entradaBusquedaValida(txtDir->Text(), txtVen->Text(), txtDev->Text())) {
        cmdDetener->setEnabled(false);
        return;
    }

    cmdBuscar->setEnabled(false);
    plataforma::fijarPunteroRaton(plataforma::vbHourglass);
    lblEstado->setBackColor(verde);

    const std::string ven = txtVen->Text();
    const std::string dev = txtDev->Text();
    const std::string subsys = txtsubsys->Text();
    const std::string ruta = txtDir->Text();
    const std::int16_t incluirSubdirs = chkSubdirs->Value() != 0 ? util::verdadero : util::falso;

    FallosPaquetes fallos;
    auto frmBusqueda = vistaMotor();
    // The search reaches fallos through a plain pointer, so fallos has to outlive the call below.
    frmBusqueda.oyentePaquetes = &fallos;
    // A copy takes the menu's tick, so configuracion_ itself stays unchanged.
    util::ConfiguracionBusqueda configuracion = configuracion_;
    configuracion.comprimidos = accionComprimidos_->isChecked();
    util::buscarEnDirectorio(frmBusqueda, ven, dev, subsys, ruta, incluirSubdirs, configuracion);

    lblEstado->setBackColor(teal);
    lblEstado->setCaption("Busqueda finalizada.\r\n" + std::to_string(util::numCoincidencias)
        + " coincidencias encontradas");
    fallos.mostrar();
    plataforma::fijarPunteroRaton(plataforma::vbDefault);
    cmdDetener->setEnabled(false);
    cmdBuscar->setEnabled(true);
}
