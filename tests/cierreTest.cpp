// SPDX-License-Identifier: MIT
#include "soporte/arbol.h"
#include "soporte/presentador.h"
#include "soporte/proceso.h"
#include "soporte/sondeo.h"
#include "soporte/ventanaPrueba.h"

#include "frmBusqueda.h"
#include "util/estado.h"
#include "util/hilos.h"

#include "plataforma/controles_qt.h"
#include "plataforma/entrada.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string coincide = "%d% = i, PCI\\VEN_8086&DEV_1234";

std::string infGrande(int lineas)
{
    std::string texto;
    for (int i = 1; i < lineas; ++i)
        texto += "HKR,,linea" + std::to_string(i) + "\r\n";
    return texto + coincide + "\r\n";
}

// a1.inf, then a large file whose last line matches, then folders that must never be
// scanned once the window has been closed while the large file is read.
void arbolDeCierre(prueba::Arbol &arbol)
{
    arbol.archivo("a/a1.inf", coincide + "\r\n");
    arbol.archivo("b/a_grande.inf", infGrande(20000));
    arbol.archivo("b/z_despues.inf", coincide + "\r\n");
    arbol.archivo("b/sub1/x.inf", coincide + "\r\n");
    arbol.archivo("c/c.inf", coincide + "\r\n");
    arbol.archivo("d/d.inf", coincide + "\r\n");
}

class Cierre : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prueba::reiniciarEstado();
        arbolDeCierre(arbol);
        frm.show();
        frm.txtDir->setText(arbol.ruta());
        frm.txtVen->setText("8086");
        frm.txtDev->setText("1234");
    }

    // Runs a search that, at the pump where a_grande.inf has just been opened, runs
    // `alAbrirGrande`, and later makes the match at that file's end overflow the counter.
    void buscarConDesborde(const std::function<void()> &alAbrirGrande)
    {
        prueba::Sondeo sondeo([&, hecho = false, entregasAlAnunciarB = -1L]() mutable {
            if (util::enBusqueda == util::falso)
                return !hecho;
            // The first pump hand-over after b is announced: a_grande.inf's lines are
            // being replayed (waiting hand-overs are not pump calls and are not counted).
            if (!hecho && frm.lblEstado->Caption() == "Buscando en " + arbol.ruta("b")
                && entregasAlAnunciarB < 0)
                entregasAlAnunciarB = frm.bomba().entregas();
            if (!hecho && entregasAlAnunciarB >= 0
                && frm.bomba().entregas() != entregasAlAnunciarB) {
                alAbrirGrande();
                abiertosAlCerrar = plataforma::ArchivoTexto::contadores().archivosAbiertos;
                util::numCoincidencias
                    = std::numeric_limits<decltype(util::numCoincidencias)>::max();
                hecho = true;
            }
            return true;
        });
        QTest::mouseClick(frm.cmdBuscar, Qt::LeftButton);
    }

    prueba::Arbol arbol;
    prueba::PresentadorGrabador mensajes;
    FrmBusqueda frm {{}, prueba::entregaSiempre};
    std::uint64_t abiertosAlCerrar = 0;
};

// Without a close, the overflow at the end of the large file is shown: the error the next
// test counts on is real.
TEST_F(Cierre, SinCerrarElErrorDelArchivoLeidoSeMuestra)
{
    buscarConDesborde([] {});

    // a_grande.inf's match overflows the counter, and so does each later folder's: the
    // search went on to b/sub1, c and d.
    const std::string desborde = "Error|16|Error al leer archivos\r\n\r\n6:Desbordamiento";
    EXPECT_EQ(prueba::resumen(mensajes.mensajes),
        (std::vector<std::string> {desborde, desborde, desborde, desborde}));
}

// Closed while a file is read: the window is hidden at once, the walk is asked to stop,
// the file is finished, nothing more is opened and no message box is shown any more.
TEST_F(Cierre, DuranteLaBusquedaOcultaDetieneYCallaLosMensajes)
{
    bool visibleTrasCerrar = true;
    std::int16_t detenerTrasCerrar = 0;
    buscarConDesborde([&] {
        EXPECT_TRUE(frm.close());
        visibleTrasCerrar = frm.isVisible();
        detenerTrasCerrar = util::detenerBusqueda;
    });

    EXPECT_FALSE(visibleTrasCerrar);
    EXPECT_EQ(detenerTrasCerrar, util::verdadero);
    EXPECT_TRUE(mensajes.mensajes.empty());
    // Workers read ahead of the window; after the close each opens at most one more file.
    EXPECT_LE(plataforma::ArchivoTexto::contadores().archivosAbiertos - abiertosAlCerrar,
        frm.configuracion().hilos);
    EXPECT_EQ(frm.txtArchivos->Text(), arbol.ruta("a/a1.inf"));
    EXPECT_EQ(util::enBusqueda, util::falso);
    EXPECT_FALSE(frm.controlBoton->isActive());
}

// Closed while a file that does not end in reasonable time is read (a 64 GiB line): that
// file gets only the stop's grace, its match is not listed, and the search ends.
TEST_F(Cierre, DuranteUnaLineaSinFinLaBusquedaTermina)
{
    arbol.disperso("0/enorme.inf", 64LL << 30, coincide + "\r\n");
    frm.txtDir->setText(arbol.ruta("0"));
    const auto base = plataforma::ArchivoTexto::contadores().archivosAbiertos;
    const auto leidos = plataforma::ArchivoTexto::contadores().bytesLeidos;
    bool cerrada = false;
    prueba::Sondeo sondeo([&] {
        if (!cerrada && util::enBusqueda != util::falso
            && plataforma::ArchivoTexto::contadores().archivosAbiertos - base == 1) {
            EXPECT_TRUE(frm.close());
            cerrada = true;
        }
        return util::enBusqueda != util::falso || !cerrada;
    });

    QTest::mouseClick(frm.cmdBuscar, Qt::LeftButton);

    EXPECT_TRUE(cerrada);
    EXPECT_EQ(util::enBusqueda, util::falso);
    EXPECT_EQ(util::numCoincidencias, 0);
    EXPECT_EQ(frm.txtArchivos->Text(), "");
    EXPECT_TRUE(mensajes.mensajes.empty());
    // Far from the whole file: what the grace lets be read.
    EXPECT_LT(
        plataforma::ArchivoTexto::contadores().bytesLeidos - leidos, std::uint64_t {64} << 30);
}

TEST_F(Cierre, EnReposoSoloCierra)
{
    EXPECT_TRUE(frm.close());

    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(util::detenerBusqueda, util::falso);
    EXPECT_FALSE(frm.controlBoton->isActive());
}

// The real program in a child process: the window is closed through the toolkit and the
// process must end by itself. The timeout only guards against a hang.
struct Salida
{
    bool termino = false;
    int codigo = -1;
    std::map<std::string, std::string> valores;
    std::vector<std::string> anuncios;
};

Salida ejecutarCierre(const std::vector<std::string> &argumentos)
{
    const auto hijo = prueba::ejecutarHijo(QUELVAR_CIERRE, argumentos, false);
    Salida salida;
    salida.termino = hijo.termino && hijo.bienFormado && hijo.campos.size() % 2 == 0;
    salida.codigo = hijo.codigo;
    for (std::size_t i = 0; i + 1 < hijo.campos.size(); i += 2) {
        if (hijo.campos[i] == "anuncio")
            salida.anuncios.push_back(hijo.campos[i + 1]);
        else
            salida.valores[hijo.campos[i]] = hijo.campos[i + 1];
    }
    return salida;
}

TEST(CierreDelPrograma, CerrarDuranteLaBusquedaTerminaTrasElArchivoEnCurso)
{
    prueba::Arbol arbol;
    arbolDeCierre(arbol);
    namespace fs = std::filesystem;
    const auto leidosAlMenos
        = fs::file_size(arbol.ruta("a/a1.inf")) + fs::file_size(arbol.ruta("b/a_grande.inf"));

    const auto salida = ejecutarCierre({"busqueda", arbol.ruta()});

    ASSERT_TRUE(salida.termino);
    EXPECT_EQ(salida.codigo, 0);
    EXPECT_EQ(salida.valores.at("cerrada"), "1");
    EXPECT_EQ(salida.valores.at("visibleTrasCierre"), "0");
    EXPECT_EQ(salida.valores.at("enBusqueda"), "0");
    // The file being replayed is read to its end; workers read ahead of the window, and
    // after the close each opens at most one more file.
    EXPECT_LE(std::stoull(salida.valores.at("abiertos"))
            - std::stoull(salida.valores.at("abiertosAlCerrar")),
        std::stoull(salida.valores.at("hilos")));
    EXPECT_GE(std::stoull(salida.valores.at("bytesLeidos")), leidosAlMenos);
    EXPECT_EQ(salida.valores.at("mensajes"), "0");
    EXPECT_EQ(salida.valores.at("resultados"), arbol.ruta("a/a1.inf"));
    // Pending folders may be announced while the walk unwinds; none is scanned.
    for (const auto &anuncio : salida.anuncios) {
        SCOPED_TRACE(anuncio);
        EXPECT_TRUE(anuncio == "Buscando en " + arbol.ruta("b")
            || anuncio == "Buscando en " + arbol.ruta("b/sub1")
            || anuncio == "Buscando en " + arbol.ruta("c"));
    }
}

TEST(CierreDelPrograma, CerrarEnReposoTermina)
{
    const auto salida = ejecutarCierre({"reposo"});

    ASSERT_TRUE(salida.termino);
    EXPECT_EQ(salida.codigo, 0);
    EXPECT_EQ(salida.valores.at("cerrada"), "1");
    EXPECT_EQ(salida.valores.at("visibleTrasCierre"), "0");
    EXPECT_EQ(salida.valores.at("abiertos"), "0");
}

} // namespace
