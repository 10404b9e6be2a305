// SPDX-License-Identifier: MIT
#include "plataforma/bomba.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    // ctest's discovery runs this binary without the test environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication aplicacion(argc, argv);
    // Every pump hands control over, so a queued click lands at the engine's very next pump.
    plataforma::BombaEventos::fijarAjustesPorDefecto({std::chrono::nanoseconds(0)});
    return RUN_ALL_TESTS();
}
