// SPDX-License-Identifier: MIT
#pragma once

#include "plataforma/dispositivos.h"

#include <string>

namespace plataforma {

// Reads <raizSys>/bus/usb/devices: each device with its interfaces, hubs and root hubs left
// out, into `lectura.usb`; an entry that cannot be read or made sense of is one message.
void leerUsb(const std::string &raizSys, LecturaDispositivos &lectura);

} // namespace plataforma
