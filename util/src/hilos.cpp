// SPDX-License-Identifier: MIT
#include "util/hilos.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace util {

// Works out the search's configuration from the machine and the environment.
// configuracionDelEntorno hands each variable's text to a parser that gives none when it is
// missing, empty, not plain decimal or zero. The thread count then falls back to hilosPorDefecto,
// where an unknown core count of 0 becomes 1; the sizes keep the values ConfiguracionBusqueda
// starts with.
unsigned hilosPorDefecto() noexcept
{
    const unsigned maquina = std::thread::hardware_concurrency();
    return std::clamp(maquina, 1u, hilosPorDefectoMax);
}

std::optional<unsigned> hilosPedidos(const char *texto) noexcept
{
    if (texto == nullptr || *texto == '\0')
        return std::nullopt;
    unsigned long valor = 0;
    for (const char *p = texto; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return std::nullopt;
        // Held at 1000 on each digit, so a long number cannot overflow; maxHilos is applied at the
        // end.
        valor = std::min<unsigned long>(valor * 10 + static_cast<unsigned long>(*p - '0'), 1000);
    }
    if (valor == 0)
        return std::nullopt;
    return static_cast<unsigned>(std::min<unsigned long>(valor, maxHilos));
}

std::optional<std::uint64_t> memoriaPedida(const char *texto) noexcept
{
    if (texto == nullptr || *texto == '\0')
        return std::nullopt;
    std::uint64_t mib = 0;
    for (const char *c = texto; *c; ++c) {
        if (*c < '0' || *c > '9')
            return std::nullopt;
        mib = mib * 10 + static_cast<std::uint64_t>(*c - '0');
        // Tested on each digit, before the product could overflow; 1048577 gives none, not the
        // limit.
        if (mib > (std::uint64_t {1} << 20))
            return std::nullopt;
    }
    if (mib == 0)
        return std::nullopt;
    return mib;
}

ConfiguracionBusqueda configuracionDelEntorno() noexcept
{
    ConfiguracionBusqueda c;
    c.hilos = hilosPedidos(std::getenv("QUELVAR_HILOS")).value_or(hilosPorDefecto());
    if (const auto mib = memoriaPedida(std::getenv("QUELVAR_MEMORIA_PAQUETES")))
        c.memoriaPaquetes = *mib << 20;
    if (const auto kib = memoriaPedida(std::getenv("QUELVAR_KIB_POR_PARTE")))
        c.bytesPorParteZip = *kib << 10;
    return c;
}

} // namespace util
