// SPDX-License-Identifier: MIT
#include "plataforma/hilo.h"

#include <sys/resource.h>
#include <unistd.h>

namespace plataforma {

void cederPrioridad() noexcept
{
    // On Linux a thread has a nice value of its own, named by its thread id. Raising it
    // needs no right.
    constexpr int cesion = 5;
    const id_t yo = static_cast<id_t>(gettid());
    const int actual = getpriority(PRIO_PROCESS, yo);
    (void)setpriority(PRIO_PROCESS, yo, actual + cesion);
}

} // namespace plataforma
