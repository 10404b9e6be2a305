// SPDX-License-Identifier: MIT
#include "nombreOrden.h"

#include "soporte/programa.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    // ctest's discovery runs this binary without the test environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    // Testing quelvar-cli, the command line run in this process names itself as it does.
    if (prueba::pruebaCli())
        fijarNombreOrden("quelvar-cli");
    QApplication aplicacion(argc, argv);
    return RUN_ALL_TESTS();
}
