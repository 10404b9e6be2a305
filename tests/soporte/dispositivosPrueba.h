// SPDX-License-Identifier: MIT
#pragma once

#include "plataforma/dispositivos.h"

#include "soporte/arbol.h"

#include <map>
#include <string>
#include <utility>

namespace prueba {

// A small PCI name list in pci.ids form.
extern const char *const listaNombresDePrueba;

// A PCI entry as sysfs has it: a folder of the device tree, and its link in bus/pci/devices.
// An attribute given as nullptr is not written.
void dispositivoPci(Arbol &arbol, const std::string &direccion, const char *vendor,
    const char *device, const char *subsystemVendor, const char *subsystemDevice, const char *clase,
    const char *revision);

// A USB device as sysfs has it (attributes written as the kernel does, "046d"), and its
// link in bus/usb/devices named `entrada`.
void dispositivoUsb(Arbol &arbol, const std::string &entrada, const char *vendor,
    const char *product, const char *bcdDevice, const char *clase, const char *subclase,
    const char *protocolo);
// One interface of it: `entrada` is "<device>:<configuration>.<number>".
void interfazUsb(Arbol &arbol, const std::string &entrada, const char *numero, const char *clase,
    const char *subclase, const char *protocolo);

// USB names from a table of the test's own, keyed by vendor and product (product 0 for the
// vendor's own name).
class NombresUsbPrueba final : public plataforma::NombresUsb
{
public:
    explicit NombresUsbPrueba(std::map<std::pair<std::uint16_t, std::uint16_t>, std::string> t)
        : tabla_(std::move(t))
    { }
    Nombres nombres(std::uint16_t vendor, std::uint16_t product) const override;

private:
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::string> tabla_;
};

// A computer of several PCI devices (with and without subsystem IDs, one missing from the
// name list, one without a revision, a malformed entry, one that is not a folder) and three
// sound cards' codec files (audio, HDMI, a modem, one malformed), under `arbol`.
plataforma::OrigenesDispositivos equipoDePrueba(Arbol &arbol);

// A computer of PCI, HD Audio and USB devices (sys/ and proc/ under `arbol`) and a
// collection under col/ with a line for most of them: a device through one of its hardware
// IDs, one through compatible IDs only, one whose lines are for another architecture, one
// only mentioned, a composite USB device and its interfaces. The names come from the
// system's lists.
plataforma::OrigenesDispositivos equipoConColeccion(Arbol &arbol);

// What the command line lists for equipoDePrueba, in order.
extern const char *const lineasEquipoDePrueba;

} // namespace prueba
