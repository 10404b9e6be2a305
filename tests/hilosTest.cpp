// SPDX-License-Identifier: MIT
#include "util/hilos.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(Hilos, QuelvarHilosPideUnNumeroDeUnoASesentaYCuatro)
{
    struct Caso
    {
        const char *texto;
        std::optional<unsigned> pedidos;
    };
    const Caso casos[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"0", std::nullopt},
        {"000", std::nullopt},
        {"abc", std::nullopt},
        {"4x", std::nullopt},
        {"-3", std::nullopt},
        {" 4", std::nullopt},
        {"1", 1u},
        {"8", 8u},
        {"064", 64u},
        {"65", 64u},
        {"99999999999999999999999", 64u},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.texto ? caso.texto : "(sin definir)");
        EXPECT_EQ(util::hilosPedidos(caso.texto), caso.pedidos);
    }
}

TEST(Hilos, PorDefectoLosDeLaMaquinaConTope)
{
    const unsigned n = util::hilosPorDefecto();
    EXPECT_GE(n, 1u);
    EXPECT_LE(n, util::hilosPorDefectoMax);
}

} // namespace
