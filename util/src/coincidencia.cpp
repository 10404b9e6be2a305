#include "util/coincidencia.h"

#include "util/mayusculas.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace util {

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
    for (std::size_t i = 0; i < mayus_.size(); ++i) {
        if (mayuscula(p[i]) != static_cast<unsigned char>(mayus_[i]))
            return false;
    }
    return true;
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
