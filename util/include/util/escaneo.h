// SPDX-License-Identifier: MIT
#pragma once

// The scan of one setup file: opened, read to its end, every line compared with the
// pattern, the pump run for its lines, and what the folder's scan needs handed back in one
// result, errors included. It touches no global and no widget, so that it can run on any
// thread.

#include "util/coincidencia.h"
#include "util/textoMostrado.h"

#include "plataforma/entrada.h"
#include "plataforma/error.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace util {

// What the scan of one file needs of whoever runs it; called on the scan's own thread.
class ReceptorEscaneo
{
public:
    virtual ~ReceptorEscaneo() = default;

    // Asked once, before the file is opened: false when it must not be (it is then not
    // opened and counts as given up). It may wait until opening is allowed.
    virtual bool abrir() { return true; }

    // `veces` pump calls in a row, where a scan on the window's thread makes them: one
    // before each line is read, and one more for each whole read buffer's worth
    // (plataforma::tamBufferLectura bytes of the file) of a long line, as it is read. So a
    // file's calls are its lines plus those of its long lines' further buffers.
    virtual void bombear(std::size_t veces) = 0;

    // Asked before each line or run of lines is read and before each further piece of a
    // long line, so at least once for every buffer read: true when the file must be given
    // up now (it is then closed there and its unfound match is not recorded).
    virtual bool abandonar() = 0;
};

// The pattern in the forms a scan compares it in: as typed, and as the units of UTF-16
// text. Built once per search; read only, so one serves any number of threads.
class PatronBuscado
{
public:
    explicit PatronBuscado(std::string_view patron);

    // As typed, compared with the lines as read (UTF-16 lines as their UTF-8).
    const Patron &texto() const noexcept { return texto_; }
    // As its characters stand in UTF-16 text of either byte order, compared as bytes: a
    // zero between every two of them. None when the pattern is not ASCII: a decoded line
    // holds the pattern exactly when its units hold this image only for ASCII.
    const Patron *utf16() const noexcept { return utf16_ ? &*utf16_ : nullptr; }

private:
    Patron texto_;
    std::optional<Patron> utf16_;
};

// Where a scan takes a file's bytes from: a file on disk, or anything else that reads as
// one.
class FuenteEscaneo
{
public:
    virtual ~FuenteEscaneo() = default;
    // Opens it for reading from its start. Throws plataforma::ErrorEjecucion as
    // plataforma::ArchivoTexto's opening does.
    virtual std::unique_ptr<plataforma::ArchivoTexto> abrir() const = 0;
};

// A file on disk, by its path.
class ArchivoEnDisco final : public FuenteEscaneo
{
public:
    explicit ArchivoEnDisco(std::string ruta)
        : ruta_(std::move(ruta))
    { }
    std::unique_ptr<plataforma::ArchivoTexto> abrir() const override
    {
        return std::make_unique<plataforma::ArchivoTexto>(ruta_);
    }

private:
    std::string ruta_;
};

// What the scan of one file hands back.
struct ResultadoEscaneo
{
    // The file's first matching line exactly as the results box shows it (decoded and
    // cut); none when no line matched, or when the scan was told not to look.
    std::optional<std::string> linea;
    // Lines read.
    std::uint64_t lineas = 0;
    // The error that kept it from opening, or that ended the reading (the match, if any,
    // came before it).
    std::optional<plataforma::ErrorEjecucion> error;
    // True when the receptor kept it from opening, or abandonar() ended the reading.
    bool abandonado = false;
};

// Opens `fuente` once `receptor` allows it and reads it to its end, or until `receptor`
// says to give it up, comparing every line with `patron` when `buscar` is true (false: the
// folder's match is already recorded, so the file is only read and pumped). The file is
// closed before it returns. Never throws: every error comes back in the result.
ResultadoEscaneo escanearArchivo(const FuenteEscaneo &fuente, const PatronBuscado &patron,
    bool buscar, ReceptorEscaneo &receptor);

} // namespace util
