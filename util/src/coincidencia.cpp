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

bool Patron::aparece(std::string_view linea) const noexcept
{
    const std::size_t largo = mayus_.size();
    const std::size_t n = linea.size();
    if (n < largo)
        return false;
    if (largo == 0)
        return n > 0;
    const char *datos = linea.data();
    const std::size_t ultimo = n - largo; // last start position
    std::size_t i = 0;
#if defined(__SSE2__)
    if (largo >= 2) {
        // Candidates: the first two characters match with bit 0x20 set on both sides,
        // which keeps every true match (and a few false ones, weeded out by igualEn).
        const __m128i bit = _mm_set1_epi8(0x20);
        const __m128i c0 = _mm_set1_epi8(static_cast<char>(mayus_[0] | 0x20));
        const __m128i c1 = _mm_set1_epi8(static_cast<char>(mayus_[1] | 0x20));
        for (; i + 15 <= ultimo; i += 16) {
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(datos + i));
            const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(datos + i + 1));
            int m = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(v0, bit), c0),
                _mm_cmpeq_epi8(_mm_or_si128(v1, bit), c1)));
            while (m != 0) {
                if (igualEn(datos + i + static_cast<unsigned>(__builtin_ctz(m))))
                    return true;
                m &= m - 1;
            }
        }
    }
#endif
    for (; i <= ultimo; ++i) {
        if (mayuscula(datos[i]) == static_cast<unsigned char>(mayus_[0]) && igualEn(datos + i))
            return true;
    }
    return false;
}

} // namespace util
