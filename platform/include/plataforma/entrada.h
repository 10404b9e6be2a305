// SPDX-License-Identifier: MIT
#pragma once

#include "plataforma/descriptor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plataforma {

// Index of the first CR or LF in [desde, hasta), or hasta - desde when there is none.
// Inline: it runs once for every line read.
inline std::size_t buscarFinDeLinea(const char *desde, const char *hasta) noexcept
{
    const char *p = desde;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const auto fines = [cr, lf](const char *q) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
        return static_cast<std::uint64_t>(static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)))));
    };
    // 64 bytes a step: most lines of a setup file end within the first, so the loop's
    // exit is foreseen instead of mispredicted once per line.
    while (hasta - p >= 64) {
        const std::uint64_t m
            = fines(p) | (fines(p + 16) << 16) | (fines(p + 32) << 32) | (fines(p + 48) << 48);
        if (m != 0)
            return static_cast<std::size_t>(p - desde) + static_cast<unsigned>(__builtin_ctzll(m));
        p += 64;
    }
    while (hasta - p >= 16) {
        const std::uint64_t m = fines(p);
        if (m != 0)
            return static_cast<std::size_t>(p - desde) + static_cast<unsigned>(__builtin_ctzll(m));
        p += 16;
    }
#endif
    for (; p < hasta; ++p) {
        if (*p == '\r' || *p == '\n')
            return static_cast<std::size_t>(p - desde);
    }
    return static_cast<std::size_t>(hasta - desde);
}

// The size of the read buffer of an ArchivoTexto: a line longer than this is read in
// pieces, and a file's bytes are read this many at a time.
constexpr std::size_t tamBufferLectura = 64 * 1024;

// Bytes that are read as a file's, from elsewhere than the disk (an entry of a pack).
class OrigenBytes
{
public:
    virtual ~OrigenBytes() = default;
    // Up to `maximo` bytes into `destino`: how many, 0 at the end. Throws ErrorEjecucion
    // on a read error.
    virtual std::size_t leer(char *destino, std::size_t maximo) = 0;
};

// One file opened for sequential text input, read through a buffer of tamBufferLectura
// bytes. Lines end at CR LF, LF or a lone CR; a last line without a terminator is a line;
// an empty file has none. A UTF-16 byte-order mark (either order) makes the file UTF-16,
// its lines given as UTF-8 (a lone surrogate or an odd last byte become U+FFFD); a UTF-8
// byte-order mark is dropped; anything else is read as bytes.
class ArchivoTexto
{
public:
    enum class Codificacion { bytes, utf8ConMarca, utf16le, utf16be };

    // Opens `ruta` read-only. Throws ErrorEjecucion: 70 when access is refused, 53 when the
    // file is not there, 75 when it is not a regular file.
    explicit ArchivoTexto(const std::string &ruta);
    // Reads `origen`, which must outlive it, as a file named `nombre` (for its errors).
    ArchivoTexto(OrigenBytes &origen, std::string nombre);

    // True once no line is left to read. Throws ErrorEjecucion on a read error.
    bool eof()
    {
        // Inline for the common case: bytes still in the buffer and no CR left pending.
        if (!saltarLF_ && inicio_ < fin_)
            return false;
        return eofLento();
    }

    // The next line, without its terminator; valid until the next call on this object.
    // However long the line, it is held whole. Throws ErrorEjecucion on a read error.
    std::string_view leerLinea()
    {
        // Inline for the common case: a byte file whose next line ends inside the buffer.
        if (!saltarLF_ && !utf16()) {
            const char *p = buffer_.get() + inicio_;
            const std::size_t disponible = fin_ - inicio_;
            const std::size_t k = buscarFinDeLinea(p, p + disponible);
            // A CR as the buffer's last byte needs the next read to tell CR from CR LF.
            if (k < disponible && (p[k] == '\n' || k + 1 < disponible)) {
                inicio_ += k + 1;
                if (p[k] == '\r' && p[k + 1] == '\n')
                    ++inicio_;
                return {p, k};
            }
        }
        return leerLineaLenta();
    }

    // A piece of the line being read: its text (UTF-8 for a UTF-16 file), the bytes of
    // the file it came from (its terminator not counted), and whether the line ends with it.
    struct Trozo
    {
        std::string_view texto;
        std::size_t almacenados = 0;
        bool ultimo = false;
    };

    // The next piece of the current line: from where the reading stands to the line's end
    // or to the end of what the buffer holds, whichever comes first, so that a line of any
    // length is read in pieces of at most about one buffer. Call it to start a line only
    // once eof() has said there is one, and then again until a piece is the last. Valid
    // until the next call on this object. Throws ErrorEjecucion on a read error.
    Trozo leerTrozo();

    // The bytes buffered from the start of the next line on, as stored (UTF-16 units in
    // the file's order); empty while a CR waits to be told from a CR LF. Call it once
    // eof() has said there is a line. Valid until the next call on this object.
    std::string_view enBuffer() const noexcept
    {
        if (saltarLF_)
            return {};
        return {buffer_.get() + inicio_, fin_ - inicio_};
    }

    // The first bytes of enBuffer() through the last line end read so far: every line that
    // starts in them ends in them (a CR as the last byte read ends its line, whether or not
    // a LF follows). Empty when no line end has been read since the next line's start. The
    // reader keeps the last line end it found and how far it looked, so no byte is looked
    // at twice. Valid until the next call on this object.
    std::string_view lineasCompletas() noexcept
    {
        if (saltarLF_)
            return {};
        if (buscadoHasta_ < desplazamiento_ + fin_)
            buscarFinAsentado();
        if (finAsentado_ <= posicion())
            return {};
        return {buffer_.get() + inicio_, static_cast<std::size_t>(finAsentado_ - posicion())};
    }

    // Passes over the first `bytes` of enBuffer(), which must end just after a line's
    // terminator: the lines in them are then read.
    void consumir(std::size_t bytes) noexcept;

    Codificacion codificacion() const noexcept { return codificacion_; }

    // Offset in the file of the next byte to be read: where the next line starts once
    // eof() has said there is one.
    std::uint64_t posicion() const noexcept { return desplazamiento_ + inicio_; }

    // Whether the file is read as UTF-16 (it began with a UTF-16 byte-order mark).
    bool utf16() const noexcept
    {
        return codificacion_ == Codificacion::utf16le || codificacion_ == Codificacion::utf16be;
    }

    // What every ArchivoTexto has done since the program started: files opened and bytes
    // read from them. For measuring; nothing in the program depends on it.
    struct Contadores
    {
        std::uint64_t archivosAbiertos = 0;
        std::uint64_t bytesLeidos = 0;
    };
    static Contadores contadores() noexcept;

    // The byte, or the UTF-16 unit in `c`'s byte order, that starts at `p`: the one decoding
    // of a unit, for the reader and for everything that reads its buffer as stored.
    static unsigned unidadEn(const char *p, Codificacion c) noexcept
    {
        const auto *b = reinterpret_cast<const unsigned char *>(p);
        if (c == Codificacion::utf16le)
            return b[0] | (b[1] << 8);
        if (c == Codificacion::utf16be)
            return (b[0] << 8) | b[1];
        return b[0];
    }

private:
    bool eofLento();
    std::string_view leerLineaLenta();
    bool rellenar();
    bool quedaAlgo();
    void copiarAsciiUtf16();
    Trozo leerTrozoBytes();
    Trozo leerTrozoUtf16();
    bool siguienteUnidad(std::uint32_t &unidad);
    void buscarFinAsentado() noexcept;

    // Fills the buffer's first bytes and reads the byte-order mark.
    void leerPrimeros();

    Descriptor fd_;
    // Read instead of fd_ when set.
    OrigenBytes *origen_ = nullptr;
    // For the errors of its reads.
    std::string ruta_;
    std::unique_ptr<char[]> buffer_;
    // Offset in the file of buffer_[0].
    std::uint64_t desplazamiento_ = 0;
    std::size_t inicio_ = 0;
    std::size_t fin_ = 0;
    bool agotado_ = false;
    bool saltarLF_ = false;
    // Offsets in the file: just past the last line end found in what was read, and how far
    // what was read has been looked through for one.
    std::uint64_t finAsentado_ = 0;
    std::uint64_t buscadoHasta_ = 0;
    // Bytes taken by the last siguienteUnidad, so that the unit can be put back.
    std::size_t anchoUltima_ = 0;
    Codificacion codificacion_ = Codificacion::bytes;
    // A line read whole by leerLinea; a piece of a UTF-16 line, decoded.
    std::string linea_;
    std::string trozo_;
};

// The runtime's sequential text input: files under numbers. The table closes whatever is
// still open when it goes.
class TablaArchivos
{
public:
    static constexpr int maxArchivos = 255;

    // A number that no open file of this table uses. Throws ErrorEjecucion 67 when every
    // number is taken.
    int FreeFile() const;

    // Opens `ruta` for input under `numero`. Throws as ArchivoTexto does.
    void Open(int numero, const std::string &ruta);

    // End-of-file test of file `numero`.
    bool Eof(int numero) { return abierto(numero).eof(); }

    // The next line of file `numero`, valid until the next read of that file.
    std::string_view LineInput(int numero) { return abierto(numero).leerLinea(); }

    // The open file under `numero` itself, for reading it other than line by line.
    ArchivoTexto &archivo(int numero) { return abierto(numero); }

    // Closes file `numero`; nothing happens when it is not open.
    void Close(int numero) noexcept;

private:
    ArchivoTexto &abierto(int numero)
    {
        if (numero < 1 || numero > maxArchivos || !archivos_[static_cast<std::size_t>(numero)])
            numeroNoAbierto();
        return *archivos_[static_cast<std::size_t>(numero)];
    }
    // Throws ErrorEjecucion 52, the number of no open file.
    [[noreturn]] static void numeroNoAbierto();

    std::array<std::unique_ptr<ArchivoTexto>, maxArchivos + 1> archivos_;
};

} // namespace plataforma
