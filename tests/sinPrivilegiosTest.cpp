// SPDX-License-Identifier: MIT
#include "soporte/sinPrivilegios.h"
#include "soporte/arbol.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(SinPrivilegios, CorreComoNobodyYCuentaLoQueFalla)
{
    const auto conExcepcion = prueba::ejecutarSinPrivilegios(
        []() -> std::vector<std::string> { throw std::runtime_error("roto"); });
    EXPECT_FALSE(conExcepcion.completo);
    EXPECT_NE(conExcepcion.fallo.find("roto"), std::string::npos) << conExcepcion.fallo;

    const auto colgado = prueba::ejecutarSinPrivilegios(
        []() -> std::vector<std::string> {
            for (;;)
                pause();
        },
        1);
    EXPECT_FALSE(colgado.completo);

    const auto usuario = prueba::ejecutarSinPrivilegios([] {
        return std::vector<std::string> {std::to_string(geteuid()), std::to_string(getegid()),
            std::to_string(getgroups(0, nullptr)), std::string("a\0b", 3)};
    });
    ASSERT_TRUE(usuario.completo) << usuario.fallo;
    EXPECT_EQ(usuario.observaciones,
        (std::vector<std::string> {"65534", "65534", "0", std::string("a\0b", 3)}));
}

std::string leido(const std::string &ruta)
{
    std::ifstream f(ruta, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return f ? s.str() : "ilegible";
}

// The case runs in a program started again for it: it sees the trees this test built, as
// this process left them (not built again, nor opened again), and the test body before it
// gets what the earlier calls got here, so it reaches the case even past an assertion.
TEST(SinPrivilegios, ElCasoVeLosArbolesDelPadreYLasLlamadasDeAntes)
{
    prueba::Arbol arbol;
    prueba::Arbol otro;
    // Written by a program started again, the file would hold another number.
    const std::string propio = std::to_string(getpid());
    arbol.archivo("abierto.inf", propio);
    arbol.archivo("cerrado.inf", propio);
    otro.archivo("a/b.inf", "otro");
    prueba::abrirParaTodos(arbol.ruta());
    prueba::abrirParaTodos(otro.ruta());
    arbol.permisos("cerrado.inf", 0600);

    const auto primero
        = prueba::ejecutarSinPrivilegios([] { return std::vector<std::string> {"uno"}; });
    ASSERT_TRUE(primero.completo) << primero.fallo;
    ASSERT_EQ(primero.observaciones, std::vector<std::string> {"uno"});

    const auto segundo = prueba::ejecutarSinPrivilegios([&] {
        return std::vector<std::string> {arbol.ruta(), otro.ruta(),
            leido(arbol.ruta("abierto.inf")), leido(arbol.ruta("cerrado.inf")),
            leido(otro.ruta("a/b.inf")), std::to_string(geteuid())};
    });
    ASSERT_TRUE(segundo.completo) << segundo.fallo;
    EXPECT_EQ(segundo.observaciones,
        (std::vector<std::string> {
            arbol.ruta(), otro.ruta(), propio, "ilegible", "otro", "65534"}));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(arbol.ruta("cerrado.inf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(leido(arbol.ruta("cerrado.inf")), propio);
}

} // namespace
