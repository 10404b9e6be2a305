#pragma once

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

// One file opened for sequential text input, read through a large buffer.
// Lines end at CR LF, LF or a lone CR; a last line without a terminator is a line; an
// empty file has none. A UTF-16 byte-order mark (either order) makes the file UTF-16,
// its lines given as UTF-8 (a lone surrogate or an odd last byte become U+FFFD); a UTF-8
// byte-order mark is dropped; anything else is read as bytes.
// The descriptor is closed when the object goes.
class ArchivoTexto
{
public:
    enum class Codificacion { bytes, utf8ConMarca, utf16le, utf16be };

    // Opens `ruta` read-only. Throws ErrorEjecucion: 70 when access is refused, 53 when the
    // file is not there, 75 when it is not a regular file.
    explicit ArchivoTexto(const std::string &ruta);
    ~ArchivoTexto();
    ArchivoTexto(const ArchivoTexto &) = delete;
    ArchivoTexto &operator=(const ArchivoTexto &) = delete;

    // True once no line is left to read. Throws ErrorEjecucion on a read error.
    bool eof()
    {
        // Inline for the common case: bytes still in the buffer and no CR left pending.
        if (!saltarLF_ && inicio_ < fin_)
            return false;
        return eofLento();
    }

    // The next line, without its terminator; valid until the next call on this object.
    // Throws ErrorEjecucion on a read error.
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

    Codificacion codificacion() const noexcept { return codificacion_; }

    // Offset in the file of the next byte to be read: where the next line starts once
    // eof() has said there is one.
    std::uint64_t posicion() const noexcept { return desplazamiento_ + inicio_; }

    // The bytes already buffered from posicion() through the last terminator in them, as
    // stored (UTF-16 units in the file's order): every line that starts inside them ends
    // inside them. Empty while a CR waits to be told from a CR LF. Valid until the next
    // call on this object.
    std::string_view lineasEnBuffer() const noexcept;

    // Where, in `tramo` (from lineasEnBuffer), the line that holds its byte `en` starts.
    std::size_t inicioDeLinea(std::string_view tramo, std::size_t en) const noexcept;

    // Passes over the first `bytes` of lineasEnBuffer(), which must end just after a
    // terminator, as reading their lines one by one would, and says how many lines they
    // held.
    std::size_t pasarLineas(std::size_t bytes) noexcept;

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

private:
    // The byte, or the UTF-16 unit, that starts at `p`.
    unsigned unidadEn(const char *p) const noexcept;
    // Whether it is a CR or a LF.
    bool terminaEn(const char *p) const noexcept;
    bool eofLento();
    std::string_view leerLineaLenta();
    bool rellenar();
    bool quedaAlgo();
    void copiarAsciiUtf16();
    std::string_view leerLineaBytes();
    std::string_view leerLineaUtf16();
    bool siguienteUnidad(std::uint32_t &unidad);

    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
    // Offset in the file of buffer_[0].
    std::uint64_t desplazamiento_ = 0;
    std::size_t inicio_ = 0;
    std::size_t fin_ = 0;
    bool agotado_ = false;
    bool saltarLF_ = false;
    // Bytes taken by the last siguienteUnidad, so that the unit can be put back.
    std::size_t anchoUltima_ = 0;
    Codificacion codificacion_ = Codificacion::bytes;
    std::string linea_;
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

    // The whole lines already buffered for file `numero`; see ArchivoTexto::lineasEnBuffer.
    std::string_view LineasEnBuffer(int numero) { return abierto(numero).lineasEnBuffer(); }

    // Whether file `numero` is read as UTF-16.
    bool EsUtf16(int numero) { return abierto(numero).utf16(); }

    // See ArchivoTexto::inicioDeLinea.
    std::size_t InicioDeLinea(int numero, std::string_view tramo, std::size_t en)
    {
        return abierto(numero).inicioDeLinea(tramo, en);
    }

    // Passes over whole lines of file `numero`; see ArchivoTexto::pasarLineas.
    std::size_t PasarLineas(int numero, std::size_t bytes)
    {
        return abierto(numero).pasarLineas(bytes);
    }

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
