#include "plataforma/bomba.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace {

// A pump that counts its hand-overs without running the toolkit.
class BombaContada : public plataforma::BombaEventos
{
public:
    explicit BombaContada(int llamadasPorLectura)
        : BombaEventos(Ajustes {llamadasPorLectura, std::chrono::nanoseconds(0)})
    { }

protected:
    void entregar() override { }
};

} // namespace

TEST(Bomba, VariasLlamadasJuntasEntreganComoUnaAUna)
{
    // After every group of calls, the pump called once for each and the pump called for the
    // group together have handed over as many times: at the same calls, whatever the groups.
    struct Caso
    {
        const char *nombre;
        int llamadasPorLectura;
        std::vector<std::size_t> grupos;
    };
    const Caso casos[] = {
        {"CadaLlamada", 1, {0, 1, 2, 5, 0, 1}},
        {"GruposPequenos", 4, {1, 1, 1, 1, 1, 3, 2, 0, 7}},
        {"AlBordeDeLaLectura", 8, {7, 1, 8, 9, 15, 16, 17, 0}},
        {"GruposMayoresQueVariasLecturas", 1024, {5000, 1, 1023, 1024, 1025, 70000, 3}},
        {"SinGrupos", 16, {0, 0, 0}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        BombaContada unaAUna(caso.llamadasPorLectura);
        BombaContada juntas(caso.llamadasPorLectura);
        std::size_t llamadas = 0;
        for (const std::size_t grupo : caso.grupos) {
            for (std::size_t k = 0; k < grupo; ++k)
                unaAUna.DoEvents();
            juntas.DoEventsVeces(grupo);
            llamadas += grupo;
            SCOPED_TRACE(std::to_string(llamadas) + " llamadas");
            ASSERT_EQ(juntas.entregas(), unaAUna.entregas());
        }
        // Every call looks at the clock when it is asked to look each time.
        if (caso.llamadasPorLectura == 1) {
            EXPECT_EQ(juntas.entregas(), static_cast<long>(llamadas));
        }
        // And the next single call hands over exactly when it would have.
        unaAUna.DoEvents();
        juntas.DoEvents();
        EXPECT_EQ(juntas.entregas(), unaAUna.entregas());
    }
}
