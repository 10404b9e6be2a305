// SPDX-License-Identifier: MIT
#pragma once

// The device readers, one per bus, each into `lectura`: an entry that cannot be read or
// made sense of is one message in `lectura.errores`, and a root that does not exist lists
// nothing. Private to the platform library.

#include "plataforma/dispositivos.h"

#include <string>

namespace plataforma {

// <raizSys>/bus/pci/devices/*, into `lectura.pci`.
void leerPci(const std::string &raizSys, LecturaDispositivos &lectura);

// <raiz>/card*/codec#* (raiz: /proc/asound), into `lectura.funciones`.
void leerAsound(const std::string &raiz, LecturaDispositivos &lectura);

// <raizSys>/bus/usb/devices: each device with its interfaces, hubs and root hubs left out,
// into `lectura.usb`.
void leerUsb(const std::string &raizSys, LecturaDispositivos &lectura);

} // namespace plataforma
