// SPDX-License-Identifier: MIT
#pragma once

namespace plataforma {

constexpr int vbDefault = 0;
constexpr int vbHourglass = 11;

// Sets the application-wide mouse pointer: vbHourglass (busy) or vbDefault.
void fijarPunteroRaton(int puntero);

// The application-wide mouse pointer now: vbHourglass or vbDefault.
int punteroRaton();

} // namespace plataforma
