#include "soporte/arbol.h"
#include "soporte/presentador.h"
#include "soporte/sondeo.h"
#include "soporte/ventanaPrueba.h"

#include "frmBusqueda.h"
#include "util/estado.h"

#include "plataforma/controles_qt.h"
#include "plataforma/entrada.h"

#include <QProcess>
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
        const auto base = plataforma::ArchivoTexto::contadores().archivosAbiertos;
        prueba::Sondeo sondeo([&, hecho = false]() mutable {
            if (util::enBusqueda == util::falso)
                return !hecho;
            if (!hecho && plataforma::ArchivoTexto::contadores().archivosAbiertos - base == 2) {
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
    FrmBusqueda frm;
    std::uint64_t abiertosAlCerrar = 0;
};

// Without a close, the overflow at the end of the large file is shown: the error the next
// test counts on is real.
TEST_F(Cierre, SinCerrarElErrorDelArchivoLeidoSeMuestra)
{
    buscarConDesborde([] {});

    ASSERT_FALSE(mensajes.mensajes.empty());
    EXPECT_EQ(mensajes.mensajes[0].titulo, "Error");
    EXPECT_EQ(mensajes.mensajes[0].estilo, 16);
    EXPECT_GT(plataforma::ArchivoTexto::contadores().archivosAbiertos, abiertosAlCerrar);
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
    EXPECT_EQ(plataforma::ArchivoTexto::contadores().archivosAbiertos, abiertosAlCerrar);
    EXPECT_EQ(frm.txtArchivos->Text(), arbol.ruta("a/a1.inf"));
    EXPECT_EQ(util::enBusqueda, util::falso);
    EXPECT_FALSE(frm.controlBoton->isActive());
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

Salida ejecutarCierre(const QStringList &argumentos)
{
    QProcess proceso;
    proceso.setProcessChannelMode(QProcess::SeparateChannels);
    auto entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    proceso.setProcessEnvironment(entorno);
    proceso.start(QStringLiteral(QUELVAR_CIERRE), argumentos);
    Salida salida;
    salida.termino = proceso.waitForFinished(60000);
    if (!salida.termino) {
        proceso.kill();
        proceso.waitForFinished();
        return salida;
    }
    salida.codigo = proceso.exitStatus() == QProcess::NormalExit ? proceso.exitCode() : -1;
    for (const auto &linea : QString::fromUtf8(proceso.readAllStandardOutput()).split('\n')) {
        const auto igual = linea.indexOf('=');
        if (igual < 0)
            continue;
        const auto clave = linea.left(igual).toStdString();
        const auto valor = linea.mid(igual + 1).toStdString();
        if (clave == "anuncio")
            salida.anuncios.push_back(valor);
        else
            salida.valores[clave] = valor;
    }
    return salida;
}

TEST(CierreDelPrograma, CerrarDuranteLaBusquedaTerminaTrasElArchivoEnCurso)
{
    prueba::Arbol arbol;
    arbolDeCierre(arbol);
    namespace fs = std::filesystem;
    const auto leidosEsperados
        = fs::file_size(arbol.ruta("a/a1.inf")) + fs::file_size(arbol.ruta("b/a_grande.inf"));

    const auto salida
        = ejecutarCierre({QStringLiteral("busqueda"), QString::fromStdString(arbol.ruta())});

    ASSERT_TRUE(salida.termino);
    EXPECT_EQ(salida.codigo, 0);
    EXPECT_EQ(salida.valores.at("cerrada"), "1");
    EXPECT_EQ(salida.valores.at("visibleTrasCierre"), "0");
    EXPECT_EQ(salida.valores.at("enBusqueda"), "0");
    EXPECT_EQ(salida.valores.at("abiertosAlCerrar"), "2");
    EXPECT_EQ(salida.valores.at("abiertos"), "2");
    EXPECT_EQ(salida.valores.at("bytesLeidos"), std::to_string(leidosEsperados));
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
    const auto salida = ejecutarCierre({QStringLiteral("reposo")});

    ASSERT_TRUE(salida.termino);
    EXPECT_EQ(salida.codigo, 0);
    EXPECT_EQ(salida.valores.at("cerrada"), "1");
    EXPECT_EQ(salida.valores.at("visibleTrasCierre"), "0");
    EXPECT_EQ(salida.valores.at("abiertos"), "0");
}

} // namespace
