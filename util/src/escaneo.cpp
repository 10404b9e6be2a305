// SPDX-License-Identifier: MIT
#include "util/escaneo.h"

#include "util/lineas.h"

#include <algorithm>
#include <exception>

namespace util {

namespace {

using plataforma::ArchivoTexto;

std::optional<Patron> imagenUtf16(std::string_view patron)
{
    std::string ancho;
    for (const char c : patron) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::nullopt;
        if (!ancho.empty())
            ancho += '\0';
        ancho += c;
    }
    return Patron(ancho);
}

// The scan of one file, step by step; see escanearArchivo.
class Escaneo
{
public:
    Escaneo(
        ArchivoTexto &archivo, const PatronBuscado &patron, bool buscar, ReceptorEscaneo &receptor)
        : archivo_(archivo)
        , patron_(patron)
        , buscar_(buscar)
        , receptor_(receptor)
        , crudo_(archivo.utf16() ? patron.utf16() : &patron.texto())
    { }

    void correr(ResultadoEscaneo &resultado)
    {
        for (;;) {
            if (receptor_.abandonar()) {
                resultado.abandonado = true;
                return;
            }
            if (archivo_.eof())
                return;
            const bool mirar = buscar_ && !resultado.linea;
            // Lines known to hold no match are passed over together: nothing but the
            // pump, once for each of them, would come of reading them one by one.
            const std::size_t limpios = bytesSinCoincidencia(mirar);
            if (limpios > 0) {
                const std::size_t lineas
                    = contarLineas(archivo_.enBuffer().substr(0, limpios), archivo_.codificacion());
                archivo_.consumir(limpios);
                resultado.lineas += lineas;
                receptor_.bombear(lineas);
                continue;
            }
            receptor_.bombear(1);
            ++resultado.lineas;
            if (!leerLinea(mirar, resultado))
                return;
        }
    }

private:
    // How many bytes of the lines already buffered hold no window equal to the pattern,
    // counted in whole lines from the next one: all of them, or those before the line of
    // the first match. They are compared as one text, as stored; a window that spans a
    // line break does not matter, as it only makes the count shorter.
    std::size_t bytesSinCoincidencia(bool mirar) noexcept
    {
        const std::string_view tramo = archivo_.lineasCompletas();
        if (tramo.empty() || !mirar)
            return tramo.size();
        // A UTF-16 file and a pattern with no image in it: compared line by line, decoded.
        if (!crudo_)
            return 0;
        const std::size_t primera = crudo_->primera(tramo);
        if (primera == std::string_view::npos)
            return tramo.size();
        return inicioDeLinea(tramo, primera, archivo_.codificacion());
    }

    // Reads one line piece by piece, comparing it with the pattern when `mirar` is true;
    // a window split by two pieces is compared across them. Pumps once more for every
    // whole buffer's worth of the line. False when the file was given up on the way.
    bool leerLinea(bool mirar, ResultadoEscaneo &resultado)
    {
        const Patron &patron = patron_.texto();
        const std::size_t largo = patron.largo();
        bool hallada = false;
        std::size_t almacenados = 0;
        std::size_t extras = 0;
        guardada_.clear();
        cola_.clear();
        for (bool primero = true;; primero = false) {
            if (!primero && receptor_.abandonar()) {
                resultado.abandonado = true;
                return false;
            }
            const ArchivoTexto::Trozo trozo = archivo_.leerTrozo();
            if (mirar && !hallada) {
                hallada = apareceTrasCola(trozo.texto, largo);
                if (!hallada && !trozo.ultimo)
                    guardarCola(trozo.texto, largo);
            }
            almacenados += trozo.almacenados;
            for (; almacenados / plataforma::tamBufferLectura > extras; ++extras)
                receptor_.bombear(1);
            // A line read in one piece is listed from that piece; a longer one from what
            // was kept of its first pieces.
            if (primero && trozo.ultimo) {
                if (hallada)
                    resultado.linea = lineaMostrada(
                        trozo.texto.substr(0, bytesGuardados), archivo_.codificacion());
                return true;
            }
            if (mirar && guardada_.size() < bytesGuardados)
                guardada_.append(trozo.texto.substr(0, bytesGuardados - guardada_.size()));
            if (trozo.ultimo)
                break;
        }
        if (hallada)
            resultado.linea = lineaMostrada(guardada_, archivo_.codificacion());
        return true;
    }

    // Whether the pattern lies in the kept tail of the line's earlier pieces followed by
    // `texto`.
    bool apareceTrasCola(std::string_view texto, std::size_t largo)
    {
        const Patron &patron = patron_.texto();
        if (!cola_.empty()) {
            const std::size_t antes = cola_.size();
            cola_.append(texto.substr(0, largo - 1));
            const bool hay = patron.aparece(cola_);
            cola_.resize(antes);
            if (hay)
                return true;
        }
        return patron.aparece(texto);
    }

    // Keeps the last pattern's length less one bytes of the line so far: a window that
    // starts in them may end in the next piece.
    void guardarCola(std::string_view texto, std::size_t largo)
    {
        if (largo <= 1) {
            cola_.clear();
            return;
        }
        const std::size_t quiero = largo - 1;
        if (texto.size() >= quiero) {
            cola_.assign(texto.substr(texto.size() - quiero));
            return;
        }
        cola_.append(texto);
        if (cola_.size() > quiero)
            cola_.erase(0, cola_.size() - quiero);
    }

    ArchivoTexto &archivo_;
    const PatronBuscado &patron_;
    const bool buscar_;
    ReceptorEscaneo &receptor_;
    // The pattern as compared with the file's bytes as stored; none for a UTF-16 file when
    // the pattern has no image in it.
    const Patron *crudo_;
    // Of the line being read: its first bytes, as they would be listed, and the tail of
    // what has been read of it.
    std::string guardada_;
    std::string cola_;
};

} // namespace

PatronBuscado::PatronBuscado(std::string_view patron)
    : texto_(patron)
    , utf16_(imagenUtf16(patron))
{ }

ResultadoEscaneo escanearArchivo(plataforma::ArchivoTexto &archivo, const PatronBuscado &patron,
    bool buscar, ReceptorEscaneo &receptor)
{
    ResultadoEscaneo resultado;
    try {
        Escaneo(archivo, patron, buscar, receptor).correr(resultado);
    } catch (const plataforma::ErrorEjecucion &e) {
        resultado.error = e;
    } catch (const std::exception &e) {
        resultado.error = plataforma::errorDesdeExcepcion(e);
    }
    return resultado;
}

} // namespace util
