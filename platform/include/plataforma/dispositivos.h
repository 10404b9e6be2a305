// SPDX-License-Identifier: MIT
#pragma once

// This computer's devices as the kernel lists them (sysfs for PCI, the sound driver's codec
// files under /proc/asound), and their names from the PCI name list (libpci). No Qt here.

#include "plataforma/descriptor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct pci_access;

namespace plataforma {

// Where the devices are read from. The roots are parameters so that a tree of a test's own
// making can stand in for the system's.
struct OrigenesDispositivos
{
    std::string raizSys = "/sys";
    std::string raizAsound = "/proc/asound";
    // The PCI name list (pci.ids). Missing, every name is unknown.
    std::string listaNombresPci = "/usr/share/misc/pci.ids";
};

// One PCI function, from its sysfs entry.
struct DispositivoPci
{
    std::uint16_t vendor = 0;
    std::uint16_t device = 0;
    std::uint16_t subsystemVendor = 0;
    std::uint16_t subsystemDevice = 0;
    // Class, subclass and programming interface, a byte each.
    std::uint32_t clase = 0;
    // Empty when the entry has no revision that could be read.
    std::optional<std::uint8_t> revision;
};

// One function group of a sound card's codec.
struct FuncionCodec
{
    // The function group's type: 1 audio, 2 modem.
    std::uint8_t funcion = 0;
    std::uint32_t vendorId = 0;
    std::uint32_t subsystemId = 0;
    // The codec's name as its file gives it ("Codec:").
    std::string codec;
};

// What one reading found. Every entry that could not be read or made sense of is left out
// and has one message, in Spanish, in `errores`.
struct LecturaDispositivos
{
    std::vector<DispositivoPci> pci;
    std::vector<FuncionCodec> funciones;
    std::vector<std::string> errores;
};

// Reads <raizSys>/bus/pci/devices/* and <raizAsound>/card*/codec#*. A root that does not
// exist lists nothing and is no error. Never throws for what it reads.
LecturaDispositivos leerDispositivos(const OrigenesDispositivos &origenes);

// The names of the PCI name list, through libpci. The list is checked here before libpci
// sees it, as libpci ends the process on a list it cannot parse; a list that fails the
// check is not used, and every name is then unknown.
class NombresPci
{
public:
    // Loads the list at `ruta`. A missing list is no error; one that cannot be read or is
    // malformed leaves its message in error().
    explicit NombresPci(const std::string &ruta);
    ~NombresPci();
    NombresPci(const NombresPci &) = delete;
    NombresPci &operator=(const NombresPci &) = delete;

    // Why the list is not used, empty when it is used or is missing.
    const std::string &error() const noexcept { return error_; }

    // A name, or nothing when the list does not have it.
    std::optional<std::string> fabricante(std::uint16_t vendor) const;
    std::optional<std::string> dispositivo(std::uint16_t vendor, std::uint16_t device) const;
    // The name of a class and subclass (the class code's upper two bytes).
    std::optional<std::string> clase(std::uint16_t claseSubclase) const;

private:
    pci_access *acceso_ = nullptr;
    // The checked copy of the list that libpci reads, and the path it reads it by.
    Descriptor copia_;
    std::string rutaCopia_;
    std::string error_;
};

// Why `contenido` cannot be given to libpci as a name list ("línea N: ..."), empty when it
// can. Stricter than libpci where that is simpler, never looser.
std::string comprobarListaNombres(const std::string &contenido);

} // namespace plataforma
