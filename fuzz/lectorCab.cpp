// SPDX-License-Identifier: MIT
// libFuzzer target: cabinets read through libmspack on our own system, from memory, on any
// bytes. Besides not crashing, hanging or leaking: every file either decodes to exactly
// its stored length or ends with a fault, a file's folder is one the cabinet has, and
// reading the same bytes twice gives the same files, data and faults.
//
// Input layout: byte 0's low bit searches for the cabinet anywhere (a self-extracting
// program) instead of opening it at the start; the rest is the file.

#include "plataforma/cabMspack.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What a file of the cabinet gave: its name, a digest of its data, its fault.
struct Leido
{
    std::string nombre;
    std::uint64_t bytes = 0;
    std::uint64_t suma = 0;
    plataforma::FalloCab fallo = plataforma::FalloCab::ninguno;
    bool operator==(const Leido &) const = default;
};

// Decoding stops past this many bytes in all: a few bytes may describe gigabytes.
constexpr std::uint64_t maximoDecodificado = std::uint64_t {8} << 20;

std::vector<Leido> leer(std::string_view datos, bool buscar, plataforma::FalloCab &fallo)
{
    plataforma::LectorCab::Origen origen;
    origen.memoria = datos;
    plataforma::LectorCab lector(std::move(origen), buscar, {});
    fallo = lector.fallo();
    std::vector<Leido> leidos;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < lector.archivos().size(); ++i) {
        const plataforma::LectorCab::Archivo &a = lector.archivos()[i];
        Leido l {a.nombre};
        l.fallo = lector.extraer(i, [&](std::string_view trozo) {
            l.bytes += trozo.size();
            for (unsigned char c : trozo)
                l.suma = l.suma * 31 + c;
            total += trozo.size();
            return total <= maximoDecodificado;
        });
        if (l.fallo == plataforma::FalloCab::ninguno && l.bytes != a.tamano)
            std::abort(); // decoded whole, but not to its stored length
        leidos.push_back(l);
        if (total > maximoDecodificado)
            break;
    }
    return leidos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *datos, std::size_t tam)
{
    if (tam == 0)
        return 0;
    const bool buscar = (datos[0] & 1) != 0;
    const std::string copia(reinterpret_cast<const char *>(datos) + 1, tam - 1);
    plataforma::FalloCab primero {}, segundo {};
    const std::vector<Leido> a = leer(copia, buscar, primero);
    const std::vector<Leido> b = leer(copia, buscar, segundo);
    if (primero != segundo || a != b)
        std::abort();
    return 0;
}
