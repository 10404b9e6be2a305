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

std::size_t buscarFinDeLinea(const char *desde, const char *hasta) noexcept
{
    const char *p = desde;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (hasta - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (m != 0)
            return static_cast<std::size_t>(p - desde) + static_cast<unsigned>(__builtin_ctz(m));
        p += 16;
    }
#endif
    for (; p < hasta; ++p) {
        if (*p == '\r' || *p == '\n')
            return static_cast<std::size_t>(p - desde);
    }
    return static_cast<std::size_t>(hasta - desde);
}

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
    posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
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

bool ArchivoTexto::quedaAlgo()
{
    return inicio_ < fin_ || rellenar();
}

bool ArchivoTexto::eof()
{
    for (;;) {
        if (!quedaAlgo())
            return true;
        if (!saltarLF_)
            return false;
        // The line before ended in CR: a LF right after it belongs to that terminator.
        saltarLF_ = false;
        if (codificacion_ == Codificacion::utf16le || codificacion_ == Codificacion::utf16be) {
            std::uint32_t u = 0;
            const std::size_t antes = inicio_;
            if (siguienteUnidad(u) && u != '\n')
                inicio_ = antes;
        } else if (buffer_[inicio_] == '\n') {
            ++inicio_;
        }
    }
}

std::string_view ArchivoTexto::leerLinea()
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
        unidad = reemplazo;
        return true;
    }
    inicio_ += 2;
    unidad = codificacion_ == Codificacion::utf16le ? (b[0] | (b[1] << 8)) : ((b[0] << 8) | b[1]);
    return true;
}

std::string_view ArchivoTexto::leerLineaUtf16()
{
    linea_.clear();
    std::uint32_t u = 0;
    while (siguienteUnidad(u)) {
        if (u == '\n')
            return linea_;
        if (u == '\r') {
            saltarLF_ = true;
            return linea_;
        }
        if (esAlto(u)) {
            const std::size_t antes = inicio_;
            std::uint32_t v = 0;
            if (siguienteUnidad(v) && esBajo(v)) {
                agregarUtf8(linea_, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                continue;
            }
            // Not a pair: the unit after the lone high surrogate is read on its own.
            inicio_ = antes;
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

ArchivoTexto &TablaArchivos::abierto(int numero)
{
    if (numero < 1 || numero > maxArchivos || !archivos_[static_cast<std::size_t>(numero)])
        throw errorNumero(errNumeroArchivo);
    return *archivos_[static_cast<std::size_t>(numero)];
}

} // namespace plataforma
