// SPDX-License-Identifier: MIT
#pragma once

#include "util/idsDispositivo.h"

#include "plataforma/dispositivos.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace util {

// One device of this computer as the user is shown it.
struct Dispositivo
{
    // As Windows' Device Manager gives it, e.g. PCI\VEN_8086&DEV_1234&SUBSYS_00000000&REV_01:
    // the first of `ids.hardware`.
    std::string idHardware;
    // Its hardware and compatible IDs, as the bus would report them to Windows.
    IdsDispositivo ids;
    // Names from the PCI name list; an unknown one is its ID in upper-case hex.
    std::string clase;
    std::string fabricante;
    std::string dispositivo;
    // "clase: fabricante dispositivo" for PCI; the codec's own name for an audio function;
    // "fabricante producto" for USB, with " (interfaz nn)" for an interface.
    std::string descripcion;
    // A USB device or interface: the window's three boxes cannot take its ID.
    bool usb = false;
};

// What was found, PCI and HD Audio sorted by hardware ID, then USB sorted by hardware ID,
// and a message for everything passed over.
struct ListaDispositivos
{
    std::vector<Dispositivo> dispositivos;
    std::vector<std::string> errores;
};

// The hardware IDs of a PCI function and of a codec's function group.
std::string idHardwarePci(const plataforma::DispositivoPci &d);
std::string idHardwareAudio(const plataforma::FuncionCodec &f);

// The rows of a USB device: one, or for a composite device the parent and then one per
// interface; names from `nombres` (hex IDs when it has none).
std::vector<Dispositivo> filasUsb(
    const plataforma::DispositivoUsb &d, const plataforma::NombresUsb &nombres);

// Reads the devices from `origenes` and names them. Never throws for what it reads.
ListaDispositivos dispositivosDelEquipo(const plataforma::OrigenesDispositivos &origenes);

// The command line's device list: the messages on `errores`, then one line per device on
// `salida` (hardware ID, a tab, the description). Returns the exit status: 0 when at least
// one device was listed, 1 when none, 2 when a message was printed.
int listarDispositivos(
    std::ostream &salida, std::ostream &errores, const plataforma::OrigenesDispositivos &origenes);

} // namespace util
