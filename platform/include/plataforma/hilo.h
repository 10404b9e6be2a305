// SPDX-License-Identifier: MIT
#pragma once

namespace plataforma {

// Lowers the calling thread's scheduling priority a little below the program's other
// threads, so that the window's thread gets a processor first when all are busy. Never
// fails in a way the caller sees: without the right, nothing changes.
void cederPrioridad() noexcept;

// The calling thread's id within the process, for enEjecucion.
int idHilo() noexcept;

// Whether thread `id` of this process is on a processor or ready for one, rather than
// asleep in the kernel (waiting for a read of a device or a share, for a lock, for a
// timer). A thread that has ended, or whose state cannot be read, counts as asleep.
bool enEjecucion(int id) noexcept;

// Gives the memory freed in every thread's heap back to the system. Memory freed by one
// thread in another's heap is otherwise kept for that thread alone, and counts in the
// process's size. Costs a walk of the heaps: for after a large free, not after each one.
void devolverMemoriaLibre() noexcept;

} // namespace plataforma
