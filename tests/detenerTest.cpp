// SPDX-License-Identifier: MIT
#include "soporte/arbol.h"
#include "soporte/presentador.h"
#include "soporte/sondeo.h"
#include "soporte/ventanaPrueba.h"
#include "soporte/ventanaReal.h"

#include "frmBusqueda.h"
#include "util/busqueda.h"
#include "util/estado.h"
#include "util/hilos.h"

#include "plataforma/controles_qt.h"
#include "plataforma/entrada.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

const std::string coincide = "%d% = i, PCI\\VEN_8086&DEV_1234";

// An .inf file of `lineas` lines, the last one matching.
std::string infConCoincidenciaAlFinal(int lineas)
{
    std::string texto;
    for (int i = 1; i < lineas; ++i)
        texto += "HKR,,linea" + std::to_string(i) + "\r\n";
    return texto + coincide + "\r\n";
}

std::uint64_t abiertos()
{
    return plataforma::ArchivoTexto::contadores().archivosAbiertos;
}

// What the Stop button, the timer and the Search button are like now.
struct Estado
{
    std::int16_t detener;
    bool temporizador;
    bool buscar;
    bool detenerBoton;
    bool operator==(const Estado &) const = default;
};

void PrintTo(const Estado &e, std::ostream *os)
{
    *os << "{detenerBusqueda=" << e.detener << " controlBoton=" << e.temporizador
        << " cmdBuscar=" << e.buscar << " cmdDetener=" << e.detenerBoton << "}";
}

constexpr Estado buscando {util::falso, false, false, true};
constexpr Estado deteniendo {util::verdadero, true, false, false};
constexpr Estado esperandoElTic {util::verdadero, true, true, false};
constexpr Estado enReposo {util::falso, false, true, false};

class Detener : public prueba::VentanaReal
{
protected:
    void SetUp() override { frm.show(); }

    Estado estado() const
    {
        return {util::detenerBusqueda, frm.controlBoton->isActive(), frm.cmdBuscar->isEnabled(),
            frm.cmdDetener->isEnabled()};
    }

    void parametros(const std::string &ruta) { VentanaReal::parametros(ruta, "8086", "1234"); }

    void buscar() { QTest::mouseClick(frm.cmdBuscar, Qt::LeftButton); }
    void detener() { QTest::mouseClick(frm.cmdDetener, Qt::LeftButton); }

    // Waits for the timer's next real tick; false when none came.
    bool esperarTic()
    {
        QSignalSpy tics(frm.controlBoton, &QTimer::timeout);
        return tics.wait(5000);
    }

    // A chain of `niveles` folders d1/d2/..., each with one matching file of a few lines.
    void arbolProfundo(int niveles)
    {
        std::string relativa;
        for (int i = 1; i <= niveles; ++i) {
            relativa += (i > 1 ? "/d" : "d") + std::to_string(i);
            arbol.archivo(relativa + "/m.inf", infConCoincidenciaAlFinal(20));
        }
    }

    // Clicks Stop at the first pump inside d1/.../d`nivel`, then runs `despues` at every
    // later pump while the walk still runs.
    std::unique_ptr<prueba::Sondeo> detenerEnNivel(int nivel, std::function<void()> despues = {})
    {
        std::string ruta = arbol.ruta();
        for (int i = 1; i <= nivel; ++i)
            ruta += "/d" + std::to_string(i);
        return std::make_unique<prueba::Sondeo>([this, ruta, despues, parado = false]() mutable {
            if (util::enBusqueda == util::falso)
                return !parado;
            if (!parado && frm.lblEstado->Caption() == "Buscando en " + ruta) {
                EXPECT_EQ(estado(), buscando);
                detener();
                parado = true;
            } else if (parado && despues) {
                despues();
            }
            return true;
        });
    }
};

TEST_F(Detener, ElTemporizadorEmpiezaApagadoCada500ms)
{
    EXPECT_EQ(frm.controlBoton->interval(), 500);
    EXPECT_EQ(estado(), enReposo);
}

// Stop while a large file is read: that file is finished and its match recorded; no later
// file is opened and no later folder scanned, though the pending ones are still announced.
TEST_F(Detener, MientrasSeLeeUnArchivoGrandeLoTerminaYNoAbreOtro)
{
    arbol.archivo("a/a1.inf", coincide + "\r\n");
    const auto grande = arbol.archivo("b/a_grande.inf", infConCoincidenciaAlFinal(20000));
    arbol.archivo("b/z_despues.inf", coincide + "\r\n");
    arbol.archivo("b/sub1/x.inf", coincide + "\r\n");
    arbol.archivo("b/sub2/y.inf", coincide + "\r\n");
    arbol.archivo("c/c.inf", coincide + "\r\n");
    arbol.archivo("d/d.inf", coincide + "\r\n");
    parametros(arbol.ruta());

    std::uint64_t abiertosAlDetener = 0;
    long entregasAlAnunciarB = -1;
    std::vector<std::string> anuncios;
    prueba::Sondeo sondeo([&] {
        if (util::enBusqueda == util::falso)
            return abiertosAlDetener == 0;
        if (abiertosAlDetener == 0) {
            // The first hand-over of a pump call after b is announced is one of the pump
            // calls of the lines of a_grande.inf, b's first file (the hand-overs made while
            // the window waits for a worker are not pump calls and are not counted).
            if (frm.lblEstado->Caption() != "Buscando en " + arbol.ruta("b"))
                return true;
            if (entregasAlAnunciarB < 0)
                entregasAlAnunciarB = frm.bomba().entregas();
            if (frm.bomba().entregas() == entregasAlAnunciarB)
                return true;
            EXPECT_EQ(frm.txtArchivos->Text(), arbol.ruta("a/a1.inf"));
            detener();
            abiertosAlDetener = abiertos();
        } else if (abiertosAlDetener != 0
            && (anuncios.empty() || anuncios.back() != frm.lblEstado->Caption())) {
            anuncios.push_back(frm.lblEstado->Caption());
        }
        return true;
    });

    buscar();

    ASSERT_NE(abiertosAlDetener, 0u);
    // Workers read ahead of the window; after the stop each opens at most one more file.
    EXPECT_LE(abiertos() - abiertosAlDetener, frm.configuracion().hilos);
    EXPECT_EQ(util::numCoincidencias, 2);
    EXPECT_EQ(frm.txtArchivos->Text(), arbol.ruta("a/a1.inf") + "\r\n" + grande);
    EXPECT_EQ(frm.txtResultados->Text(),
        "a1.inf: " + coincide + "\r\na_grande.inf: " + coincide + "\r\n");
    // The last folder announced is overwritten by the final caption before any pump.
    EXPECT_EQ(anuncios,
        (std::vector<std::string> {"Buscando en " + arbol.ruta("b"),
            "Buscando en " + arbol.ruta("b/sub1"), "Buscando en " + arbol.ruta("b/sub2"),
            "Buscando en " + arbol.ruta("c")}));
    EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(2));
    EXPECT_TRUE(mensajes.mensajes.empty());
    EXPECT_EQ(estado(), esperandoElTic);
}

// The same stop seen from the engine's label, which keeps every caption: after the stop
// every pending subfolder is still announced, and none is scanned.
TEST_F(Detener, ElMotorDetenidoAnunciaCadaSubcarpetaPendiente)
{
    arbol.archivo("b/a_grande.inf", infConCoincidenciaAlFinal(50));
    arbol.archivo("b/sub1/x.inf", coincide + "\r\n");
    arbol.archivo("b/sub1/hondo/x.inf", coincide + "\r\n");
    arbol.archivo("b/sub2/y.inf", coincide + "\r\n");
    arbol.archivo("c/c.inf", coincide + "\r\n");
    prueba::VentanaPrueba ventana;
    std::uint64_t abiertosAlDetener = 0;
    // Call 1 is the walk's, before b; calls 2 to 51 are a_grande.inf's lines.
    ventana.bomba.alBombear = [&] {
        if (ventana.bomba.llamadas == 2) {
            util::detenerBusqueda = util::verdadero;
            abiertosAlDetener = abiertos();
        }
    };
    auto vista = ventana.vista();

    util::buscarEnDirectorio(
        vista, "8086", "1234", "", arbol.ruta(), util::verdadero, ventana.configuracion);

    ASSERT_NE(abiertosAlDetener, 0u);
    EXPECT_LE(abiertos() - abiertosAlDetener, ventana.configuracion.hilos);
    EXPECT_EQ(ventana.bomba.llamadas, 54);
    EXPECT_EQ(util::numCoincidencias, 1);
    EXPECT_EQ(ventana.lblEstado.historial,
        (std::vector<std::string> {"Buscando en " + arbol.ruta("b"),
            "Buscando en " + arbol.ruta("b/sub1"), "Buscando en " + arbol.ruta("b/sub2"),
            "Buscando en " + arbol.ruta("c")}));
}

TEST_F(Detener, EnUnArbolProfundoMuestraLaCuentaHastaLaParadaEnTeal)
{
    arbolProfundo(12);
    parametros(arbol.ruta());
    const auto sondeo = detenerEnNivel(4);

    buscar();

    EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(4));
    EXPECT_EQ(frm.lblEstado->BackColor(), 0x808000u);
    EXPECT_EQ(
        std::count(frm.txtResultados->Text().begin(), frm.txtResultados->Text().end(), ':'), 4);
    EXPECT_EQ(estado(), esperandoElTic);
}

// Real ticks while the walk unwinds change nothing; the first tick after the search
// command has returned re-arms and stops the timer, which then stays off.
TEST_F(Detener, LosTicsDuranteElDesenlaceNoCambianNadaYElPrimeroDespuesRearma)
{
    arbolProfundo(6);
    parametros(arbol.ruta());
    std::vector<Estado> trasTic;
    const auto sondeo = detenerEnNivel(2, [&] {
        if (trasTic.size() < 2) {
            EXPECT_TRUE(esperarTic());
            trasTic.push_back(estado());
        }
    });

    buscar();

    EXPECT_EQ(trasTic, (std::vector<Estado> {deteniendo, deteniendo}));
    EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(2));
    EXPECT_EQ(estado(), esperandoElTic);

    ASSERT_TRUE(esperarTic());
    EXPECT_EQ(estado(), enReposo);
    EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(2));
}

// A search started after a stopped one, before the tick, runs to its end; the timer ticks
// on through it without effect and ends at the first tick after it.
TEST_F(Detener, UnaBusquedaNuevaAntesDelTicCorreNormalmente)
{
    arbolProfundo(5);
    parametros(arbol.ruta());
    {
        const auto sondeo = detenerEnNivel(1);
        buscar();
    }
    ASSERT_EQ(estado(), esperandoElTic);

    std::vector<Estado> trasTic;
    prueba::Sondeo sondeo([&] {
        if (util::enBusqueda == util::falso)
            return trasTic.empty();
        if (trasTic.empty()) {
            EXPECT_TRUE(esperarTic());
            trasTic.push_back(estado());
        }
        return true;
    });
    buscar();

    EXPECT_EQ(trasTic, (std::vector<Estado> {{util::falso, true, false, true}}));
    EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(5));
    EXPECT_EQ(estado(), (Estado {util::falso, true, true, false}));

    ASSERT_TRUE(esperarTic());
    EXPECT_EQ(estado(), enReposo);
}

// A search started before the tick that ends at once through a failed check leaves the
// timer on; the same first tick then ends it.
TEST_F(Detener, UnaBusquedaNuevaQueFallaAntesDelTicDejaQueElTicTermine)
{
    arbolProfundo(3);
    struct Caso
    {
        const char *nombre;
        std::string dir;
        std::string dev;
        std::string mensaje;
    };
    const std::vector<Caso> casos = {
        {"FaltaDev", arbol.ruta(), "",
            "D'ohhhh|48|ingresa ruta de directorio válida, VEN y DEV del driver a buscar"},
        {"NoExisteLaCarpeta", arbol.ruta("no-esta"), "1234",
            "D'ohhh|48|la ruta ingresada no es válida. Directorio no existe"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        parametros(arbol.ruta());
        {
            const auto sondeo = detenerEnNivel(1);
            buscar();
        }
        ASSERT_EQ(estado(), esperandoElTic);
        mensajes.mensajes.clear();

        frm.txtDir->setText(caso.dir);
        frm.txtDev->setText(caso.dev);
        buscar();

        EXPECT_EQ(prueba::resumen(mensajes.mensajes), std::vector<std::string> {caso.mensaje});
        EXPECT_EQ(estado(), (Estado {util::falso, true, true, false}));
        ASSERT_TRUE(esperarTic());
        EXPECT_EQ(estado(), enReposo);
    }
}

// Stop handled while no walk runs (here from inside the message box of a failed check,
// the only moment Stop is enabled without a walk): the first tick finds no walk and
// brings the Search button back.
TEST_F(Detener, SinBusquedaEnCursoElPrimerTicRearma)
{
    frm.txtDir->setText("");
    Estado alDetener {};
    mensajes.alPresentar = [&](const plataforma::Mensaje &) {
        ASSERT_TRUE(frm.cmdDetener->isEnabled());
        detener();
        alDetener = estado();
    };

    buscar();

    EXPECT_EQ(alDetener, deteniendo);
    EXPECT_EQ(estado(), (Estado {util::verdadero, true, false, false}));
    ASSERT_TRUE(esperarTic());
    EXPECT_EQ(estado(), enReposo);
}

// The window's pump as the program runs it: on time, every 4 ms.
class DetenerATiempo : public prueba::VentanaReal
{
protected:
    DetenerATiempo()
        : VentanaReal(plataforma::BombaEventos::Ajustes {})
    { }
};

// A click that comes while one long line is read is handled within it, or at the walk's
// next pump: no later folder is scanned, however many there are. (A pump that looked at
// the clock only every 1,024 calls let the next 1,024 folders be listed.) The line is long
// enough (1 GiB, more than a second to read) that the click always lands while it is
// still being read, however far ahead of the window a worker has got.
TEST_F(DetenerATiempo, DuranteUnaLineaLargaNingunaCarpetaPosteriorSeLista)
{
    const auto grande = arbol.disperso("a/grande.inf", std::uint64_t {1} << 30, coincide + "\r\n");
    for (int i = 0; i < 1100; ++i)
        arbol.archivo("b" + std::to_string(10000 + i) + "/x.inf", coincide + "\r\n");
    bool programado = false;
    std::uint64_t abiertosAlDetener = 0;
    long entregasAlAnunciarA = -1;
    prueba::Sondeo sondeo([&] {
        // The first pump hand-over after a is announced is in the replay of grande.inf's
        // pump calls (the hand-overs made while the window waits are not pump calls).
        if (!programado && frm.lblEstado->Caption() == "Buscando en " + arbol.ruta("a")
            && entregasAlAnunciarA < 0)
            entregasAlAnunciarA = frm.bomba().entregas();
        if (!programado && util::enBusqueda != util::falso && entregasAlAnunciarA >= 0
            && frm.bomba().entregas() != entregasAlAnunciarA) {
            // A click queued now, handled at the next hand-over.
            QTimer::singleShot(1, &frm, [&] {
                abiertosAlDetener = abiertos();
                QTest::mouseClick(frm.cmdDetener, Qt::LeftButton);
            });
            programado = true;
        }
        return util::enBusqueda != util::falso || !programado;
    });

    buscar(arbol.ruta(), "8086", "1234");

    ASSERT_TRUE(programado);
    ASSERT_NE(abiertosAlDetener, 0u);
    // The long file's own match is listed when it was read within the stop's grace.
    EXPECT_LE(util::numCoincidencias, 1);
    EXPECT_EQ(frm.txtArchivos->Text(), util::numCoincidencias == 1 ? grande : std::string());
    // Workers read ahead of the window; after the stop each opens at most one more file.
    EXPECT_LE(abiertos() - abiertosAlDetener, frm.configuracion().hilos);
    EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(util::numCoincidencias));
    EXPECT_TRUE(mensajes.mensajes.empty());
}

// Stop inside one folder of 200,000 empty setup files, whose last one holds the ID: the
// files make no pump call, yet the click is handled on time, the handing out of files
// stops there (each worker opens at most one more) and the folder's match is never
// reached. (The window once handed over only in waits of 5 ms or more, which a fast folder
// never had, and its workers went on opening files until the folder's end.) So with one
// worker, a few, the default and the most.
TEST_F(DetenerATiempo, EnUnaCarpetaDeMuchosArchivosVaciosSeDetieneAhi)
{
    constexpr int vacios = 200000;
    const std::filesystem::path carpeta = arbol.ruta("ancha");
    std::filesystem::create_directories(carpeta);
    for (int i = 0; i < vacios; ++i) {
        char nombre[24];
        std::snprintf(nombre, sizeof nombre, "a%06d.inf", i);
        const int fd = ::open((carpeta / nombre).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    arbol.archivo("ancha/z.inf", coincide + "\r\n");
    for (const unsigned hilos : {1u, 4u, util::hilosPorDefecto(), util::maxHilos}) {
        SCOPED_TRACE(hilos);
        prueba::reiniciarEstado();
        util::ConfiguracionBusqueda configuracion;
        configuracion.hilos = hilos;
        frm.configurar(configuracion);
        const auto base = abiertos();
        std::uint64_t abiertosAlDetener = 0;
        prueba::Sondeo sondeo([&] {
            if (abiertosAlDetener == 0 && util::enBusqueda != util::falso
                && abiertos() - base >= 1000) {
                abiertosAlDetener = abiertos();
                QTest::mouseClick(frm.cmdDetener, Qt::LeftButton);
            }
            return util::enBusqueda != util::falso || abiertosAlDetener == 0;
        });

        buscar(arbol.ruta("ancha"), "8086", "1234");

        ASSERT_NE(abiertosAlDetener, 0u);
        EXPECT_LE(abiertos() - abiertosAlDetener, hilos);
        EXPECT_EQ(util::numCoincidencias, 0);
        EXPECT_EQ(frm.txtArchivos->Text(), "");
        EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(0));
        // The timer re-arms the Search button once the walk has ended.
        while (!frm.cmdBuscar->isEnabled() || frm.controlBoton->isActive())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    EXPECT_TRUE(mensajes.mensajes.empty());
}

} // namespace
