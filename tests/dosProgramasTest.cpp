// SPDX-License-Identifier: MIT
// quelvar and quelvar-cli run on the same trees: the same bytes on standard output and
// error and the same status, but where a text names the program that runs.
#include "soporte/arbol.h"
#include "soporte/dispositivosPrueba.h"
#include "soporte/proceso.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Corrida
{
    int estado = -1;
    std::string salida, error;
};

// One program with `argumentos`, no display, standard input empty, the devices read
// from `sys` and `proc`.
Corrida correr(const char *programa, const std::vector<std::string> &argumentos,
    const std::string &sys, const std::string &proc)
{
    Corrida c;
    int salida[2], error[2];
    if (pipe2(salida, O_CLOEXEC) != 0 || pipe2(error, O_CLOEXEC) != 0)
        return c;
    const int nulo = open("/dev/null", O_RDONLY | O_CLOEXEC);
    prueba::Lanzamiento l;
    l.programa = programa;
    l.argumentos = argumentos;
    l.entorno = prueba::entornoCon(
        {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QUELVAR_SYSFS", "QUELVAR_PROCFS"},
        {"QT_QPA_PLATFORM=ninguna", "QUELVAR_SYSFS=" + sys, "QUELVAR_PROCFS=" + proc});
    l.descriptores = {{nulo, STDIN_FILENO}, {salida[1], STDOUT_FILENO}, {error[1], STDERR_FILENO}};
    const prueba::Lanzado lanzado = prueba::lanzar(l);
    for (const int fd : {nulo, salida[1], error[1]})
        close(fd);
    if (lanzado.pid < 0) {
        close(salida[0]);
        close(error[0]);
        return c;
    }
    c.estado
        = prueba::recoger(lanzado.pid, {{salida[0], &c.salida}, {error[0], &c.error}}, 60).estado();
    return c;
}

// `texto` with each "quelvar-cli" as "quelvar": what the window's program prints where the
// other names itself.
std::string comoQuelvar(std::string texto)
{
    const std::string cli = "quelvar-cli";
    for (auto i = texto.find(cli); i != std::string::npos; i = texto.find(cli, i))
        texto.replace(i, cli.size(), "quelvar");
    return texto;
}

class DosProgramas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prueba::equipoConColeccion(arbol);
        arbol.archivo("col/red/e1000.inf", "; PCI\\VEN_8086&DEV_100E&SUBSYS_001E8086\n");
        arbol.archivo("col/red/sub/otro.INF", "PCI\\VEN_8086&DEV_100E\n");
        arbol.bytes("col/mal\xFF/x.inf",
            {'V', 'E', 'N', '_', '8', '0', '8', '6', '&', 'D', 'E', 'V', '_', '1', '0', '0', 'E',
                ' ', 0xC3, 0x28});
        arbol.archivo("col/roto/r.inf", "[Manufacturer\n; PCI\\VEN_8086&DEV_100E\n");
        arbol.archivo("lista.txt", "PCI\\VEN_8086&DEV_100E\nPCI\\VEN_10EC&DEV_8168\n");
    }
    std::string r(const std::string &relativa) const { return arbol.ruta(relativa); }

    // Both programs with `argumentos`: the same but for the name in each message.
    void comparar(const std::vector<std::string> &argumentos)
    {
        std::string linea;
        for (const auto &a : argumentos)
            linea += " " + a;
        SCOPED_TRACE("quelvar" + linea);
        const Corrida ventana = correr(QUELVAR_PROGRAMA, argumentos, r("sys"), r("proc"));
        const Corrida cli = correr(QUELVAR_PROGRAMA_CLI, argumentos, r("sys"), r("proc"));
        ASSERT_NE(ventana.estado, -1);
        EXPECT_EQ(cli.estado, ventana.estado);
        EXPECT_EQ(cli.salida, ventana.salida);
        EXPECT_EQ(comoQuelvar(cli.error), ventana.error);
        // Each message names the program that runs.
        EXPECT_FALSE(cli.error.starts_with("quelvar: ")) << cli.error;
        EXPECT_EQ(cli.error.find("\nquelvar: "), std::string::npos) << cli.error;
        estados.push_back(ventana.estado);
        errores += ventana.error;
    }

    prueba::Arbol arbol;
    std::vector<int> estados;
    std::string errores;
};

TEST_F(DosProgramas, BusquedasYJsonDanLosMismosBytes)
{
    for (const std::vector<std::string> &argumentos : std::vector<std::vector<std::string>> {
             {r("col"), "8086", "100E"},
             {"--json", r("col"), "8086", "100e"},
             {"-s", r("col/red"), "8086", "100E"},
             {r("col"), "8086:100e", "8086:001e"},
             {r("col"), "PCI\\VEN_8086&DEV_100E&SUBSYS_001E8086&REV_03"},
             {r("col"), "ffff", "ffff"},
             {"--explicar", r("col"), "8086", "100E"},
             {"--explicar", "--json", r("col"), "8086", "100E"},
             {"-f", r("lista.txt"), "--json", r("col")},
         })
        comparar(argumentos);
    // A match, none, and a file with a fault among them.
    EXPECT_NE(std::find(estados.begin(), estados.end(), 0), estados.end());
    EXPECT_NE(std::find(estados.begin(), estados.end(), 1), estados.end());
    EXPECT_NE(errores.find("quelvar: " + r("col/roto/r.inf") + ": "), std::string::npos);
}

TEST_F(DosProgramas, DispositivosYErroresDanLosMismosBytes)
{
    for (const std::vector<std::string> &argumentos : std::vector<std::vector<std::string>> {
             {"--dispositivos"},
             {"--dispositivos", "--json"},
             {"--dispositivos", r("col")},
             {"--dispositivos", "--csv", r("col")},
             {r("no/existe"), "8086", "100E"},
             {r("lista.txt"), "8086", "100E"},
             {r("col"), "8086"},
             {r("col"), "zz", "100E"},
             {"--desconocida"},
             {"--dispositivos", "sobra"},
             {"--explicar", r("col")},
         })
        comparar(argumentos);
    EXPECT_NE(errores.find("quelvar: " + r("no/existe") + ": "), std::string::npos);
    EXPECT_NE(errores.find("quelvar: opción desconocida «--desconocida»\nPruebe «quelvar --help»"),
        std::string::npos);
}

TEST_F(DosProgramas, AyudaYVersionNombranElPrograma)
{
    for (const char *opcion : {"--help", "-V", "--version"}) {
        SCOPED_TRACE(opcion);
        const Corrida ventana = correr(QUELVAR_PROGRAMA, {opcion}, r("sys"), r("proc"));
        const Corrida cli = correr(QUELVAR_PROGRAMA_CLI, {opcion}, r("sys"), r("proc"));
        EXPECT_EQ(ventana.estado, 0);
        EXPECT_EQ(cli.estado, 0);
        EXPECT_EQ(cli.error, "");
        if (std::string(opcion) != "--help") {
            EXPECT_EQ(cli.salida, "quelvar-cli " QUELVAR_VERSION "\n");
            EXPECT_EQ(ventana.salida, "quelvar " QUELVAR_VERSION "\n");
            continue;
        }
        // The same help, but for the window's line, which the other program has not.
        const auto primera = ventana.salida.find('\n');
        ASSERT_NE(primera, std::string::npos);
        ASSERT_TRUE(ventana.salida.substr(0, primera).ends_with("abre la ventana"));
        EXPECT_TRUE(cli.salida.starts_with("uso: quelvar-cli [OPCIÓN]..."));
        EXPECT_EQ(comoQuelvar(cli.salida), "uso: " + ventana.salida.substr(primera + 1 + 5));
        EXPECT_NE(cli.salida.find("«quelvar-cli --dispositivos | cut -f1»"), std::string::npos);
    }
    // With no argument at all, one opens the window (here: no display) and the other has
    // none to open.
    const Corrida cli = correr(QUELVAR_PROGRAMA_CLI, {}, r("sys"), r("proc"));
    EXPECT_EQ(cli.estado, 2);
    EXPECT_EQ(cli.salida, "");
    EXPECT_EQ(cli.error,
        "quelvar-cli: faltan CARPETA, VEN y DEV\nPruebe «quelvar-cli --help» para más "
        "información.\n");
}

// What the dynamic loader is told to load for quelvar-cli: the system's C and C++ runtimes,
// libpci and libudev, and not one library of Qt.
TEST(QuelvarCli, NoEnlazaQt)
{
    std::vector<std::string> enlazadas;
    for (const char *programa : {QUELVAR_PROGRAMA_CLI, QUELVAR_PROGRAMA}) {
        const Corrida r = correr("/usr/bin/readelf", {"-dW", programa}, "", "");
        ASSERT_EQ(r.estado, 0) << r.error;
        std::string necesarias;
        for (std::size_t i = r.salida.find("(NEEDED)"); i != std::string::npos;
             i = r.salida.find("(NEEDED)", i + 1)) {
            const auto desde = r.salida.find('[', i) + 1;
            necesarias += r.salida.substr(desde, r.salida.find(']', desde) - desde) + " ";
        }
        enlazadas.push_back(necesarias);
    }
    EXPECT_EQ(enlazadas[0].find("libQt"), std::string::npos) << enlazadas[0];
    EXPECT_NE(enlazadas[0].find("libpci.so"), std::string::npos) << enlazadas[0];
    EXPECT_NE(enlazadas[0].find("libc.so"), std::string::npos) << enlazadas[0];
    // The reading itself finds Qt where it is.
    EXPECT_NE(enlazadas[1].find("libQt6Widgets"), std::string::npos) << enlazadas[1];
}

} // namespace
