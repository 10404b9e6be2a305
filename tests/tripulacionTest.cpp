// SPDX-License-Identifier: MIT
// The crew of workers on its own: its end wakes workers that wait for work and joins them;
// a worker asleep in the kernel is left to end on its own, with what it uses kept alive;
// the gate holds workers while it is closed.

#include "tripulacion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

using util::detalle::Paso;
using util::detalle::Tripulacion;

// Every worker waits for work that never comes: the end of the crew alone wakes them, and
// each body returns before terminar() does.
TEST(Tripulacion, TerminarDespiertaALosQueEsperanYLosUne)
{
    struct Comun
    {
        std::mutex m;
        std::condition_variable_any cambio;
        unsigned esperando = 0;
        std::atomic<unsigned> terminados {0};
    };
    auto comun = std::make_shared<Comun>();
    constexpr unsigned cuantos = 8;
    {
        Tripulacion tripulacion(cuantos, [comun](std::stop_token parar, const Paso &) {
            std::unique_lock l(comun->m);
            ++comun->esperando;
            comun->cambio.notify_all();
            const bool hay = comun->cambio.wait(l, parar, [] { return false; });
            EXPECT_FALSE(hay);
            comun->terminados.fetch_add(1);
        });
        EXPECT_EQ(tripulacion.cuantos(), cuantos);
        std::unique_lock l(comun->m);
        comun->cambio.wait(l, [&] { return comun->esperando == cuantos; });
        l.unlock();
        tripulacion.terminar();
        EXPECT_EQ(comun->terminados.load(), cuantos);
        // A second end changes nothing.
        tripulacion.terminar();
    }
    EXPECT_EQ(comun->terminados.load(), cuantos);
}

// One worker sleeps in a read of a pipe nobody writes: the end does not wait for it, and
// once the read returns it finishes on its own, its captures still alive.
TEST(Tripulacion, UnTrabajadorDormidoEnElNucleoSeDejaTerminarSolo)
{
    int tubo[2];
    ASSERT_EQ(pipe(tubo), 0);
    struct Comun
    {
        std::atomic<bool> leyendo {false};
        std::atomic<bool> terminado {false};
        int lectura = -1;
    };
    auto comun = std::make_shared<Comun>();
    comun->lectura = tubo[0];
    {
        Tripulacion tripulacion(1, [comun](std::stop_token, const Paso &) {
            comun->leyendo.store(true);
            char c;
            EXPECT_EQ(read(comun->lectura, &c, 1), 1);
            comun->terminado.store(true);
        });
        while (!comun->leyendo.load())
            std::this_thread::yield();
        tripulacion.terminar();
        EXPECT_FALSE(comun->terminado.load());
    }
    // Only the test holds the state besides the worker left behind.
    EXPECT_EQ(comun.use_count(), 2);
    ASSERT_EQ(write(tubo[1], "x", 1), 1);
    while (!comun->terminado.load())
        std::this_thread::yield();
    close(tubo[0]);
    close(tubo[1]);
}

// A worker stuck in work given up is relieved: another starts in its place and takes the
// work that is left, the end of the crew does not wait for the stuck one at all, and once
// its work returns it ends on its own, its token raised.
TEST(Tripulacion, UnTrabajadorRelevadoSeDejaYOtroOcupaSuPuesto)
{
    struct Comun
    {
        std::mutex m;
        std::condition_variable_any cambio;
        int trabajos = 0; // handed out so far; the first one sticks
        std::thread::id atascado;
        bool soltar = false;
        bool terminadoAtascado = false;
        bool paradoAtascado = false;
        int hechos = 0;
    };
    auto comun = std::make_shared<Comun>();
    {
        Tripulacion tripulacion(1, [comun](std::stop_token parar, const Paso &) {
            std::unique_lock l(comun->m);
            while (!parar.stop_requested() && comun->trabajos < 3) {
                if (comun->trabajos++ == 0) {
                    comun->atascado = std::this_thread::get_id();
                    comun->cambio.notify_all();
                    // Not woken by the token: stuck as in a read that does not return.
                    comun->cambio.wait(l, [&] { return comun->soltar; });
                    comun->paradoAtascado = parar.stop_requested();
                    comun->terminadoAtascado = true;
                    comun->cambio.notify_all();
                    return;
                }
                ++comun->hechos;
                comun->cambio.notify_all();
            }
            comun->cambio.wait(l, parar, [] { return false; });
        });
        std::thread::id atascado;
        {
            std::unique_lock l(comun->m);
            comun->cambio.wait(l, [&] { return comun->atascado != std::thread::id(); });
            atascado = comun->atascado;
        }
        EXPECT_FALSE(tripulacion.relevar(std::this_thread::get_id()));
        EXPECT_TRUE(tripulacion.relevar(atascado));
        EXPECT_FALSE(tripulacion.relevar(atascado));
        EXPECT_EQ(tripulacion.cuantos(), 2u);
        {
            std::unique_lock l(comun->m);
            EXPECT_TRUE(comun->cambio.wait_for(l, std::chrono::seconds(10), [&] {
                return comun->hechos == 2;
            })) << "the worker in its place took the rest";
        }
        tripulacion.terminar();
        EXPECT_FALSE(tripulacion.relevar(atascado));
        const std::lock_guard l(comun->m);
        EXPECT_FALSE(comun->terminadoAtascado);
    }
    std::unique_lock l(comun->m);
    comun->soltar = true;
    comun->cambio.notify_all();
    comun->cambio.wait(l, [&] { return comun->terminadoAtascado; });
    EXPECT_TRUE(comun->paradoAtascado);
}

// The work given up may return just before the worker is relieved, and its worker leave
// on its own: one is put in its place all the same, and the crew is not left one short.
TEST(Tripulacion, RelevarAUnoQueYaSalioPoneOtroEnSuPuesto)
{
    struct Comun
    {
        std::mutex m;
        std::condition_variable_any cambio;
        std::thread::id primero;
        bool salio = false;
        int despues = 0;
    };
    auto comun = std::make_shared<Comun>();
    Tripulacion tripulacion(1, [comun](std::stop_token parar, const Paso &) {
        std::unique_lock l(comun->m);
        if (comun->primero == std::thread::id()) {
            comun->primero = std::this_thread::get_id();
            comun->salio = true;
            comun->cambio.notify_all();
            return;
        }
        ++comun->despues;
        comun->cambio.notify_all();
        comun->cambio.wait(l, parar, [] { return false; });
    });
    std::thread::id primero;
    {
        std::unique_lock l(comun->m);
        comun->cambio.wait(l, [&] { return comun->salio; });
        primero = comun->primero;
    }
    EXPECT_TRUE(tripulacion.relevar(primero));
    std::unique_lock l(comun->m);
    EXPECT_TRUE(
        comun->cambio.wait_for(l, std::chrono::seconds(10), [&] { return comun->despues == 1; }));
    l.unlock();
    tripulacion.terminar();
}

// A closed gate holds a worker that comes to it until it is opened; the end of the crew
// opens it too.
TEST(Tripulacion, ElPasoCerradoRetieneHastaQueSeAbre)
{
    for (const bool abrirAntes : {true, false}) {
        SCOPED_TRACE(abrirAntes ? "abierto" : "terminado");
        std::atomic<bool> cerrado {false};
        std::atomic<bool> llego {false};
        std::atomic<bool> paso {false};
        Tripulacion tripulacion(1, [&](std::stop_token, const Paso &p) {
            while (!cerrado.load())
                std::this_thread::yield();
            llego.store(true);
            p.esperar();
            paso.store(true);
        });
        tripulacion.paso().cerrar();
        cerrado.store(true);
        while (!llego.load())
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(paso.load());
        if (abrirAntes) {
            tripulacion.paso().abrir();
            while (!paso.load())
                std::this_thread::yield();
        }
        tripulacion.terminar();
        EXPECT_TRUE(paso.load());
    }
}

} // namespace
