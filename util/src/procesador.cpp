// SPDX-License-Identifier: MIT
#include "util/procesador.h"

namespace util {

// Asks the processor once, at the first call, for AVX2 and POPCNT together.
bool hayAvx2() noexcept
{
#if defined(QUELVAR_AVX2)
    static const bool hay
        = __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0;
    return hay;
#else
    return false;
#endif
}

} // namespace util
