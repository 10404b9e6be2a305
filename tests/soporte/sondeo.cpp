// SPDX-License-Identifier: MIT
#include "soporte/sondeo.h"

namespace prueba {

// Starts a zero-interval timer whose handler counts the run before calling `alBombear`, and stops
// at the first false.
Sondeo::Sondeo(std::function<bool()> alBombear)
    : alBombear_(std::move(alBombear))
{
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        ++veces_;
        if (!alBombear_())
            timer_.stop();
    });
    timer_.start();
}

} // namespace prueba
