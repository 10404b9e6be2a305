#include "plataforma/entrada.h"

#include "plataforma/error.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define QUELVAR_AVX2 1
#endif

namespace plataforma {

namespace {

// Below glibc's mmap threshold, so the buffer of one file is reused by the next
// instead of being mapped and faulted in again each time.
constexpr std::size_t tamBuffer = 64 * 1024;
constexpr std::uint32_t reemplazo = 0xFFFD;

ArchivoTexto::Contadores contadoresGlobales;

void agregarUtf8(std::string &s, std::uint32_t cp)
{
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool esAlto(std::uint32_t u) noexcept
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool esBajo(std::uint32_t u) noexcept
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

ArchivoTexto::ArchivoTexto(const std::string &ruta)
{
    fd_ = ::open(ruta.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0)
        throw errorDesdeErrno(errno, false);
    // From here on the destructor does not run if we throw: close by hand.
    struct stat st
    {
    };
    if (fstat(fd_, &st) != 0) {
        const int codigo = errno;
        ::close(fd_);
        fd_ = -1;
        throw errorDesdeErrno(codigo, false);
    }
    if (!S_ISREG(st.st_mode)) {
        // Listed as a regular file, but something else by the time it was opened.
        ::close(fd_);
        fd_ = -1;
        throw errorNumero(errAccesoRuta);
    }
    ++contadoresGlobales.archivosAbiertos;
    try {
        buffer_ = std::make_unique_for_overwrite<char[]>(tamBuffer);
        while (fin_ < 3 && rellenar()) { }
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
    const auto *b = reinterpret_cast<const unsigned char *>(buffer_.get());
    if (fin_ >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        codificacion_ = Codificacion::utf8ConMarca;
        inicio_ = 3;
    } else if (fin_ >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        codificacion_ = Codificacion::utf16le;
        inicio_ = 2;
    } else if (fin_ >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        codificacion_ = Codificacion::utf16be;
        inicio_ = 2;
    }
}

ArchivoTexto::~ArchivoTexto()
{
    if (fd_ >= 0)
        ::close(fd_);
}

ArchivoTexto::Contadores ArchivoTexto::contadores() noexcept
{
    return contadoresGlobales;
}

bool ArchivoTexto::rellenar()
{
    if (agotado_)
        return false;
    if (inicio_ > 0) {
        desplazamiento_ += inicio_;
        std::memmove(buffer_.get(), buffer_.get() + inicio_, fin_ - inicio_);
        fin_ -= inicio_;
        inicio_ = 0;
    }
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.get() + fin_, tamBuffer - fin_);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw errorDesdeErrno(errno, false);
        }
        if (n == 0) {
            agotado_ = true;
            return false;
        }
        fin_ += static_cast<std::size_t>(n);
        contadoresGlobales.bytesLeidos += static_cast<std::uint64_t>(n);
        return true;
    }
}

unsigned ArchivoTexto::unidadEn(const char *p) const noexcept
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    if (codificacion_ == Codificacion::utf16le)
        return b[0] | (b[1] << 8);
    if (codificacion_ == Codificacion::utf16be)
        return (b[0] << 8) | b[1];
    return b[0];
}

bool ArchivoTexto::terminaEn(const char *p) const noexcept
{
    const unsigned u = unidadEn(p);
    return u == '\r' || u == '\n';
}

std::string_view ArchivoTexto::lineasEnBuffer() const noexcept
{
    if (saltarLF_)
        return {};
    // A CR as the last unit read ends its line whether or not a LF follows it.
    const char *desde = buffer_.get() + inicio_;
    const std::size_t ancho = utf16() ? 2 : 1;
    std::size_t n = (fin_ - inicio_) / ancho * ancho;
    while (n > 0 && !terminaEn(desde + n - ancho))
        n -= ancho;
    return {desde, n};
}

std::size_t ArchivoTexto::inicioDeLinea(std::string_view tramo, std::size_t en) const noexcept
{
    const std::size_t ancho = utf16() ? 2 : 1;
    std::size_t inicio = en / ancho * ancho;
    while (inicio > 0 && !terminaEn(tramo.data() + inicio - ancho))
        inicio -= ancho;
    return inicio;
}

namespace {

#if defined(QUELVAR_AVX2)
// Whether this processor runs AVX2 code; asked once.
bool hayAvx2() noexcept
{
    static const bool hay
        = __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0;
    return hay;
}

// Lines that end in the first bytes of a run, as contarLineasBytes counts them, 64 bytes a
// step while 65 are left to read; leaves `i` at the first byte not yet counted. Bit k of a
// mask stands for byte k of the step: a CR counts when the next byte is no LF.
__attribute__((target("avx2,popcnt"))) std::size_t contarLineasBytesAvx2(
    const char *p, std::size_t n, std::size_t &i) noexcept
{
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    std::size_t lineas = 0;
    for (; i + 65 <= n; i += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + 32));
        const std::uint64_t lfs
            = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, lf)))
            | (static_cast<std::uint64_t>(
                   static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, lf))))
                << 32);
        const std::uint64_t crs
            = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, cr)))
            | (static_cast<std::uint64_t>(
                   static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, cr))))
                << 32);
        const std::uint64_t siguienteLf
            = (lfs >> 1) | (static_cast<std::uint64_t>(p[i + 64] == '\n') << 63);
        lineas += static_cast<std::size_t>(
            __builtin_popcountll(lfs) + __builtin_popcountll(crs & ~siguienteLf));
    }
    return lineas;
}

// The same for UTF-16 units, as contarLineasUtf16 counts them, while 34 bytes are left.
__attribute__((target("avx2"))) std::size_t contarLineasUtf16Avx2(
    const char *p, std::size_t n, bool grande, std::size_t &i) noexcept
{
    const __m256i cr = _mm256_set1_epi16(static_cast<short>(grande ? 0x0D00 : 0x000D));
    const __m256i lf = _mm256_set1_epi16(static_cast<short>(grande ? 0x0A00 : 0x000A));
    std::size_t lineas = 0;
    while (i + 34 <= n) {
        // 16-bit counters, summed before any of them can overflow.
        __m256i cuenta = _mm256_setzero_si256();
        for (int k = 0; k < 32767 && i + 34 <= n; ++k, i += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
            const __m256i siguiente
                = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + 2));
            cuenta = _mm256_sub_epi16(cuenta, _mm256_cmpeq_epi16(v, lf));
            cuenta = _mm256_sub_epi16(cuenta,
                _mm256_andnot_si256(_mm256_cmpeq_epi16(siguiente, lf), _mm256_cmpeq_epi16(v, cr)));
        }
        alignas(32) std::uint16_t partes[16];
        _mm256_store_si256(reinterpret_cast<__m256i *>(partes), cuenta);
        for (const auto parte : partes)
            lineas += parte;
    }
    return lineas;
}
#endif

// Lines of a run of bytes: one per LF, one per CR that no LF follows.
std::size_t contarLineasBytes(const char *p, std::size_t n) noexcept
{
    std::size_t lineas = 0;
    std::size_t i = 0;
#if defined(QUELVAR_AVX2)
    if (n >= 64 && hayAvx2())
        lineas = contarLineasBytesAvx2(p, n, i);
#endif
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (i + 17 <= n) {
        // Byte counters, summed before any of them can reach 256.
        __m128i cuenta = _mm_setzero_si128();
        for (int k = 0; k < 255 && i + 17 <= n; ++k, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            const __m128i siguiente = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 1));
            cuenta = _mm_sub_epi8(cuenta, _mm_cmpeq_epi8(v, lf));
            cuenta = _mm_sub_epi8(
                cuenta, _mm_andnot_si128(_mm_cmpeq_epi8(siguiente, lf), _mm_cmpeq_epi8(v, cr)));
        }
        const __m128i sumas = _mm_sad_epu8(cuenta, _mm_setzero_si128());
        lineas += static_cast<std::size_t>(_mm_cvtsi128_si32(sumas))
            + static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sumas, 8)));
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == '\n' || (p[i] == '\r' && (i + 1 == n || p[i + 1] != '\n')))
            ++lineas;
    }
    return lineas;
}

// The same for a run of UTF-16 units, `n` bytes in the given order.
std::size_t contarLineasUtf16(const char *p, std::size_t n, bool grande) noexcept
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    const auto unidad = [b, grande](std::size_t k) -> unsigned {
        return grande ? ((b[k] << 8) | b[k + 1]) : (b[k] | (b[k + 1] << 8));
    };
    std::size_t lineas = 0;
    std::size_t i = 0;
#if defined(QUELVAR_AVX2)
    if (n >= 64 && hayAvx2())
        lineas = contarLineasUtf16Avx2(p, n, grande, i);
#endif
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(static_cast<short>(grande ? 0x0D00 : 0x000D));
    const __m128i lf = _mm_set1_epi16(static_cast<short>(grande ? 0x0A00 : 0x000A));
    // 16-bit counters: a run is shorter than 32767 blocks of eight units.
    __m128i cuenta = _mm_setzero_si128();
    for (; i + 18 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i siguiente = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 2));
        cuenta = _mm_sub_epi16(cuenta, _mm_cmpeq_epi16(v, lf));
        cuenta = _mm_sub_epi16(
            cuenta, _mm_andnot_si128(_mm_cmpeq_epi16(siguiente, lf), _mm_cmpeq_epi16(v, cr)));
    }
    alignas(16) std::uint16_t partes[8];
    _mm_store_si128(reinterpret_cast<__m128i *>(partes), cuenta);
    for (const auto parte : partes)
        lineas += parte;
#endif
    for (; i + 2 <= n; i += 2) {
        const unsigned u = unidad(i);
        if (u == '\n' || (u == '\r' && (i + 4 > n || unidad(i + 2) != '\n')))
            ++lineas;
    }
    return lineas;
}

} // namespace

std::size_t ArchivoTexto::pasarLineas(std::size_t bytes) noexcept
{
    const char *p = buffer_.get() + inicio_;
    const std::size_t lineas = utf16()
        ? contarLineasUtf16(p, bytes, codificacion_ == Codificacion::utf16be)
        : contarLineasBytes(p, bytes);
    inicio_ += bytes;
    // A LF right after a final CR belongs to its terminator.
    saltarLF_ = bytes > 0 && unidadEn(p + bytes - (utf16() ? 2 : 1)) == '\r';
    return lineas;
}

bool ArchivoTexto::quedaAlgo()
{
    return inicio_ < fin_ || rellenar();
}

bool ArchivoTexto::eofLento()
{
    for (;;) {
        if (!quedaAlgo())
            return true;
        if (!saltarLF_)
            return false;
        // The line before ended in CR: a LF right after it belongs to that terminator.
        saltarLF_ = false;
        if (codificacion_ == Codificacion::utf16le || codificacion_ == Codificacion::utf16be) {
            // Taken back by its width, not to a saved offset: reading it may have moved
            // the buffer's contents.
            std::uint32_t u = 0;
            if (siguienteUnidad(u) && u != '\n')
                inicio_ -= anchoUltima_;
        } else if (buffer_[inicio_] == '\n') {
            ++inicio_;
        }
    }
}

std::string_view ArchivoTexto::leerLineaLenta()
{
    if ((saltarLF_ || inicio_ == fin_) && eof())
        return {};
    if (codificacion_ == Codificacion::utf16le || codificacion_ == Codificacion::utf16be)
        return leerLineaUtf16();
    return leerLineaBytes();
}

std::string_view ArchivoTexto::leerLineaBytes()
{
    bool partida = false;
    linea_.clear();
    for (;;) {
        const char *p = buffer_.get() + inicio_;
        const std::size_t disponible = fin_ - inicio_;
        const std::size_t k = buscarFinDeLinea(p, p + disponible);
        if (k < disponible) {
            inicio_ += k + 1;
            if (p[k] == '\r') {
                if (inicio_ < fin_) {
                    if (buffer_[inicio_] == '\n')
                        ++inicio_;
                } else {
                    saltarLF_ = true;
                }
            }
            if (!partida)
                return {p, k};
            linea_.append(p, k);
            return linea_;
        }
        linea_.append(p, disponible);
        partida = true;
        inicio_ = fin_;
        if (!rellenar())
            return linea_;
    }
}

bool ArchivoTexto::siguienteUnidad(std::uint32_t &unidad)
{
    while (fin_ - inicio_ < 2 && rellenar()) { }
    const std::size_t disponible = fin_ - inicio_;
    if (disponible == 0)
        return false;
    const auto *b = reinterpret_cast<const unsigned char *>(buffer_.get() + inicio_);
    if (disponible == 1) {
        // An odd byte at the very end of the file.
        ++inicio_;
        anchoUltima_ = 1;
        unidad = reemplazo;
        return true;
    }
    inicio_ += 2;
    anchoUltima_ = 2;
    unidad = codificacion_ == Codificacion::utf16le ? (b[0] | (b[1] << 8)) : ((b[0] << 8) | b[1]);
    return true;
}

void ArchivoTexto::copiarAsciiUtf16()
{
#if defined(__SSE2__)
    // Sixteen, then eight units at a time while they are ASCII other than CR and LF: each
    // one is then its own UTF-8 byte, as agregarUtf8 would have written it.
    const __m128i noAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i cr = _mm_set1_epi16('\r');
    const __m128i lf = _mm_set1_epi16('\n');
    const __m128i cero = _mm_setzero_si128();
    const __m128i unos = _mm_set1_epi16(-1);
    const bool grande = codificacion_ == Codificacion::utf16be;
    const auto cargar = [&](std::size_t desde) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buffer_.get() + desde));
        if (grande)
            v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        return v;
    };
    // All ones in each unit that stops the copy.
    const auto malas = [&](__m128i v) {
        return _mm_or_si128(
            _mm_andnot_si128(_mm_cmpeq_epi16(_mm_and_si128(v, noAscii), cero), unos),
            _mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)));
    };
    alignas(16) char bytes[16];
    while (fin_ - inicio_ >= 32) {
        const __m128i a = cargar(inicio_), b = cargar(inicio_ + 16);
        // One bit per unit, in order.
        const unsigned m
            = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(malas(a), malas(b))));
        const unsigned buenas = m == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(m));
        _mm_store_si128(reinterpret_cast<__m128i *>(bytes), _mm_packus_epi16(a, b));
        linea_.append(bytes, buenas);
        inicio_ += 2 * buenas;
        if (m != 0)
            return;
    }
    while (fin_ - inicio_ >= 16) {
        const __m128i v = cargar(inicio_);
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(malas(v)));
        const unsigned buenas = m == 0 ? 8 : static_cast<unsigned>(__builtin_ctz(m)) / 2;
        _mm_store_si128(reinterpret_cast<__m128i *>(bytes), _mm_packus_epi16(v, v));
        linea_.append(bytes, buenas);
        inicio_ += 2 * buenas;
        if (m != 0)
            return;
    }
#endif
}

std::string_view ArchivoTexto::leerLineaUtf16()
{
    linea_.clear();
    std::uint32_t u = 0;
    for (;;) {
        copiarAsciiUtf16();
        if (!siguienteUnidad(u))
            break;
        if (u == '\n')
            return linea_;
        if (u == '\r') {
            saltarLF_ = true;
            return linea_;
        }
        if (esAlto(u)) {
            std::uint32_t v = 0;
            const bool otra = siguienteUnidad(v);
            if (otra && esBajo(v)) {
                agregarUtf8(linea_, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                continue;
            }
            // Not a pair: the unit after the lone high surrogate is read on its own.
            if (otra)
                inicio_ -= anchoUltima_;
            u = reemplazo;
        } else if (esBajo(u)) {
            u = reemplazo;
        }
        agregarUtf8(linea_, u);
    }
    return linea_;
}

int TablaArchivos::FreeFile() const
{
    for (int numero = 1; numero <= maxArchivos; ++numero) {
        if (!archivos_[static_cast<std::size_t>(numero)])
            return numero;
    }
    throw errorNumero(errDemasiadosArchivos);
}

void TablaArchivos::Open(int numero, const std::string &ruta)
{
    if (numero < 1 || numero > maxArchivos)
        throw errorNumero(errNumeroArchivo);
    auto &lugar = archivos_[static_cast<std::size_t>(numero)];
    if (lugar)
        throw errorNumero(errArchivoYaAbierto);
    lugar = std::make_unique<ArchivoTexto>(ruta);
}

void TablaArchivos::Close(int numero) noexcept
{
    if (numero >= 1 && numero <= maxArchivos)
        archivos_[static_cast<std::size_t>(numero)].reset();
}

void TablaArchivos::numeroNoAbierto()
{
    throw errorNumero(errNumeroArchivo);
}

} // namespace plataforma
