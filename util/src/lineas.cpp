// SPDX-License-Identifier: MIT
#include "util/lineas.h"

#include "util/procesador.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(QUELVAR_AVX2)
#include <immintrin.h>
#endif

namespace util {

namespace {

// Counts line endings in a span of text and finds where the line around an offset begins, in
// single bytes or in UTF-16 units of either byte order. Counting tallies each LF plus each CR with
// no LF right after it, so a CRLF pair is one line. The widest vector loop goes first, the
// narrower one takes what it leaves, and a scalar loop finishes; one running offset passes through
// them in that order, so nothing is counted twice.
bool esUtf16(Codificacion c) noexcept
{
    return c == Codificacion::utf16le || c == Codificacion::utf16be;
}

bool terminaEn(const char *p, Codificacion c) noexcept
{
    const unsigned u = plataforma::ArchivoTexto::unidadEn(p, c);
    return u == '\r' || u == '\n';
}

#if defined(QUELVAR_AVX2)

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
        // The cast to 32 unsigned bits comes before widening: movemask returns an int, and a match
        // in byte 31 would otherwise sign-extend into the upper half of the mask.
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
        // Shifting right puts the answer for byte k+1 at bit k; bit 63 has no neighbour in the
        // mask, so it comes from the 65th byte. With CR at byte 63 and LF at byte 64, bit 63 is
        // set, the CR is dropped here and the LF is counted by whatever reads byte 64.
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
    // Lanes load in the machine's little-endian order, so a big-endian CR, stored as 00 0D,
    // appears as 0x0D00.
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
            // A matching lane compares to all ones, which is -1, so subtracting it adds one. A
            // unit cannot be both CR and LF, so a lane grows by at most one per step.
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
std::size_t contarLineasBytes(const char *p, std::size_t n, bool avx2) noexcept
{
    std::size_t lineas = 0;
    std::size_t i = 0;
#if defined(QUELVAR_AVX2)
    // The AVX2 loop leaves up to 64 bytes, and `i` tells the loops below where to resume. For a
    // run of exactly 64 it counts nothing and `i` stays 0.
    if (n >= 64 && avx2)
        lineas = contarLineasBytesAvx2(p, n, i);
#endif
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    // Sixteen bytes are counted, and a 17th must exist because `siguiente` is loaded one byte
    // further on.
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
        // The sum against zero adds the byte counters into two 64-bit halves, each at most 8 * 255
        // = 2040, so reading the low 32 bits of each loses nothing.
        const __m128i sumas = _mm_sad_epu8(cuenta, _mm_setzero_si128());
        lineas += static_cast<std::size_t>(_mm_cvtsi128_si32(sumas))
            + static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sumas, 8)));
    }
#endif
    for (; i < n; ++i) {
        // A CR that is the last byte of the run counts, since no LF can be seen after it; a run
        // cut inside a CRLF therefore counts the CR, and the next run its LF. In "a\r\n\r" the LF
        // and the final CR give 2.
        if (p[i] == '\n' || (p[i] == '\r' && (i + 1 == n || p[i + 1] != '\n')))
            ++lineas;
    }
    return lineas;
}

// The same for a run of UTF-16 units, `n` bytes in the given order.
std::size_t contarLineasUtf16(
    const char *p, std::size_t n, Codificacion codificacion, bool avx2) noexcept
{
    // Read only by the vector blocks, which may be compiled out; the scalar loop takes the byte
    // order from `codificacion`.
    [[maybe_unused]] const bool grande = codificacion == Codificacion::utf16be;
    const auto unidad = [p, codificacion](std::size_t k) {
        return plataforma::ArchivoTexto::unidadEn(p + k, codificacion);
    };
    std::size_t lineas = 0;
    std::size_t i = 0;
#if defined(QUELVAR_AVX2)
    if (n >= 64 && avx2)
        lineas = contarLineasUtf16Avx2(p, n, grande, i);
#endif
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(static_cast<short>(grande ? 0x0D00 : 0x000D));
    const __m128i lf = _mm_set1_epi16(static_cast<short>(grande ? 0x0A00 : 0x000A));
    while (i + 18 <= n) {
        // 16-bit counters, summed before any of them can overflow.
        __m128i cuenta = _mm_setzero_si128();
        for (int k = 0; k < 32767 && i + 18 <= n; ++k, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            const __m128i siguiente = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 2));
            cuenta = _mm_sub_epi16(cuenta, _mm_cmpeq_epi16(v, lf));
            cuenta = _mm_sub_epi16(
                cuenta, _mm_andnot_si128(_mm_cmpeq_epi16(siguiente, lf), _mm_cmpeq_epi16(v, cr)));
        }
        // The aligned store needs this 16-byte alignment. Lanes are widened as they are added to
        // `lineas`, so their total may exceed 16 bits.
        alignas(16) std::uint16_t partes[8];
        _mm_store_si128(reinterpret_cast<__m128i *>(partes), cuenta);
        for (const auto parte : partes)
            lineas += parte;
    }
#endif
    // Only whole units are examined, so an odd last byte is ignored. In the CR test, `i + 4 > n`
    // means no whole unit follows, and it must come first to keep the read of the next unit inside
    // the run.
    for (; i + 2 <= n; i += 2) {
        const unsigned u = unidad(i);
        if (u == '\n' || (u == '\r' && (i + 4 > n || unidad(i + 2) != '\n')))
            ++lineas;
    }
    return lineas;
}

} // namespace

// `en` must not exceed the span's size, because the unit before it is read. The result is 0 when
// no line end precedes it. In "ab\ncd" with `en` 4, the walk passes 'c' and stops at 3, just after
// the LF.
std::size_t inicioDeLinea(
    std::string_view tramo, std::size_t en, Codificacion codificacion) noexcept
{
    const std::size_t ancho = esUtf16(codificacion) ? 2 : 1;
    // Rounds down to a unit boundary so that UTF-16 is never read across two units: offset 7
    // becomes 6.
    std::size_t inicio = en / ancho * ancho;
    while (inicio > 0 && !terminaEn(tramo.data() + inicio - ancho, codificacion))
        inicio -= ancho;
    return inicio;
}

std::size_t contarLineas(
    std::string_view tramo, Codificacion codificacion, Vectores vectores) noexcept
{
    // AVX2 code runs only when the caller allows it and the processor check passes; the choice
    // changes speed, not the count.
    const bool avx2 = vectores == Vectores::mejores && hayAvx2();
    return esUtf16(codificacion) ? contarLineasUtf16(tramo.data(), tramo.size(), codificacion, avx2)
                                 : contarLineasBytes(tramo.data(), tramo.size(), avx2);
}

} // namespace util
