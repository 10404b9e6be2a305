// SPDX-License-Identifier: MIT
// libFuzzer target: every PCI name list that our check lets through must load in libpci.
// libpci ends the process on a list it cannot parse; the program's error callback aborts,
// so a list the check passes and libpci refuses is a crash here. Each name lookup runs too.

#include "plataforma/dispositivos.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *datos, std::size_t tam)
{
    const std::string contenido(reinterpret_cast<const char *>(datos), tam);
    const int fd = memfd_create("lista", MFD_CLOEXEC);
    if (fd < 0)
        std::abort();
    if (write(fd, contenido.data(), contenido.size()) != static_cast<ssize_t>(contenido.size()))
        std::abort();
    {
        const plataforma::NombresPci nombres("/proc/self/fd/" + std::to_string(fd));
        const bool aceptada = plataforma::comprobarListaNombres(contenido).empty();
        // A list the check refuses is reported, never handed over.
        if (aceptada != nombres.error().empty())
            std::abort();
        for (const std::uint16_t id : {0x0000, 0x8086, 0x10ec, 0xffff}) {
            (void)nombres.fabricante(id);
            (void)nombres.dispositivo(id, 0x1237);
            (void)nombres.clase(id);
        }
    }
    close(fd);
    return 0;
}
