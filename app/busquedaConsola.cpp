// SPDX-License-Identifier: MIT
#include "busquedaConsola.h"
#include "entradaBusqueda.h"

#include "formatoSalida.h"

#include "util/busqueda.h"
#include "util/estado.h"
#include "util/hilos.h"
#include "util/ventana.h"

#include "plataforma/bomba.h"
#include "plataforma/controles.h"
#include "plataforma/mensajes.h"
#include "plataforma/terminal.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string_view>

namespace {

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
        : progreso_(plataforma::esTerminal(Flujo::error))
        , mismoTerminal_(plataforma::salidaYErrorMismoTerminal())
    { }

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

    // Before a match goes out: the progress line is cleared when the match would land on it.
    void antesDeCoincidencia()
    {
        if (mismoTerminal_)
            borrarProgreso();
    }

    // A message box's text, each CR LF as a line break.
    void mensaje(const std::string &texto)
    {
        std::string lineas;
        for (std::size_t i = 0; i < texto.size(); ++i) {
            if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n')
                continue;
            lineas += texto[i];
        }
        cierre(lineas);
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

    bool progreso_;
    bool mismoTerminal_;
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

// Every match, on standard output as soon as the engine records it.
class OyenteConsola final : public util::OyenteCoincidencias
{
public:
    OyenteConsola(Consola &consola, bool json)
        : consola_(consola)
        , json_(json)
    { }
    void coincidencia(const std::string &ruta, std::string_view linea) override
    {
        const std::string mostrada = plataforma::comoLoMuestraUnControl(linea);
        consola_.antesDeCoincidencia();
        escribir(stdout, json_ ? lineaJson(ruta, mostrada) : lineaSimple(ruta, mostrada));
        // At once, also into a pipe or a file: a script reads each folder as it is found.
        std::fflush(stdout);
    }

private:
    Consola &consola_;
    bool json_;
};

// Message boxes become their text on standard error.
class PresentadorConsola final : public plataforma::PresentadorMensajes
{
public:
    explicit PresentadorConsola(Consola &consola)
        : consola_(consola)
    { }
    void presentar(const plataforma::Mensaje &mensaje) override { consola_.mensaje(mensaje.texto); }

private:
    Consola &consola_;
};

} // namespace

int buscarDesdeConsola(const BusquedaConsola &busqueda)
{
    Consola consola;
    PresentadorConsola presentador(consola);
    const plataforma::SustitucionPresentador sustitucion(presentador);

    CajaConsola txtResultados, txtArchivos;
    util::reiniciarBusqueda(txtResultados, txtArchivos);
    if (!entradaBusquedaValida(busqueda.carpeta, busqueda.ven, busqueda.dev))
        return 2;

    const plataforma::CapturaInterrupcion captura;
    EtiquetaConsola lblEstado(consola);
    BombaConsola bomba(captura);
    OyenteConsola oyente(consola, busqueda.json);
    util::VentanaBusqueda frmBusqueda {lblEstado, txtResultados, txtArchivos, bomba, &oyente};
    const std::int16_t incluirSubdirs = busqueda.incluirSubdirs ? util::verdadero : util::falso;
    util::buscarEnDirectorio(frmBusqueda, busqueda.ven, busqueda.dev, busqueda.subsys,
        busqueda.carpeta, incluirSubdirs, util::configuracionDelEntorno());

    const auto encontradas = util::numCoincidencias;
    if (!salidaEscrita())
        consola.mensaje(textoSalidaNoEscrita);
    consola.cierre(
        "Busqueda finalizada. " + std::to_string(encontradas) + " coincidencias encontradas");
    if (captura.pedida())
        return 130;
    if (consola.huboError())
        return 2;
    return encontradas > 0 ? 0 : 1;
}

bool salidaEscrita()
{
    std::cout.flush();
    const bool flujo = static_cast<bool>(std::cout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) && flujo;
}
