// SPDX-License-Identifier: MIT
#pragma once

namespace plataforma {

// Asks the allocator to hand blocks of a megabyte or more straight back to the system when
// they are freed, rather than keep them in the arena of the thread that freed them. Called
// once at start-up, before any thread; where the allocator has no such setting, nothing
// changes.
void limitarMemoriaRetenida() noexcept;

} // namespace plataforma
