// SPDX-License-Identifier: MIT
#include "util/hilos.h"

#include "plataforma/hilo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <unistd.h>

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

TEST(Hilos, QuelvarMemoriaPaquetesPideMiBDeUnoEnAdelante)
{
    struct Caso
    {
        const char *texto;
        std::optional<std::uint64_t> mib;
    };
    const Caso casos[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"1x", std::nullopt},
        {" 300", std::nullopt},
        {"1", 1u},
        {"300", 300u},
        {"1048576", 1048576u},
        {"1048577", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.texto ? caso.texto : "(sin definir)");
        EXPECT_EQ(util::memoriaPedida(caso.texto), caso.mib);
    }
}

TEST(Hilos, PorDefectoLosDeLaMaquinaConTope)
{
    const unsigned n = util::hilosPorDefecto();
    EXPECT_GE(n, 1u);
    EXPECT_LE(n, util::hilosPorDefectoMax);
}

// The end of a search leaves behind only a worker asleep in the kernel, never one that is
// merely slow: a thread blocked in a read is told from one on a processor or waiting for one.
TEST(Hilos, UnHiloBloqueadoEnUnaLecturaSeDistingueDeUnoQueCorre)
{
    // Polled up to a generous limit: a thread takes a moment to reach its read.
    const auto llega = [](int id, bool corriendo) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (plataforma::enEjecucion(id) != corriendo) {
            if (std::chrono::steady_clock::now() > limite)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    };

    int tubo[2];
    ASSERT_EQ(pipe(tubo), 0);
    std::atomic<int> idLector {0};
    std::thread lector([&] {
        idLector = plataforma::idHilo();
        char c;
        (void)read(tubo[0], &c, 1);
    });
    std::atomic<bool> seguir {true};
    std::atomic<int> idCalculo {0};
    std::thread calculo([&] {
        idCalculo = plataforma::idHilo();
        while (seguir.load())
            ;
    });
    while (idLector == 0 || idCalculo == 0)
        std::this_thread::yield();
    EXPECT_NE(idLector.load(), plataforma::idHilo());

    EXPECT_TRUE(llega(idLector, false));
    // Always on a processor or ready for one, however busy the machine.
    EXPECT_TRUE(plataforma::enEjecucion(idCalculo));
    EXPECT_TRUE(plataforma::enEjecucion(plataforma::idHilo()));

    ASSERT_EQ(write(tubo[1], "x", 1), 1);
    lector.join();
    seguir = false;
    calculo.join();
    // Threads that have ended count as asleep.
    EXPECT_FALSE(plataforma::enEjecucion(idLector));
    EXPECT_FALSE(plataforma::enEjecucion(idCalculo));
    close(tubo[0]);
    close(tubo[1]);
}

} // namespace
