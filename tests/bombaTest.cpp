// SPDX-License-Identifier: MIT
#include "plataforma/bomba.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A pump that counts its hand-overs without running the toolkit.
class BombaContada : public plataforma::BombaEventos
{
public:
    explicit BombaContada(std::chrono::nanoseconds intervalo)
        : BombaEventos(Ajustes {intervalo})
    { }

    int llamadasEntregar = 0;

protected:
    void entregar() override { ++llamadasEntregar; }
};

// Spins, making no pump call, until `tiempo` has passed: one long step of a search.
void pasoLargo(std::chrono::nanoseconds tiempo)
{
    const auto hasta = std::chrono::steady_clock::now() + tiempo;
    while (std::chrono::steady_clock::now() < hasta) { }
}

} // namespace

TEST(Bomba, VariasLlamadasJuntasEntreganComoUnaAUna)
{
    // After every group of calls, the pump called once for each and the pump called for the
    // group together have handed over as many times: at the same calls, whatever the groups.
    // When every call hands over, that is once per call; with an interval that does not
    // pass during the case, only the first call does.
    struct Caso
    {
        const char *nombre;
        std::chrono::nanoseconds intervalo;
        std::vector<std::size_t> grupos;
    };
    const Caso casos[] = {
        {"CadaLlamada", 0ns, {0, 1, 2, 5, 0, 1}},
        {"GruposGrandesCadaLlamada", 0ns, {5000, 1, 1023, 1024, 1025, 70000, 3}},
        {"SinGrupos", 0ns, {0, 0, 0}},
        {"IntervaloLargo", std::chrono::hours(1), {7, 1, 8, 9, 15, 16, 17, 0}},
        {"IntervaloLargoGruposGrandes", std::chrono::hours(1), {5000, 1, 70000, 3}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        BombaContada unaAUna(caso.intervalo);
        BombaContada juntas(caso.intervalo);
        std::size_t llamadas = 0;
        for (const std::size_t grupo : caso.grupos) {
            for (std::size_t k = 0; k < grupo; ++k)
                unaAUna.DoEvents();
            juntas.DoEventsVeces(grupo);
            llamadas += grupo;
            SCOPED_TRACE(std::to_string(llamadas) + " llamadas");
            ASSERT_EQ(juntas.entregas(), unaAUna.entregas());
        }
        if (caso.intervalo == 0ns) {
            EXPECT_EQ(juntas.entregas(), static_cast<long>(llamadas));
        } else {
            EXPECT_EQ(juntas.entregas(), llamadas > 0 ? 1 : 0);
        }
        unaAUna.DoEvents();
        juntas.DoEvents();
        EXPECT_EQ(juntas.entregas(), unaAUna.entregas());
    }
}

TEST(Bomba, TrasUnaLlamadaLargaLaSiguienteEntrega)
{
    // The interval counts from the last hand-over, whatever happened in between: after one
    // step longer than it, the very next call hands over; the calls right after do not.
    constexpr auto intervalo = 100ms;
    BombaContada bomba(intervalo);
    bomba.DoEvents();
    ASSERT_EQ(bomba.entregas(), 1);
    for (int i = 0; i < 1000; ++i)
        bomba.DoEvents();
    EXPECT_EQ(bomba.entregas(), 1);

    for (long esperadas = 2; esperadas <= 3; ++esperadas) {
        pasoLargo(3 * intervalo);
        bomba.DoEvents();
        EXPECT_EQ(bomba.entregas(), esperadas);
        bomba.DoEventsVeces(100000);
        EXPECT_EQ(bomba.entregas(), esperadas);
    }
    pasoLargo(3 * intervalo);
    bomba.DoEventsVeces(5);
    EXPECT_EQ(bomba.entregas(), 4);
}

// A pump that gives its own hand-over (the command line's, which looks for Ctrl-C) gives
// it while the search waits for a worker too.
TEST(Bomba, LaEntregaEnEsperaEsLaDeLaBomba)
{
    BombaContada bomba(1h);
    bomba.DoEventsEnEspera();
    bomba.DoEventsEnEspera();
    EXPECT_EQ(bomba.llamadasEntregar, 2);
}
