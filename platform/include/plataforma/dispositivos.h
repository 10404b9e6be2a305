// SPDX-License-Identifier: MIT
#pragma once

// This computer's devices as the kernel lists them (sysfs for PCI and USB, the sound
// driver's codec files under /proc/asound), and their names from the PCI name list (libpci)
// and the udev hardware database (libudev). No Qt here.

#include "plataforma/descriptor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pci_access;

namespace plataforma {

// Where the devices are read from. The roots are parameters so that a tree of a test's own
// making can stand in for the system's.
class NombresUsb;

struct OrigenesDispositivos
{
    std::string raizSys = "/sys";
    std::string raizAsound = "/proc/asound";
    // The PCI name list (pci.ids). Missing, every name is unknown.
    std::string listaNombresPci = "/usr/share/misc/pci.ids";
    // The USB names; none: the udev hardware database of this system.
    std::shared_ptr<const NombresUsb> nombresUsb;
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

// One interface of a USB device's active configuration.
struct InterfazUsb
{
    std::uint8_t numero = 0;
    std::uint8_t clase = 0, subclase = 0, protocolo = 0;
};

// One USB device (hubs and root hubs are not listed), from its sysfs entry.
struct DispositivoUsb
{
    // The entry's name under bus/usb/devices, e.g. "1-1.2".
    std::string entrada;
    std::uint16_t vendor = 0, product = 0;
    // bcdDevice: the device's release number.
    std::uint16_t revision = 0;
    std::uint8_t clase = 0, subclase = 0, protocolo = 0;
    // Sorted by number.
    std::vector<InterfazUsb> interfaces;

    // Whether Windows would list it as a composite device, one device per interface:
    // class 00 or EF/02/01 (interface association), and more than one interface.
    bool compuesto() const noexcept;
};

// What one reading found. Every entry that could not be read or made sense of is left out
// and has one message, in Spanish, in `errores`.
struct LecturaDispositivos
{
    std::vector<DispositivoPci> pci;
    std::vector<FuncionCodec> funciones;
    std::vector<DispositivoUsb> usb;
    std::vector<std::string> errores;
};

// Reads <raizSys>/bus/pci/devices/*, <raizAsound>/card*/codec#* and
// <raizSys>/bus/usb/devices/*. A root that does not exist lists nothing and is no error.
// Never throws for what it reads.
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

// The names of USB vendors and products. Tests put one of their own in
// OrigenesDispositivos.
class NombresUsb
{
public:
    virtual ~NombresUsb() = default;
    // The vendor's and the product's names, each empty when not known.
    struct Nombres
    {
        std::optional<std::string> fabricante, producto;
    };
    virtual Nombres nombres(std::uint16_t vendor, std::uint16_t product) const = 0;
};

// The udev hardware database's names (key usb:vVVVVpPPPP, ID_VENDOR_FROM_DATABASE and
// ID_MODEL_FROM_DATABASE). On a system without it every name is unknown.
std::shared_ptr<const NombresUsb> nombresUsbDelSistema();

// Why `contenido` cannot be given to libpci as a name list ("línea N: ..."), empty when it
// can. Stricter than libpci where that is simpler, never looser.
std::string comprobarListaNombres(const std::string &contenido);

} // namespace plataforma
