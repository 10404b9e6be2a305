// SPDX-License-Identifier: MIT
#include "plataforma/entrada.h"

#include "plataforma/error.h"

#include "util/utf8.h"

#include <algorithm>
#include <atomic>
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
static_assert(tamBufferLectura == 64 * 1024);
constexpr std::uint32_t reemplazo = util::reemplazoUnicode;

// Counted from any thread that reads files; only the totals matter, so no order is asked.
std::atomic<std::uint64_t> archivosAbiertosGlobal {0};
std::atomic<std::uint64_t> bytesLeidosGlobal {0};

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
    : fd_(abrirArchivoRegular(ruta))
{
    ruta_ = ruta;
    archivosAbiertosGlobal.fetch_add(1, std::memory_order_relaxed);
    leerPrimeros();
}

ArchivoTexto::ArchivoTexto(OrigenBytes &origen, std::string nombre)
    : origen_(&origen)
    , ruta_(std::move(nombre))
{
    leerPrimeros();
}

void ArchivoTexto::leerPrimeros()
{
    buffer_ = std::make_unique_for_overwrite<char[]>(tamBufferLectura);
    while (fin_ < 3 && rellenar()) { }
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

ArchivoTexto::Contadores ArchivoTexto::contadores() noexcept
{
    return {archivosAbiertosGlobal.load(std::memory_order_relaxed),
        bytesLeidosGlobal.load(std::memory_order_relaxed)};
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
        const ssize_t n = origen_
            ? static_cast<ssize_t>(origen_->leer(buffer_.get() + fin_, tamBufferLectura - fin_))
            : ::read(fd_.fd(), buffer_.get() + fin_, tamBufferLectura - fin_);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw errorDesdeErrno(errno, false, ruta_);
        }
        if (n == 0) {
            agotado_ = true;
            return false;
        }
        fin_ += static_cast<std::size_t>(n);
        bytesLeidosGlobal.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
        return true;
    }
}

void ArchivoTexto::consumir(std::size_t bytes) noexcept
{
    if (bytes == 0)
        return;
    inicio_ += bytes;
    // A LF right after a final CR belongs to its terminator.
    saltarLF_ = unidadEn(buffer_.get() + inicio_ - (utf16() ? 2 : 1), codificacion_) == '\r';
}

void ArchivoTexto::buscarFinAsentado() noexcept
{
    // Back from the end of what was read, over what was not looked through yet and lies
    // past the next line's start; a unit split by where the last look ended is whole now.
    const std::size_t ancho = utf16() ? 2 : 1;
    const std::uint64_t desde = std::max(buscadoHasta_, posicion());
    std::size_t k = inicio_ + (fin_ - inicio_) / ancho * ancho;
    for (; k >= inicio_ + ancho && desplazamiento_ + k > desde; k -= ancho) {
        const unsigned u = unidadEn(buffer_.get() + k - ancho, codificacion_);
        if (u == '\r' || u == '\n') {
            finAsentado_ = desplazamiento_ + k;
            break;
        }
    }
    buscadoHasta_ = desplazamiento_ + fin_;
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
        if (utf16()) {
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
    Trozo trozo = leerTrozo();
    if (trozo.ultimo)
        return trozo.texto;
    linea_.assign(trozo.texto);
    do {
        trozo = leerTrozo();
        linea_.append(trozo.texto);
    } while (!trozo.ultimo);
    return linea_;
}

ArchivoTexto::Trozo ArchivoTexto::leerTrozo()
{
    return utf16() ? leerTrozoUtf16() : leerTrozoBytes();
}

ArchivoTexto::Trozo ArchivoTexto::leerTrozoBytes()
{
    // The end of the file ends the line.
    if (inicio_ == fin_ && !rellenar())
        return {{}, 0, true};
    const char *p = buffer_.get() + inicio_;
    const std::size_t disponible = fin_ - inicio_;
    const std::size_t k = buscarFinDeLinea(p, p + disponible);
    if (k == disponible) {
        inicio_ = fin_;
        return {{p, k}, k, false};
    }
    inicio_ += k + 1;
    if (p[k] == '\r') {
        if (inicio_ < fin_) {
            if (buffer_[inicio_] == '\n')
                ++inicio_;
        } else {
            saltarLF_ = true;
        }
    }
    return {{p, k}, k, true};
}

bool ArchivoTexto::siguienteUnidad(std::uint32_t &unidad)
{
    while (fin_ - inicio_ < 2 && rellenar()) { }
    const std::size_t disponible = fin_ - inicio_;
    if (disponible == 0)
        return false;
    if (disponible == 1) {
        // An odd byte at the very end of the file.
        ++inicio_;
        anchoUltima_ = 1;
        unidad = reemplazo;
        return true;
    }
    inicio_ += 2;
    anchoUltima_ = 2;
    unidad = unidadEn(buffer_.get() + inicio_ - 2, codificacion_);
    return true;
}

void ArchivoTexto::copiarAsciiUtf16()
{
#if defined(__SSE2__)
    // Sixteen, then eight units at a time while they are ASCII other than CR and LF: each
    // one is then its own UTF-8 byte, as util::agregarUtf8 would have written it.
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
        trozo_.append(bytes, buenas);
        inicio_ += 2 * buenas;
        if (m != 0)
            return;
    }
    while (fin_ - inicio_ >= 16) {
        const __m128i v = cargar(inicio_);
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(malas(v)));
        const unsigned buenas = m == 0 ? 8 : static_cast<unsigned>(__builtin_ctz(m)) / 2;
        _mm_store_si128(reinterpret_cast<__m128i *>(bytes), _mm_packus_epi16(v, v));
        trozo_.append(bytes, buenas);
        inicio_ += 2 * buenas;
        if (m != 0)
            return;
    }
#endif
}

ArchivoTexto::Trozo ArchivoTexto::leerTrozoUtf16()
{
    trozo_.clear();
    while (fin_ - inicio_ < 2 && rellenar()) { }
    // Where the piece starts in the file: offsets survive the buffer's refills.
    const std::uint64_t desde = posicion();
    const auto hecho = [&](bool ultimo, std::size_t terminador) {
        return Trozo {trozo_, static_cast<std::size_t>(posicion() - desde) - terminador, ultimo};
    };
    std::uint32_t u = 0;
    // Until the line's end, or until the buffer is used up (a surrogate pair split by its
    // edge is read whole, past it).
    while (fin_ - inicio_ >= 2 || (agotado_ && fin_ > inicio_)) {
        copiarAsciiUtf16();
        if (fin_ - inicio_ < 2 && !agotado_)
            break;
        if (!siguienteUnidad(u))
            break;
        if (u == '\n')
            return hecho(true, 2);
        if (u == '\r') {
            saltarLF_ = true;
            return hecho(true, 2);
        }
        if (esAlto(u)) {
            std::uint32_t v = 0;
            const bool otra = siguienteUnidad(v);
            if (otra && esBajo(v)) {
                util::agregarUtf8(trozo_, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                continue;
            }
            // Not a pair: the unit after the lone high surrogate is read on its own.
            if (otra)
                inicio_ -= anchoUltima_;
            u = reemplazo;
        } else if (esBajo(u)) {
            u = reemplazo;
        }
        util::agregarUtf8(trozo_, u);
    }
    // The end of the file ends the line.
    const bool ultimo = fin_ == inicio_ && agotado_;
    return hecho(ultimo, 0);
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
