// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace plataforma {

// The program's standard output and standard error.
enum class Flujo { salida, error };

// True when the stream is a terminal.
bool esTerminal(Flujo flujo) noexcept;

// What standard output is, seen from standard error.
enum class DestinoSalida {
    mismaTerminal, // the terminal standard error is too: a line written to one lands on
                   // the line the other is showing
    otraTerminal,
    archivo, // a regular file
    dispositivo, // a character device that is no terminal, such as /dev/null
    otro, // a pipe, a socket, anything else, or what cannot be looked at
};

// Where standard output goes, told from fstat of both streams (a terminal is the same one
// when its device and inode are).
DestinoSalida destinoSalida() noexcept;

// Columns of the terminal behind the stream; 80 when it does not say.
int anchoTerminal(Flujo flujo) noexcept;

// Bytes as a text control shows them, back in UTF-8: each byte that is not part of valid
// UTF-8 becomes U+FFFD, the rest is left as it is (a U+FEFF at the start too).
std::string comoLoMuestraUnControl(std::string_view texto);

// Catches the interrupt key (SIGINT) while it lives: the first one only raises a flag that
// the program reads at its own pace; a second one ends the program as the default does.
// Puts back the previous handling when it goes. One at a time.
class CapturaInterrupcion
{
public:
    CapturaInterrupcion();
    ~CapturaInterrupcion();
    CapturaInterrupcion(const CapturaInterrupcion &) = delete;
    CapturaInterrupcion &operator=(const CapturaInterrupcion &) = delete;

    // True once the interrupt key has been pressed.
    bool pedida() const noexcept;
};

} // namespace plataforma
