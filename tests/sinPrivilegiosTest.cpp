#include "soporte/sinPrivilegios.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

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

} // namespace
