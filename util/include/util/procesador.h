// SPDX-License-Identifier: MIT
#pragma once

// What the processor offers beyond the build's baseline, asked once.

#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QUELVAR_AVX2 1
#endif

namespace util {

// Whether this processor runs AVX2 and POPCNT code; false where the build cannot use them.
bool hayAvx2() noexcept;

} // namespace util
