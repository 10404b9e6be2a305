// SPDX-License-Identifier: MIT
#include "plataforma/dispositivos.h"

#include "sysfs.h"

#include "plataforma/descriptor.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

extern "C" {
#include <pci/pci.h>
}

namespace plataforma {

using sysfs::descripcionErrno;
using sysfs::leerArchivo;

namespace {

// pci.ids is about 1.5 MB.
constexpr std::size_t limiteListaNombres = 64 * 1024 * 1024;

// libpci calls this only for what comprobarListaNombres rules out and for running out of
// memory; it must not return.
__attribute__((noreturn)) void errorLibpci(char *formato, ...)
{
    std::va_list argumentos;
    va_start(argumentos, formato);
    std::fputs("quelvar: libpci: ", stderr);
    std::vfprintf(stderr, formato, argumentos);
    va_end(argumentos);
    std::fputc('\n', stderr);
    std::abort();
}

// Warnings (about caches and the hardware database, both off here) are not the user's
// concern.
void avisoLibpci(char * /*formato*/, ...) { }

} // namespace

NombresPci::NombresPci(const std::string &ruta)
{
    std::string contenido;
    if (const int codigo = leerArchivo(ruta, limiteListaNombres, contenido); codigo != 0) {
        if (codigo != ENOENT)
            error_
                = "No se pudo leer la lista de nombres " + ruta + ": " + descripcionErrno(codigo);
        return;
    }
    if (const auto problema = comprobarListaNombres(contenido); !problema.empty()) {
        error_ = "La lista de nombres " + ruta + " no es válida (" + problema
            + "); los nombres se dan como números";
        return;
    }
    // libpci opens the list by path. It gets a copy of what was checked, so the file changing
    // in between cannot hand it a list it would stop the program on.
    Descriptor copia(::memfd_create("pci.ids", MFD_CLOEXEC));
    if (!copia.abierto())
        return;
    for (std::size_t escritos = 0; escritos < contenido.size();) {
        const ssize_t n
            = ::write(copia.fd(), contenido.data() + escritos, contenido.size() - escritos);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        escritos += static_cast<std::size_t>(n);
    }
    rutaCopia_ = "/proc/self/fd/" + std::to_string(copia.fd());
    acceso_ = pci_alloc();
    acceso_->error = errorLibpci;
    acceso_->warning = avisoLibpci;
    acceso_->debug = avisoLibpci;
    // No cache of names fetched over the network, no udev hardware database: the list only.
    acceso_->id_lookup_mode = 0;
    acceso_->numeric_ids = 0;
    char parametro[] = "hwdb.disable";
    char uno[] = "1";
    pci_set_param(acceso_, parametro, uno);
    pci_set_name_list_path(acceso_, rutaCopia_.data(), 0);
    copia_ = std::move(copia);
    if (!pci_load_name_list(acceso_)) {
        // Without /proc the copy cannot be opened by path; the names are then unknown.
        pci_cleanup(acceso_);
        acceso_ = nullptr;
    }
}

NombresPci::~NombresPci()
{
    if (acceso_)
        pci_cleanup(acceso_);
}

namespace {

constexpr int banderas = PCI_LOOKUP_NO_NUMBERS | PCI_LOOKUP_NO_HWDB;

std::optional<std::string> deBuffer(const char *nombre)
{
    if (!nombre)
        return std::nullopt;
    return std::string(nombre);
}

} // namespace

std::optional<std::string> NombresPci::fabricante(std::uint16_t vendor) const
{
    if (!acceso_)
        return std::nullopt;
    char buffer[1024];
    return deBuffer(pci_lookup_name(
        acceso_, buffer, sizeof buffer, PCI_LOOKUP_VENDOR | banderas, static_cast<int>(vendor)));
}

std::optional<std::string> NombresPci::dispositivo(std::uint16_t vendor, std::uint16_t device) const
{
    if (!acceso_)
        return std::nullopt;
    char buffer[1024];
    return deBuffer(pci_lookup_name(acceso_, buffer, sizeof buffer, PCI_LOOKUP_DEVICE | banderas,
        static_cast<int>(vendor), static_cast<int>(device)));
}

std::optional<std::string> NombresPci::clase(std::uint16_t claseSubclase) const
{
    if (!acceso_)
        return std::nullopt;
    char buffer[1024];
    return deBuffer(pci_lookup_name(acceso_, buffer, sizeof buffer, PCI_LOOKUP_CLASS | banderas,
        static_cast<int>(claseSubclase)));
}

} // namespace plataforma
