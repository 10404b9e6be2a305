// SPDX-License-Identifier: MIT
#pragma once

#include <QTimer>

#include <functional>

namespace prueba {

// Runs `alBombear` at every pass of the event loop, the engine's pumps included, until it
// answers false or the object goes. A zero-interval timer: it lands at the very next pump.
class Sondeo
{
public:
    explicit Sondeo(std::function<bool()> alBombear);

    // How many times `alBombear` ran.
    long veces() const noexcept { return veces_; }

private:
    QTimer timer_;
    std::function<bool()> alBombear_;
    long veces_ = 0;
};

} // namespace prueba
