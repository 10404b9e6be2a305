// SPDX-License-Identifier: MIT
#include "plataforma/descriptor.h"

#include <unistd.h>

namespace plataforma {

void Descriptor::cerrar() noexcept
{
    // Not retried on EINTR: Linux has released the descriptor by then, and a second close
    // could close one another thread has just been given.
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

} // namespace plataforma
