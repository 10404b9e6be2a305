// SPDX-License-Identifier: MIT
#include "adelanto.h"
#include "escaneoCarpeta.h"

#include "util/busqueda.h"
#include "util/coincidencia.h"
#include "util/estado.h"
#include "util/hilos.h"
#include "util/mayusculas.h"

#include "plataforma/error.h"
#include "plataforma/mensajes.h"

#include <memory>

namespace util {

namespace {

// Lowers enBusqueda when the outermost call returns, whichever way it returns.
class BusquedaEnCurso
{
public:
    explicit BusquedaEnCurso(bool exterior)
        : exterior_(exterior)
    {
        if (exterior_)
            enBusqueda = verdadero;
    }
    ~BusquedaEnCurso()
    {
        if (exterior_)
            enBusqueda = falso;
    }
    BusquedaEnCurso(const BusquedaEnCurso &) = delete;
    BusquedaEnCurso &operator=(const BusquedaEnCurso &) = delete;

private:
    bool exterior_;
};

void avisarErrorCarpeta(const std::exception &e)
{
    const auto error = plataforma::errorDesdeExcepcion(e);
    if (error.numero() == plataforma::errPermisoDenegado)
        return;
    plataforma::MsgBox("error " + std::to_string(error.numero()) + "\r\n" + error.descripcion(),
        plataforma::vbExclamation, "error");
}

using detalle::Adelanto;
using detalle::CarpetaAdelantada;

// The walk, replayed on the window's thread from what the workers found ahead of it: the
// same calls, tests of the stop flag, pump calls, captions, records and message boxes, in
// the order the walk makes them. Only this thread reads the search state or the window.
class Recorrido final : private plataforma::VigiaEntregas
{
public:
    Recorrido(VentanaBusqueda &frmBusqueda, const std::string &ven, const std::string &dev,
        const std::string &subsys, const std::string &ruta, bool incluirSubdirs,
        const ConfiguracionBusqueda &configuracion)
        : frmBusqueda_(frmBusqueda)
        , incluirSubdirs_(incluirSubdirs)
        , adelanto_(ruta, incluirSubdirs, "inf", construirPatron(ven, dev, subsys),
              configuracion.hilos,
              configuracion.adelanto.value_or(Adelanto::limitePara(configuracion.hilos)))
    {
        espera_.entregar = [this] { frmBusqueda_.bomba.DoEventsEnEspera(); };
        espera_.parada = [this] { return detenido(); };
        vigiaAnterior_ = frmBusqueda_.bomba.vigilar(this);
    }
    ~Recorrido() override { frmBusqueda_.bomba.vigilar(vigiaAnterior_); }
    Recorrido(const Recorrido &) = delete;
    Recorrido &operator=(const Recorrido &) = delete;

    void recorrer() { recorrer(*adelanto_.raiz(), true); }

private:
    // The Stop handler runs only inside a hand-over: the workers hold back from opening
    // files during it and hear of a stop before they go on.
    void antesDeEntregar() override { adelanto_.cerrarPaso(); }
    void despuesDeEntregar() override
    {
        detenido();
        adelanto_.abrirPaso();
    }

    // Whether the user has asked the search to stop; the workers are told at once.
    bool detenido()
    {
        if (detenerBusqueda != verdadero)
            return false;
        adelanto_.parar();
        return true;
    }

    void recorrer(CarpetaAdelantada &carpeta, bool exterior)
    {
        if (detenido())
            return;
        const BusquedaEnCurso enCurso(exterior);
        try {
            if (!adelanto_.esperarListado(carpeta, espera_))
                return;
            adelanto_.consumido(carpeta);
            if (carpeta.errorCarpeta)
                throw *carpeta.errorCarpeta;

            Origen origen(*this, carpeta);
            detalle::escanearCarpeta(frmBusqueda_, origen);
            if (!(exterior ? incluirSubdirs_ : true))
                return;
            if (carpeta.errorSubcarpetas)
                throw *carpeta.errorSubcarpetas;

            for (std::size_t c = 0; c < carpeta.subcarpetas.size(); ++c) {
                frmBusqueda_.bomba.DoEvents();
                detenido();
                actualizarEstado(
                    frmBusqueda_.lblEstado, "Buscando en " + carpeta.subcarpetas[c].Path());
                recorrer(adelanto_.hija(carpeta, c), false);
                adelanto_.dejar(carpeta, c);
            }
        } catch (const std::exception &e) {
            avisarErrorCarpeta(e);
        }
    }

    // A folder's files as the workers scanned them, their pump calls replayed here.
    class Origen final : public detalle::OrigenArchivos
    {
    public:
        Origen(Recorrido &recorrido, CarpetaAdelantada &carpeta)
            : r_(recorrido)
            , carpeta_(carpeta)
        { }

        const plataforma::Archivos &archivos() override
        {
            if (carpeta_.errorArchivos)
                throw *carpeta_.errorArchivos;
            return carpeta_.archivos;
        }

        bool esSetup(std::size_t i) override
        {
            return siguiente_ < carpeta_.setup.size() && carpeta_.setup[siguiente_] == i
                && ++siguiente_ > 0;
        }

        std::optional<detalle::ArchivoEscaneado> escanear(std::size_t, std::size_t k, bool) override
        {
            const auto bombear = [this](std::uint64_t n) -> std::uint64_t {
                return r_.frmBusqueda_.bomba.DoEventsHastaEntregar(n);
            };
            const auto archivo = r_.adelanto_.esperarEscaneo(carpeta_, k, r_.espera_, bombear);
            if (!archivo)
                return std::nullopt;
            return detalle::ArchivoEscaneado {
                std::move(archivo->errorApertura), std::move(archivo->escaneo)};
        }

        void terminar() override { r_.adelanto_.sinMasArchivos(carpeta_); }

    private:
        Recorrido &r_;
        CarpetaAdelantada &carpeta_;
        std::size_t siguiente_ = 0;
    };

    VentanaBusqueda &frmBusqueda_;
    bool incluirSubdirs_;
    Adelanto adelanto_;
    detalle::Espera espera_;
    plataforma::VigiaEntregas *vigiaAnterior_ = nullptr;
};

} // namespace

void buscarEnDirectorio(VentanaBusqueda &frmBusqueda, const std::string &ven,
    const std::string &dev, const std::string &subsys, const std::string &ruta,
    std::int16_t incluirSubdirs, const ConfiguracionBusqueda &configuracion)
{
    // A stop already asked for: nothing is looked up, and no worker is started.
    if (detenerBusqueda == verdadero)
        return;
    try {
        Recorrido recorrido(
            frmBusqueda, ven, dev, subsys, ruta, incluirSubdirs == verdadero, configuracion);
        recorrido.recorrer();
    } catch (const std::exception &e) {
        // The workers could not be started (no threads or memory left): shown as the
        // walk shows its own errors.
        avisarErrorCarpeta(e);
    }
}

void actualizarEstado(plataforma::Etiqueta &etiqueta, const std::string &texto)
{
    if (!igualesSinMayusculas(etiqueta.Caption(), texto))
        etiqueta.setCaption(texto);
}

} // namespace util
