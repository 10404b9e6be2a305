// SPDX-License-Identifier: MIT
#include "util/coincidencia.h"

#include "util/mayusculas.h"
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

// Whether the pattern, already upper-cased, starts at `p`, compared without case.
inline bool igualesEn(const char *p, std::string_view mayus) noexcept
{
    for (std::size_t i = 0; i < mayus.size(); ++i) {
        if (mayuscula(p[i]) != static_cast<unsigned char>(mayus[i]))
            return false;
    }
    return true;
}

#if defined(QUELVAR_AVX2)
// The first match among the start positions from `i` while 32 of them fit before `ultimo`
// (the last one), with the same candidates as the 16-byte code, 64 then 32 positions a
// step. Leaves `i` at the first position not yet compared when there is none. No lambdas:
// they would not take this function's target.
__attribute__((target("avx2"))) std::size_t primeraAvx2(
    const char *datos, std::string_view mayus, std::size_t ultimo, std::size_t &i) noexcept
{
    const std::size_t largo = mayus.size();
    const __m256i bit = _mm256_set1_epi8(0x20);
    const __m256i c0 = _mm256_set1_epi8(static_cast<char>(mayus[0] | 0x20));
    const __m256i cu = _mm256_set1_epi8(static_cast<char>(mayus[largo - 1] | 0x20));
    const char *finales = datos + largo - 1;
    for (;;) {
        std::uint64_t m = 0;
        std::size_t paso = 0;
        if (i + 63 <= ultimo) {
            const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(datos + i));
            const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(finales + i));
            const __m256i a1
                = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(datos + i + 32));
            const __m256i b1
                = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(finales + i + 32));
            const __m256i k0 = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a0, bit), c0),
                _mm256_cmpeq_epi8(_mm256_or_si256(b0, bit), cu));
            const __m256i k1 = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a1, bit), c0),
                _mm256_cmpeq_epi8(_mm256_or_si256(b1, bit), cu));
            const __m256i k = _mm256_or_si256(k0, k1);
            if (_mm256_testz_si256(k, k)) {
                i += 64;
                continue;
            }
            paso = 64;
            m = static_cast<std::uint32_t>(_mm256_movemask_epi8(k0))
                | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(k1)))
                    << 32);
        } else if (i + 31 <= ultimo) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(datos + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(finales + i));
            m = static_cast<std::uint32_t>(_mm256_movemask_epi8(
                _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, bit), c0),
                    _mm256_cmpeq_epi8(_mm256_or_si256(b, bit), cu))));
            paso = 32;
        } else {
            return std::string_view::npos;
        }
        for (; m != 0; m &= m - 1) {
            const std::size_t p = i + static_cast<unsigned>(__builtin_ctzll(m));
            if (igualesEn(datos + p, mayus))
                return p;
        }
        i += paso;
    }
}
#endif

} // namespace

std::string mayusculas(std::string_view texto)
{
    std::string r(texto);
    for (auto &c : r)
        c = static_cast<char>(mayuscula(c));
    return r;
}

bool igualesSinMayusculas(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (mayuscula(a[i]) != mayuscula(b[i]))
            return false;
    }
    return true;
}

std::string construirPatron(
    const std::string &ven, const std::string &dev, const std::string &subsys)
{
    std::string patron = "VEN_" + ven + "&DEV_" + dev;
    if (!subsys.empty())
        patron += "&SUBSYS_" + subsys;
    return patron;
}

Patron::Patron(std::string_view patron)
    : mayus_(mayusculas(patron))
{ }

bool Patron::igualEn(const char *p) const noexcept
{
    return igualesEn(p, mayus_);
}

std::size_t Patron::primera(std::string_view linea) const noexcept
{
    constexpr std::size_t ninguna = std::string_view::npos;
    const std::size_t largo = mayus_.size();
    const std::size_t n = linea.size();
    if (n < largo)
        return ninguna;
    if (largo == 0)
        return n > 0 ? 0 : ninguna;
    const char *datos = linea.data();
    const std::size_t ultimo = n - largo; // last start position
    std::size_t i = 0;
#if defined(QUELVAR_AVX2)
    // Most of a long text in 32-byte blocks; the 16-byte code below ends it. A line of
    // ordinary length is done sooner by that code alone.
    if (largo >= 2 && ultimo >= 127 && hayAvx2()) {
        const std::size_t p = primeraAvx2(datos, mayus_, ultimo, i);
        if (p != ninguna)
            return p;
    }
#endif
#if defined(__SSE2__)
    if (largo >= 2 && n >= 16) {
        // Candidates: the first and the last character match with bit 0x20 set on both
        // sides, which keeps every true match (and a few false ones, weeded out by
        // igualEn). The last one rules out most of the other IDs on a models line.
        const __m128i bit = _mm_set1_epi8(0x20);
        const __m128i c0 = _mm_set1_epi8(static_cast<char>(mayus_[0] | 0x20));
        const __m128i cu = _mm_set1_epi8(static_cast<char>(mayus_[largo - 1] | 0x20));
        const auto iguales = [bit](const char *p, __m128i c) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            return static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(v, bit), c)));
        };
        // Bit k: a candidate at start position j + k, for k from 0 to 15.
        const auto candidatos = [&](std::size_t j) {
            return iguales(datos + j, c0) & iguales(datos + j + largo - 1, cu);
        };
        // The first candidate, in order, that is a match.
        const auto revisar = [&](std::size_t j, unsigned m) {
            for (; m != 0; m &= m - 1) {
                const std::size_t p = j + static_cast<unsigned>(__builtin_ctz(m));
                if (igualEn(datos + p))
                    return p;
            }
            return ninguna;
        };
        for (; i + 15 <= ultimo; i += 16) {
            const std::size_t p = revisar(i, candidatos(i));
            if (p != ninguna)
                return p;
        }
        if (i > ultimo)
            return ninguna;
        if (ultimo >= 15) {
            // The last start positions: one more block, ending at the last one, without
            // the positions already seen.
            const std::size_t j = ultimo - 15;
            return revisar(j, candidatos(j) & (0xFFFFu << (i - j)) & 0xFFFFu);
        }
        // Fewer than 16 start positions, but 16 bytes to read: the first 16 for the first
        // character, the last 16 for the last one, shifted into place.
        const unsigned m = iguales(datos, c0) & (iguales(datos + n - 16, cu) >> (15 - ultimo))
            & ((2u << ultimo) - 1);
        return revisar(0, m);
    }
#endif
    for (; i <= ultimo; ++i) {
        if (mayuscula(datos[i]) == static_cast<unsigned char>(mayus_[0]) && igualEn(datos + i))
            return i;
    }
    return ninguna;
}

} // namespace util
