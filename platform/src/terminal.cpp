// SPDX-License-Identifier: MIT
#include "plataforma/terminal.h"

#include "util/utf8.h"

#include <atomic>
#include <csignal>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plataforma {

namespace {

int descriptor(Flujo flujo) noexcept
{
    return flujo == Flujo::salida ? STDOUT_FILENO : STDERR_FILENO;
}

// A signal handler can reach nothing but a global: this flag, written by the handler and
// read by the program (a lock-free atomic is safe in both), and the handling it replaced.
std::atomic<bool> interrupcionPedida {false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void alInterrumpir(int)
{
    interrupcionPedida.store(true, std::memory_order_relaxed);
}

struct sigaction anterior;

} // namespace

bool esTerminal(Flujo flujo) noexcept
{
    return isatty(descriptor(flujo)) == 1;
}

DestinoSalida destinoSalida() noexcept
{
    struct stat salida
    {
    }, error {};
    if (fstat(STDOUT_FILENO, &salida) != 0)
        return DestinoSalida::otro;
    if (S_ISREG(salida.st_mode))
        return DestinoSalida::archivo;
    if (!S_ISCHR(salida.st_mode))
        return DestinoSalida::otro;
    if (!esTerminal(Flujo::salida))
        return DestinoSalida::dispositivo;
    const bool misma = esTerminal(Flujo::error) && fstat(STDERR_FILENO, &error) == 0
        && salida.st_rdev == error.st_rdev && salida.st_dev == error.st_dev
        && salida.st_ino == error.st_ino;
    return misma ? DestinoSalida::mismaTerminal : DestinoSalida::otraTerminal;
}

int anchoTerminal(Flujo flujo) noexcept
{
    winsize tam {};
    if (ioctl(descriptor(flujo), TIOCGWINSZ, &tam) != 0 || tam.ws_col == 0)
        return 80;
    return tam.ws_col;
}

std::string comoLoMuestraUnControl(std::string_view texto)
{
    return util::utf8Reparado(texto);
}

CapturaInterrupcion::CapturaInterrupcion()
{
    interrupcionPedida.store(false, std::memory_order_relaxed);
    struct sigaction accion
    {
    };
    accion.sa_handler = alInterrumpir;
    sigemptyset(&accion.sa_mask);
    // The next interrupt gets the default handling: a second Ctrl-C ends the program even
    // when it does not come to a stop by itself.
    accion.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &accion, &anterior);
}

CapturaInterrupcion::~CapturaInterrupcion()
{
    sigaction(SIGINT, &anterior, nullptr);
}

bool CapturaInterrupcion::pedida() const noexcept
{
    return interrupcionPedida.load(std::memory_order_relaxed);
}

} // namespace plataforma
