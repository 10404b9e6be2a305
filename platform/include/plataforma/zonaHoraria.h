// SPDX-License-Identifier: MIT
#pragma once

namespace plataforma {

// Names the time zone the process already has, so that the C library reads it once rather
// than at every conversion. Called once at start-up, before any thread: it changes the
// environment.
void fijarZonaHoraria() noexcept;

} // namespace plataforma
