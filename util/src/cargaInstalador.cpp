// SPDX-License-Identifier: MIT
#include "util/cargaInstalador.h"

#include <zlib.h>

#include <algorithm>

namespace util {

namespace {

constexpr std::string_view firma7z {"7z\xBC\xAF\x27\x1C", 6};
// The signature, its version, the start header's CRC and the 20 bytes it covers.
constexpr std::size_t cabecera7z = 32;
constexpr std::string_view firmaCab {"MSCF\0\0\0\0", 8};
// The cab header up to the file count, without the optional reserve fields.
constexpr std::size_t cabeceraCab = 36;
constexpr std::size_t cabeceraMayor = std::max(cabecera7z, cabeceraCab);

std::uint32_t leerU32(std::string_view b, std::size_t en)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[en]))
        | static_cast<std::uint32_t>(static_cast<unsigned char>(b[en + 1])) << 8
        | static_cast<std::uint32_t>(static_cast<unsigned char>(b[en + 2])) << 16
        | static_cast<std::uint32_t>(static_cast<unsigned char>(b[en + 3])) << 24;
}

bool es7z(std::string_view h)
{
    if (h[6] != 0)
        return false; // major version: every 7z written so far is 0
    const auto *cubierto = reinterpret_cast<const Bytef *>(h.data() + 12);
    return crc32(crc32(0, nullptr, 0), cubierto, 20) == leerU32(h, 8);
}

bool esCab(std::string_view h)
{
    const std::uint32_t tamano = leerU32(h, 8);
    const std::uint32_t archivos = leerU32(h, 16);
    return leerU32(h, 12) == 0 && leerU32(h, 20) == 0 && h[24] == 3 && h[25] == 1
        && tamano >= cabeceraCab && archivos >= cabeceraCab && archivos < tamano;
}

// The places in `b` (which begins at `base` in the file) from `siguiente` on where `firma`
// begins with a whole header of `largo` bytes behind it; `siguiente` moves past every
// place looked at.
template <typename Valida>
void buscar(std::string_view b, std::uint64_t base, std::string_view firma, std::size_t largo,
    TipoCarga tipo, Valida valida, std::uint64_t &siguiente, std::vector<Carga> &halladas)
{
    if (b.size() < largo)
        return;
    const std::size_t ultimo = b.size() - largo;
    for (std::size_t en = b.find(firma, static_cast<std::size_t>(siguiente - base));
         en != std::string_view::npos && en <= ultimo; en = b.find(firma, en + 1)) {
        if (valida(b.substr(en, largo)))
            halladas.push_back({tipo, base + en});
    }
    siguiente = base + ultimo + 1;
}

} // namespace

std::vector<Carga> BuscadorCargas::mirar(std::string_view trozo)
{
    cola_.append(trozo);
    const std::string_view b = cola_;
    std::vector<Carga> halladas;
    buscar(b, base_, firma7z, cabecera7z, TipoCarga::sieteZip, es7z, siguiente7z_, halladas);
    buscar(b, base_, firmaCab, cabeceraCab, TipoCarga::cab, esCab, siguienteCab_, halladas);
    std::sort(halladas.begin(), halladas.end(),
        [](const Carga &a, const Carga &b) { return a.desde < b.desde; });

    // A header is looked at once it is whole, so the bytes kept are those where one may
    // begin without being whole yet.
    const std::size_t guardar = std::min(cola_.size(), cabeceraMayor - 1);
    base_ += cola_.size() - guardar;
    cola_.erase(0, cola_.size() - guardar);
    return halladas;
}

} // namespace util
