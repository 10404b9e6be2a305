// SPDX-License-Identifier: MIT
#pragma once

namespace plataforma {

// Lowers the calling thread's scheduling priority a little below the program's other
// threads, so that the window's thread gets a processor first when all are busy. Never
// fails in a way the caller sees: without the right, nothing changes.
void cederPrioridad() noexcept;

} // namespace plataforma
