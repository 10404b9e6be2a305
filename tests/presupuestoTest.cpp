// SPDX-License-Identifier: MIT
#include "presupuesto.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using util::detalle::Presupuesto;
using namespace std::chrono_literals;

namespace {

// Waits, a little at a time, until `cond` holds; false after 10 s.
template <typename F> bool hastaQue(F cond)
{
    const auto limite = std::chrono::steady_clock::now() + 10s;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > limite)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

} // namespace

// Many readers at once: what is held never goes past the budget, but for one request
// larger than the whole budget, which is then held alone; every request is served and
// everything is given back.
TEST(Presupuesto, NuncaPasaDelTotal)
{
    Presupuesto p(100);
    std::atomic<std::uint64_t> enUso {0};
    std::atomic<bool> excedido {false};
    std::atomic<int> servidas {0};
    {
        std::vector<std::jthread> lectores;
        for (unsigned i = 0; i < 8; ++i) {
            lectores.emplace_back([&, i] {
                std::mt19937 azar(i);
                const std::uint64_t tamanos[] = {1, 10, 30, 60, 100, 150};
                for (int k = 0; k < 200; ++k) {
                    const std::uint64_t bytes = tamanos[azar() % std::size(tamanos)];
                    auto r = p.reservar(bytes, {});
                    ASSERT_TRUE(r);
                    const std::uint64_t ahora = enUso += bytes;
                    if (ahora > 100 && ahora != bytes)
                        excedido = true;
                    std::this_thread::yield();
                    enUso -= bytes;
                    ++servidas;
                }
            });
        }
    }
    EXPECT_FALSE(excedido);
    EXPECT_EQ(servidas, 8 * 200);
    EXPECT_EQ(p.ocupado(), 0u);
}

// Requests are served in the order they came: a small one that would fit waits behind a
// large one that does not yet, and a request larger than the budget waits until nothing
// is held, then goes alone. The sizes are such that only one of the two waiting requests
// fits at a time, so the order they are served in shows from outside.
TEST(Presupuesto, EnOrdenDeLlegada)
{
    Presupuesto p(100);
    std::mutex m;
    std::vector<int> orden;
    std::optional<Presupuesto::Reserva> primera = p.reservar(59, {});
    ASSERT_TRUE(primera);

    std::optional<Presupuesto::Reserva> grande, pequena;
    std::jthread a([&] {
        grande = p.reservar(60, {}); // does not fit beside 59
        const std::lock_guard l(m);
        orden.push_back(60);
    });
    ASSERT_TRUE(hastaQue([&] { return p.enFila() == 1; })); // `a` waits in the line
    std::jthread b([&] {
        pequena = p.reservar(41, {}); // fits beside 59, not beside 60
        const std::lock_guard l(m);
        orden.push_back(41);
    });
    // Once `b` is in the line it has looked for room once and found its turn not come.
    ASSERT_TRUE(hastaQue([&] { return p.enFila() == 2; }));
    std::this_thread::sleep_for(50ms);
    {
        const std::lock_guard l(m);
        EXPECT_TRUE(orden.empty()) << "41 fits beside 59 but came after a request that waits";
    }
    primera.reset();
    a.join(); // served first; 41 cannot go beside it
    EXPECT_EQ(p.ocupado(), 60u);
    EXPECT_EQ(p.enFila(), 1u);
    grande.reset();
    b.join();
    EXPECT_EQ(orden, (std::vector<int> {60, 41}));
    EXPECT_EQ(p.ocupado(), 41u);
    pequena.reset();

    std::optional<Presupuesto::Reserva> diez = p.reservar(10, {});
    std::atomic<bool> enorme {false};
    std::jthread c([&] {
        auto r = p.reservar(150, {});
        enorme = true;
        EXPECT_EQ(p.ocupado(), 150u);
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(enorme);
    diez.reset();
    c.join();
    EXPECT_TRUE(enorme);
    EXPECT_EQ(p.ocupado(), 0u);
}

// A stop ends a wait for room at once and takes the request out of the line: the one
// behind it is served as soon as there is room.
TEST(Presupuesto, ParadaMientrasEspera)
{
    Presupuesto p(100);
    std::optional<Presupuesto::Reserva> todo = p.reservar(100, {});
    std::stop_source parada;
    std::atomic<bool> sinReserva {false};
    std::jthread a([&] { sinReserva = !p.reservar(50, parada.get_token()); });
    ASSERT_TRUE(hastaQue([&] { return p.enFila() == 1; }));
    std::atomic<bool> servida {false};
    std::jthread b([&] {
        auto r = p.reservar(100, {});
        servida = r.has_value();
    });
    ASSERT_TRUE(hastaQue([&] { return p.enFila() == 2; }));
    parada.request_stop();
    a.join();
    EXPECT_TRUE(sinReserva);
    EXPECT_EQ(p.enFila(), 1u);
    EXPECT_FALSE(servida);
    todo.reset();
    b.join();
    EXPECT_TRUE(servida);

    std::stop_source yaParada;
    yaParada.request_stop();
    todo = p.reservar(100, {});
    EXPECT_FALSE(p.reservar(1, yaParada.get_token()));
}

// A reader given up while it holds room: settling its account gives back at once all it
// holds, its own and its nested packs' charges alike, and the reader waiting behind it is
// served; what the given-up reader lets go of later gives back nothing more, and it is
// charged nothing after. A request of a settled account waiting for room leaves the line.
TEST(Presupuesto, SaldarUnaCuentaDevuelveTodoUnaVez)
{
    Presupuesto p(100);
    util::detalle::Cuenta cuenta;
    std::optional<Presupuesto::Reserva> propia = p.reservar(60, {}, &cuenta);
    ASSERT_TRUE(propia);
    std::optional<Presupuesto::Reserva> ajena, siguiente;
    {
        const Presupuesto::Reserva anidada = p.cargar(30, &cuenta);
        ajena = p.reservar(10, {});
        EXPECT_EQ(p.ocupado(), 100u);

        std::jthread otro([&] { siguiente = p.reservar(80, {}); });
        ASSERT_TRUE(hastaQue([&] { return p.enFila() == 1; }));
        p.saldar(cuenta);
        otro.join();
        ASSERT_TRUE(siguiente);
        EXPECT_EQ(p.ocupado(), 90u);
    }
    propia.reset();
    EXPECT_EQ(p.ocupado(), 90u);
    {
        const Presupuesto::Reserva tarde = p.cargar(50, &cuenta);
        EXPECT_EQ(p.ocupado(), 90u);
    }
    EXPECT_FALSE(p.reservar(1, {}, &cuenta));
    p.saldar(cuenta);
    EXPECT_EQ(p.ocupado(), 90u);

    util::detalle::Cuenta esperando;
    std::atomic<bool> sinReserva {false};
    std::jthread espera([&] { sinReserva = !p.reservar(50, {}, &esperando); });
    ASSERT_TRUE(hastaQue([&] { return p.enFila() == 1; }));
    p.saldar(esperando);
    espera.join();
    EXPECT_TRUE(sinReserva);
    EXPECT_EQ(p.enFila(), 0u);
    siguiente.reset();
    ajena.reset();
    EXPECT_EQ(p.ocupado(), 0u);
}
