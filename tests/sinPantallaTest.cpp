// SPDX-License-Identifier: MIT
// The real program started without arguments where no window can open: one Spanish line on
// standard error and status 2, never Qt's abort and its advice.

#include "arranque.h"

#include "soporte/programa.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

TEST(SinPantalla, UnaLineaYEstadoDos)
{
    // No X server listens on :97 (its socket would be there).
    struct stat datos;
    ASSERT_NE(stat("/tmp/.X11-unix/X97", &datos), 0);
    struct Caso
    {
        const char *nombre;
        std::vector<std::string> pantalla;
    };
    const Caso casos[] = {
        {"ninguna variable", {}},
        {"un DISPLAY sin servidor", {"DISPLAY=:97"}},
        {"una plataforma que no existe", {"QT_QPA_PLATFORM=ninguna"}},
        {"una plataforma que no existe y un DISPLAY sin servidor",
            {"QT_QPA_PLATFORM=ninguna", "DISPLAY=:97"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto res = prueba::correrQuelvarConPantalla({}, c.pantalla);
        EXPECT_EQ(res.estado, 2);
        EXPECT_EQ(res.salida, "");
        EXPECT_EQ(res.error, std::string(mensajeSinPantalla) + "\n");
    }
    // The command line's own tests run the program this way (a platform that is not
    // there): without arguments it is the window that cannot start.
    const auto res = prueba::correrQuelvar({});
    EXPECT_EQ(res.estado, 2);
    EXPECT_EQ(res.error, std::string(mensajeSinPantalla) + "\n");

    EXPECT_EQ(std::string(mensajeSinPantalla),
        "quelvar: no se encontró una pantalla; sin argumentos quelvar abre la ventana (use "
        "«quelvar --help» para la línea de órdenes)");
}

} // namespace
