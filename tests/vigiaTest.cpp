// SPDX-License-Identifier: MIT
// The watch over readings on its own: a reading whose count stops moving is given up once,
// after the limit; time spent waiting for room is not counted; one its reader ends first is
// never given up.

#include "vigia.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using util::detalle::Vigia;
using util::detalle::Vigilada;
using Reloj = std::chrono::steady_clock;

constexpr auto limite = 500ms;

// When each watched reading was given up, as the watcher said.
struct Abandonos
{
    std::mutex m;
    std::condition_variable cambio;
    std::optional<Reloj::time_point> cuando;
    int veces = 0;

    std::function<void()> anotar()
    {
        return [this] {
            const std::lock_guard l(m);
            cuando = Reloj::now();
            ++veces;
            cambio.notify_all();
        };
    }
    bool esperar(Reloj::duration hasta)
    {
        std::unique_lock l(m);
        return cambio.wait_for(l, hasta, [this] { return cuando.has_value(); });
    }
};

} // namespace

// Three readings at once: one bumped every 50 ms for five limits, one that waits for room
// for as long and then stops, one that never moves. Only the still ones are given up, each
// once, and no sooner than the limit after they last moved.
TEST(Vigia, DejaSoloLoQueNoAvanza)
{
    Vigia vigia(limite);
    const auto viva = std::make_shared<Vigilada>();
    const auto enEspera = std::make_shared<Vigilada>();
    const auto quieta = std::make_shared<Vigilada>();
    Abandonos aViva, aEspera, aQuieta;
    const auto inicio = Reloj::now();
    vigia.vigilar(viva, aViva.anotar());
    vigia.vigilar(quieta, aQuieta.anotar());
    vigia.vigilar(enEspera, aEspera.anotar());
    std::optional<Reloj::time_point> finEspera;
    {
        const Vigilada::Espera espera(enEspera.get());
        while (Reloj::now() - inicio < 5 * limite) {
            viva->avance.fetch_add(1);
            std::this_thread::sleep_for(50ms);
        }
    }
    finEspera = Reloj::now();
    // Its last bump less than 50 ms ago: ended before it could be given up.
    EXPECT_TRUE(viva->terminar());
    ASSERT_TRUE(aQuieta.esperar(10s));
    EXPECT_GE(*aQuieta.cuando - inicio, limite);
    EXPECT_TRUE(quieta->abandonada());
    ASSERT_TRUE(aEspera.esperar(10s));
    EXPECT_GE(*aEspera.cuando - *finEspera, limite);
    EXPECT_TRUE(enEspera->abandonada());
    EXPECT_FALSE(enEspera->terminar()) << "given up before its reader ended";

    EXPECT_FALSE(viva->abandonada());
    vigia.terminar();
    const std::lock_guard l(aViva.m);
    EXPECT_EQ(aViva.veces, 0);
    const std::lock_guard lq(aQuieta.m);
    EXPECT_EQ(aQuieta.veces, 1);
}

// A reading its reader ended is never given up, though its count never moved; nor is one
// still watched when the watch ends.
TEST(Vigia, LoTerminadoNoSeDeja)
{
    Abandonos terminada, pendiente;
    {
        Vigia vigia(limite);
        const auto v = std::make_shared<Vigilada>();
        vigia.vigilar(v, terminada.anotar());
        EXPECT_TRUE(v->terminar());
        EXPECT_FALSE(terminada.esperar(3 * limite));
        vigia.vigilar(std::make_shared<Vigilada>(), pendiente.anotar());
        vigia.terminar();
        vigia.vigilar(std::make_shared<Vigilada>(), pendiente.anotar());
    }
    EXPECT_FALSE(pendiente.esperar(2 * limite));
}
