// SPDX-License-Identifier: MIT
#pragma once

#include "plataforma/dispositivos.h"

#include "soporte/arbol.h"

#include <string>

namespace prueba {

// A small PCI name list in pci.ids form.
extern const char *const listaNombresDePrueba;

// A PCI entry as sysfs has it: a folder of the device tree, and its link in bus/pci/devices.
// An attribute given as nullptr is not written.
void dispositivoPci(Arbol &arbol, const std::string &direccion, const char *vendor,
    const char *device, const char *subsystemVendor, const char *subsystemDevice, const char *clase,
    const char *revision);

// A computer of several PCI devices (with and without subsystem IDs, one missing from the
// name list, one without a revision, a malformed entry, one that is not a folder) and three
// sound cards' codec files (audio, HDMI, a modem, one malformed), under `arbol`.
plataforma::OrigenesDispositivos equipoDePrueba(Arbol &arbol);

// What the command line lists for equipoDePrueba, in order.
extern const char *const lineasEquipoDePrueba;

} // namespace prueba
