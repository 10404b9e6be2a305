// SPDX-License-Identifier: MIT
#include "busquedaConsola.h"

#include "formatoSalida.h"
#include "nombreOrden.h"

#include "util/busqueda.h"
#include "util/estado.h"
#include "util/hilos.h"
#include "util/ventana.h"

#include "plataforma/bomba.h"
#include "plataforma/controles.h"
#include "plataforma/error.h"
#include "plataforma/fso.h"
#include "plataforma/mensajes.h"
#include "plataforma/paquete.h"
#include "plataforma/terminal.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string_view>

namespace {

using plataforma::DestinoSalida;
using plataforma::Flujo;

void escribir(std::FILE *flujo, std::string_view texto)
{
    std::fwrite(texto.data(), 1, texto.size(), flujo);
}

// Standard error as the search shows it: the progress line rewritten in place while it is
// a terminal, messages and the closing line. Remembers whether an error was shown.
class Consola
{
public:
    Consola()
    {
        const auto destino = plataforma::destinoSalida();
        mismoTerminal_ = destino == DestinoSalida::mismaTerminal;
        // Beside output that does not land on the terminal, or that lands on the line the
        // progress line is cleared from first. Never beside a pipe: its reader may be
        // showing it on this same terminal (| less, | grep), where the two would garble
        // each other. Nor beside another terminal, whose line this one knows nothing of.
        progreso_ = plataforma::esTerminal(Flujo::error)
            && (mismoTerminal_ || destino == DestinoSalida::archivo
                || destino == DestinoSalida::dispositivo);
    }

    // "Buscando en …": control characters as '?', cut to the terminal's width. A terminal
    // redraws slowly, so a fast walk shows a folder at most every so often.
    void progreso(const std::string &texto)
    {
        if (!progreso_)
            return;
        const auto ahora = std::chrono::steady_clock::now();
        if (visible_ && ahora - ultimo_ < intervaloProgreso)
            return;
        ultimo_ = ahora;
        const std::string linea = lineaProgreso(
            plataforma::comoLoMuestraUnControl(texto), plataforma::anchoTerminal(Flujo::error));
        escribir(stderr, "\r" + linea + "\x1b[K");
        std::fflush(stderr);
        visible_ = true;
    }

    // A match on standard output, at once (also into a pipe or a file: a script reads each
    // folder as it is found). The progress line is cleared first when the match would land
    // on it. False when it could not be written.
    bool coincidencia(std::string_view linea)
    {
        if (mismoTerminal_)
            borrarProgreso();
        escribir(stdout, linea);
        return std::fflush(stdout) == 0 && !std::ferror(stdout);
    }

    // An error's line, "quelvar: " and what it is about, on standard error.
    void error(const std::string &texto)
    {
        cierre(texto);
        huboError_ = true;
    }

    // A line of its own on standard error, after what standard output has so far.
    void cierre(const std::string &texto)
    {
        borrarProgreso();
        std::fflush(stdout);
        escribir(stderr, texto + "\n");
        std::fflush(stderr);
    }

    bool huboError() const noexcept { return huboError_; }

private:
    static constexpr std::chrono::milliseconds intervaloProgreso {50};

    void borrarProgreso()
    {
        if (!visible_)
            return;
        escribir(stderr, "\r\x1b[K");
        std::fflush(stderr);
        visible_ = false;
    }

    // At most ancho - 1 characters (a full last column makes some terminals wrap), control
    // characters of either C0 or C1 shown as '?'.
    static std::string lineaProgreso(const std::string &texto, int ancho)
    {
        const std::size_t maximo = ancho > 1 ? static_cast<std::size_t>(ancho - 1) : 1;
        std::string salida;
        std::size_t caracteres = 0;
        for (std::size_t i = 0; i < texto.size() && caracteres < maximo; ++caracteres) {
            const auto c = static_cast<unsigned char>(texto[i]);
            const std::size_t largo = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            const bool c1 = c == 0xC2 && i + 1 < texto.size()
                && static_cast<unsigned char>(texto[i + 1]) < 0xA0;
            if (c < 0x20 || c == 0x7F || c1)
                salida += '?';
            else
                salida.append(texto, i, largo);
            i += largo;
        }
        return salida;
    }

    bool progreso_ = false;
    bool mismoTerminal_ = false;
    bool visible_ = false;
    bool huboError_ = false;
    std::chrono::steady_clock::time_point ultimo_ {};
};

// lblEstado: its captions become the progress line.
class EtiquetaConsola final : public plataforma::Etiqueta
{
public:
    explicit EtiquetaConsola(Consola &consola)
        : consola_(consola)
    { }
    const std::string &Caption() const override { return caption_; }
    void setCaption(const std::string &texto) override
    {
        caption_ = texto;
        consola_.progreso(caption_);
    }
    plataforma::Color BackColor() const override { return color_; }
    void setBackColor(plataforma::Color color) override { color_ = color; }

private:
    Consola &consola_;
    std::string caption_;
    plataforma::Color color_ = 0;
};

// Where the engine's box text goes: nowhere. The matches go out through the listener as
// they come; the box only remembers whether anything came, so a long search holds no
// growing text.
class CajaConsola final : public plataforma::CajaSalida
{
public:
    bool vacia() const override { return vacia_; }
    void setText(const std::string &texto) override { vacia_ = texto.empty(); }
    void agregar(std::string_view texto) override { vacia_ = vacia_ && texto.empty(); }

private:
    bool vacia_ = true;
};

// The pump of a program without an event loop: its one event is Ctrl-C, which stops the
// search as the Stop button does.
class BombaConsola final : public plataforma::BombaEventos
{
public:
    explicit BombaConsola(const plataforma::CapturaInterrupcion &captura)
        : captura_(captura)
    { }

protected:
    void entregar() override
    {
        if (captura_.pedida())
            util::detenerBusqueda = util::verdadero;
    }

private:
    const plataforma::CapturaInterrupcion &captura_;
};

// Every match, on standard output as soon as the engine records it. The first that cannot
// be written (a full disk, a pipe whose reader has gone) stops the search as the Stop
// button does: what follows would be lost too.
class OyenteConsola final : public util::OyenteCoincidencias
{
public:
    OyenteConsola(Consola &consola, bool json)
        : consola_(consola)
        , json_(json)
    { }
    void coincidencia(const std::string &ruta, std::string_view linea) override
    {
        if (fallida_)
            return;
        const std::string mostrada = plataforma::comoLoMuestraUnControl(linea);
        if (consola_.coincidencia(json_ ? lineaJson(ruta, mostrada) : lineaSimple(ruta, mostrada)))
            return;
        fallida_ = true;
        util::detenerBusqueda = util::verdadero;
    }

    // Whether a match could not be written.
    bool fallida() const noexcept { return fallida_; }

private:
    Consola &consola_;
    bool json_;
    bool fallida_ = false;
};

// "quelvar: RUTA: descripción (error N)"; without RUTA when the error names no path.
std::string textoError(const std::string &ruta, const plataforma::ErrorEjecucion &error)
{
    return prefijoOrden() + (ruta.empty() ? std::string() : ruta + ": ") + error.descripcion()
        + " (error " + std::to_string(error.numero()) + ")";
}

// The errors of the walk and the scan, refused access too, each with the path it is about.
class OyenteErroresConsola final : public util::OyenteErrores
{
public:
    explicit OyenteErroresConsola(Consola &consola)
        : consola_(consola)
    { }
    void error(const plataforma::ErrorEjecucion &error) override
    {
        // A folder that cannot be read fails both the scan of its files and the walk into
        // its subfolders: one line says it.
        std::string texto = textoError(error.ruta(), error);
        if (texto == ultimo_)
            return;
        consola_.error(texto);
        ultimo_ = std::move(texto);
    }

private:
    Consola &consola_;
    std::string ultimo_;
};

// Message boxes, should any be raised: their text on one line, each run of line breaks as
// ": ". The engine's errors come through OyenteErroresConsola instead.
class PresentadorConsola final : public plataforma::PresentadorMensajes
{
public:
    explicit PresentadorConsola(Consola &consola)
        : consola_(consola)
    { }
    void presentar(const plataforma::Mensaje &mensaje) override
    {
        std::string linea = prefijoOrden();
        bool salto = false;
        for (const char c : mensaje.texto) {
            if (c == '\r' || c == '\n') {
                salto = true;
                continue;
            }
            if (salto)
                linea += ": ";
            salto = false;
            linea += c;
        }
        consola_.error(linea);
    }

private:
    Consola &consola_;
};

// Why `ruta` cannot be searched, as its line on standard error; nothing when it can.
// Prints each fault of a pack as it comes; any makes the exit status 2.
class OyentePaquetesConsola final : public util::OyentePaquetes
{
public:
    explicit OyentePaquetesConsola(Consola &consola)
        : consola_(consola)
    { }
    void fallo(const std::string &, const std::string &mensaje) override
    {
        consola_.error(prefijoOrden() + mensaje);
    }
    void sinCarga(const std::string &) override { ++sinCarga_; }
    void anidadosSinAbrir(std::uint64_t cuantos) override { anidadosSinAbrir_ += cuantos; }
    std::uint64_t anidadosSinAbrir() const noexcept { return anidadosSinAbrir_; }

    // The self-extracting programs that carried no pack.
    std::uint64_t sinCarga() const noexcept { return sinCarga_; }

private:
    Consola &consola_;
    std::uint64_t sinCarga_ = 0;
    std::uint64_t anidadosSinAbrir_ = 0;
};

std::optional<std::string> carpetaNoValida(const std::string &ruta, bool comprimidos)
{
    const plataforma::FileSystemObject &fso = util::crearFso();
    // A pack is searched as a folder; what keeps it from being read is told as its fault.
    if (comprimidos && plataforma::formatoPorNombre(ruta) && fso.FileExists(ruta))
        return std::nullopt;
    try {
        fso.GetFolder(ruta);
        return std::nullopt;
    } catch (const std::exception &e) {
        if (fso.FileExists(ruta))
            return prefijoOrden() + ruta + ": no es una carpeta";
        return textoError(ruta, plataforma::errorDesdeExcepcion(e));
    }
}

} // namespace

int buscarDesdeConsola(const BusquedaConsola &busqueda)
{
    Consola consola;
    PresentadorConsola presentador(consola);
    const plataforma::SustitucionPresentador sustitucion(presentador);

    CajaConsola txtResultados, txtArchivos;
    util::reiniciarBusqueda(txtResultados, txtArchivos);
    if (const auto mal = carpetaNoValida(busqueda.carpeta, busqueda.comprimidos)) {
        consola.error(*mal);
        return 2;
    }

    const plataforma::CapturaInterrupcion captura;
    EtiquetaConsola lblEstado(consola);
    BombaConsola bomba(captura);
    OyenteConsola oyente(consola, busqueda.json);
    OyenteErroresConsola oyenteErrores(consola);
    OyentePaquetesConsola oyentePaquetes(consola);
    util::VentanaBusqueda frmBusqueda {
        lblEstado, txtResultados, txtArchivos, bomba, &oyente, &oyenteErrores, &oyentePaquetes};
    const std::int16_t incluirSubdirs = busqueda.incluirSubdirs ? util::verdadero : util::falso;
    util::ConfiguracionBusqueda configuracion = util::configuracionDelEntorno();
    configuracion.comprimidos = busqueda.comprimidos;
    configuracion.profundidad = busqueda.profundidad;
    util::buscarEnDirectorio(frmBusqueda, busqueda.ven, busqueda.dev, busqueda.subsys,
        busqueda.carpeta, incluirSubdirs, configuracion);

    // Output that did not reach its place is no result: no count of it either.
    if (oyente.fallida() || !salidaEscrita()) {
        consola.error(textoSalidaNoEscrita());
        return 2;
    }
    std::string cierre = "Busqueda finalizada. " + std::to_string(util::numCoincidencias)
        + " coincidencias encontradas";
    if (oyentePaquetes.sinCarga() > 0)
        cierre += " (" + std::to_string(oyentePaquetes.sinCarga())
            + " instaladores .exe sin paquete reconocible)";
    if (oyentePaquetes.anidadosSinAbrir() > 0)
        // A limit asked for, not an error: the exit status does not change.
        consola.cierre(prefijoOrden() + std::to_string(oyentePaquetes.anidadosSinAbrir())
            + " paquetes anidados no examinados (--profundidad "
            + std::to_string(busqueda.profundidad) + ")");
    consola.cierre(cierre);
    if (captura.pedida())
        return 130;
    if (consola.huboError())
        return 2;
    return util::numCoincidencias > 0 ? 0 : 1;
}

std::string textoSalidaNoEscrita()
{
    return prefijoOrden() + "no se pudo escribir la salida";
}

bool salidaEscrita()
{
    std::cout.flush();
    const bool flujo = static_cast<bool>(std::cout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) && flujo;
}
