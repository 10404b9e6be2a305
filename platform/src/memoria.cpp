// SPDX-License-Identifier: MIT
#include "plataforma/memoria.h"

// Any C library header tells whether this is glibc.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace plataforma {

void limitarMemoriaRetenida() noexcept
{
#if defined(__GLIBC__)
    // glibc raises its mmap threshold to the largest block freed (up to 32 MiB), so a whole
    // setup file's bytes and its parse, once freed, stay in each worker's arena: with 15
    // workers parsing large files at once, 60 MiB more at the peak than with one. A fixed
    // threshold keeps such blocks out of the arenas; the read buffers (64 and 256 KiB) stay
    // below it and are still reused.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

} // namespace plataforma
