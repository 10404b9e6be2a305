// SPDX-License-Identifier: MIT
// The command line through the real program in a child process with no display at all:
// what it lists and in which order, its messages and exit statuses, the progress line on a
// terminal, and Ctrl-C. Plus the small pieces it is made of: the arguments and the output
// formats.

#include "lineaComandos.h"
#include "formatoSalida.h"

#include "nombreOrden.h"

#include "soporte/arbol.h"
#include "soporte/programa.h"
#include "soporte/sinPrivilegios.h"
#include "soporte/variable.h"
#include "soporte/ventanaPrueba.h"

#include "util/busqueda.h"
#include "util/dispositivos.h"
#include "util/estado.h"
#include "util/hilos.h"
#include "util/textoMostrado.h"
#include "util/utf8.h"

#include "plataforma/fso.h"

#ifdef QUELVAR_GENERAR
#include "manifiesto.h"

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <map>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <climits>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using prueba::correrQuelvar;
using prueba::correrQuelvarEnTerminal;

std::string cierre(long n)
{
    return "Busqueda finalizada. " + std::to_string(n) + " coincidencias encontradas\n";
}

std::vector<std::string> partirLineas(const std::string &texto, const std::string &separador)
{
    std::vector<std::string> lineas;
    std::size_t desde = 0;
    for (std::size_t fin; (fin = texto.find(separador, desde)) != std::string::npos;) {
        lineas.push_back(texto.substr(desde, fin - desde));
        desde = fin + separador.size();
    }
    if (desde < texto.size())
        lineas.push_back(texto.substr(desde));
    return lineas;
}

// A small collection with a match of every kind the engine lists: 8-bit text, a tab and a
// control character, UTF-16, a line longer than the box lists, bytes that are not UTF-8,
// and a second match in one folder, which is not listed. Folder names sort with case
// folded: A before b.
class ArbolDeMuestra : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prueba::reiniciarEstado();
        arbol.archivo("raiz.inf", "[Version]\r\nPCI\\VEN_0E01&DEV_0100 ; raiz\r\n");
        arbol.archivo("b/uno.inf", "nada\r\n");
        arbol.archivo("b/dos.INF",
            "x\r\npci\\ven_0e01&dev_0100&subsys_1\tcon\x01"
            "control\r\n");
        arbol.archivo("b/tres.inf", "VEN_0E01&DEV_0100 tercero\r\n");
        arbol.utf16("A/ancho.inf", "; cabecera\r\nVEN_0E01&DEV_0100 utf16\r\n");
        arbol.archivo("A/hondo/largo.inf", largo + "\r\n");
        arbol.archivo("c/latin1.inf", "VEN_0E01&DEV_0100 caf\xE9\n");
        arbol.archivo("c/leeme.txt", "VEN_0E01&DEV_0100 no se lee\n");
        arbol.archivo("d/otro.inf", "VEN_0E02&DEV_0100\n");
    }

    std::string r(const std::string &relativa) const { return arbol.ruta(relativa); }

    prueba::Arbol arbol;
    const std::string largo = std::string(2000, 'x') + "VEN_0E01&DEV_0100" + std::string(3000, 'y');
    const std::string largoMostrado = largo.substr(0, util::maxLineaMostrada) + "…";
};

TEST_F(ArbolDeMuestra, ListaEnElOrdenDelRecorrido)
{
    const auto res = correrQuelvar({r(""), "0E01", "0100"});
    EXPECT_EQ(res.estado, 0);
    const std::string esperado = r("raiz.inf") + ":PCI\\VEN_0E01&DEV_0100 ; raiz\n"
        + r("A/ancho.inf") + ":VEN_0E01&DEV_0100 utf16\n" + r("A/hondo/largo.inf") + ":"
        + largoMostrado + "\n" + r("b/dos.INF") + ":pci\\ven_0e01&dev_0100&subsys_1\tcon\x01"
        + "control\n" + r("c/latin1.inf") + ":VEN_0E01&DEV_0100 caf\xC3\xA9\n";
    EXPECT_EQ(res.salida, esperado);
    // Not a terminal: the closing line alone, no progress.
    EXPECT_EQ(res.error, cierre(5));
}

TEST_F(ArbolDeMuestra, JsonUnObjetoPorLinea)
{
    const auto res = correrQuelvar({"--json", r(""), "0e01", "0100"});
    EXPECT_EQ(res.estado, 0);
    const auto objeto = [](const std::string &archivo, const std::string &linea) {
        return "{\"archivo\":\"" + archivo + "\",\"linea\":\"" + linea + "\"}\n";
    };
    const std::string esperado = objeto(r("raiz.inf"), "PCI\\\\VEN_0E01&DEV_0100 ; raiz")
        + objeto(r("A/ancho.inf"), "VEN_0E01&DEV_0100 utf16")
        + objeto(r("A/hondo/largo.inf"), largoMostrado)
        + objeto(r("b/dos.INF"), "pci\\\\ven_0e01&dev_0100&subsys_1\\tcon\\u0001control")
        + objeto(r("c/latin1.inf"), "VEN_0E01&DEV_0100 caf\xC3\xA9");
    EXPECT_EQ(res.salida, esperado);
    EXPECT_EQ(res.error, cierre(5));
}

// The same search through the engine with the tests' small window: the command line lists
// exactly the files of the window's box, in its order, and the lines of its results box.
TEST_F(ArbolDeMuestra, LoMismoQueLaVentana)
{
    prueba::VentanaPrueba ventana;
    auto vista = ventana.vista();
    util::buscarEnDirectorio(
        vista, "0E01", "0100", "", r(""), util::verdadero, ventana.configuracion);
    const std::vector<std::string> archivos = partirLineas(ventana.txtArchivos.Text(), "\r\n");
    std::vector<std::string> resultados;
    for (const std::string &e : partirLineas(ventana.txtResultados.Text(), "\r\n"))
        if (!e.empty())
            resultados.push_back(e);
    ASSERT_EQ(archivos.size(), 5u);
    ASSERT_EQ(resultados.size(), archivos.size());

    const auto res = correrQuelvar({r(""), "0E01", "0100"});
    const std::vector<std::string> lineas = partirLineas(res.salida, "\n");
    ASSERT_EQ(lineas.size(), archivos.size());
    for (std::size_t i = 0; i < lineas.size(); ++i) {
        SCOPED_TRACE(archivos[i]);
        ASSERT_EQ(lineas[i].substr(0, archivos[i].size() + 1), archivos[i] + ":");
        const std::string nombre = archivos[i].substr(archivos[i].rfind('/') + 1);
        EXPECT_EQ(nombre + ": " + lineas[i].substr(archivos[i].size() + 1), resultados[i]);
    }
}

TEST_F(ArbolDeMuestra, SinSubdirectoriosSoloLaCarpeta)
{
    for (const char *opcion : {"-s", "--sin-subdirectorios"}) {
        SCOPED_TRACE(opcion);
        const auto res = correrQuelvar({r("b"), "0E01", "0100", opcion});
        EXPECT_EQ(res.estado, 0);
        EXPECT_EQ(res.salida,
            r("b/dos.INF")
                + ":pci\\ven_0e01&dev_0100&subsys_1\tcon\x01"
                  "control\n");
        EXPECT_EQ(res.error, cierre(1));
    }
    const auto raiz = correrQuelvar({"-s", r(""), "0E01", "0100"});
    EXPECT_EQ(raiz.salida, r("raiz.inf") + ":PCI\\VEN_0E01&DEV_0100 ; raiz\n");
}

TEST_F(ArbolDeMuestra, ConSubsistema)
{
    const auto res = correrQuelvar({r(""), "0E01", "0100", "1"});
    EXPECT_EQ(res.estado, 0);
    EXPECT_EQ(res.salida,
        r("b/dos.INF")
            + ":pci\\ven_0e01&dev_0100&subsys_1\tcon\x01"
              "control\n");
}

TEST_F(ArbolDeMuestra, SinCoincidenciasSaleConUno)
{
    const auto res = correrQuelvar({r(""), "0E09", "0100"});
    EXPECT_EQ(res.estado, 1);
    EXPECT_EQ(res.salida, "");
    EXPECT_EQ(res.error, cierre(0));
}

// A wrong command line is one line naming what is wrong, then the line that points to
// --help; a folder that cannot be searched is one line naming it, as it was given. Nothing
// is searched, and the exit status is 2.
TEST_F(ArbolDeMuestra, EntradasNoValidas)
{
    const auto uso = [](const std::string &motivo) {
        return prefijoOrden() + motivo + "\n" + textoPruebeAyuda() + "\n";
    };
    const auto noEsId = [&uso](const std::string &argumento) {
        return uso("«" + argumento
            + "» no es un id de hardware válido: VEN_ y DEV_ de 1 a 4 cifras hexadecimales, "
              "SUBSYS_ de 1 a 8");
    };
    const std::string noEsPar = " válido: 4 cifras hexadecimales a cada lado de «:»";
    const std::string noExiste = ": No se encontró la ruta de acceso (error 76)\n";
    struct Caso
    {
        const char *nombre;
        std::vector<std::string> argumentos;
        std::string error;
    };
    const Caso casos[] = {
        {"carpeta que no existe", {r("no/existe"), "0E01", "0100"},
            prefijoOrden() + r("no/existe") + noExiste},
        {"carpeta relativa que no existe", {"no/existe", "0E01", "0100"},
            prefijoOrden() + "no/existe" + noExiste},
        {"debajo de un archivo", {r("raiz.inf/x"), "0E01", "0100"},
            prefijoOrden() + r("raiz.inf/x") + noExiste},
        {"un archivo no es una carpeta", {r("raiz.inf"), "0E01", "0100"},
            prefijoOrden() + r("raiz.inf") + ": no es una carpeta\n"},
        {"/dev/null no es una carpeta", {"/dev/null", "0E01", "0100"},
            prefijoOrden() + "/dev/null: no es una carpeta\n"},
        {"tras -- un guion es un argumento", {"--", "-s", "0E01", "0100"},
            prefijoOrden() + "-s" + noExiste},
        {"solo opciones", {"--json"}, uso("faltan CARPETA, VEN y DEV")},
        {"solo la carpeta", {r("")}, uso("faltan VEN y DEV")},
        {"sin DEV", {r(""), "0E01"}, uso("falta DEV")},
        {"DEV vacío", {r(""), "0E01", ""}, uso("falta DEV")},
        {"VEN vacío", {r(""), "", "0100"}, uso("falta VEN")},
        {"carpeta vacía", {"", "0E01", "0100"}, uso("falta CARPETA")},
        {"carpeta y DEV vacíos", {"", "0E01", ""}, uso("faltan CARPETA y DEV")},
        {"todo vacío", {"", "", ""}, uso("faltan CARPETA, VEN y DEV")},
        {"VEN que no es hexadecimal", {r(""), "ZZZZ", "0100"},
            uso("«ZZZZ» no es un VEN válido: de 1 a 4 cifras hexadecimales")},
        {"VEN en C", {r(""), "0x8086", "0100"},
            uso("«0x8086» no es un VEN válido: de 1 a 4 cifras hexadecimales")},
        {"VEN de cinco cifras", {r(""), "80861", "0100"},
            uso("«80861» no es un VEN válido: de 1 a 4 cifras hexadecimales")},
        {"VEN no válido y sin DEV", {r(""), "ZZZZ"},
            uso("«ZZZZ» no es un VEN válido: de 1 a 4 cifras hexadecimales")},
        {"DEV que no es hexadecimal", {r(""), "8086", "15G8"},
            uso("«15G8» no es un DEV válido: de 1 a 4 cifras hexadecimales")},
        {"SUBSYS de nueve cifras", {r(""), "8086", "15b8", "123456789"},
            uso("«123456789» no es un SUBSYS válido: de 1 a 8 cifras hexadecimales")},
        {"par de lspci corto", {r(""), "8086:15b"}, uso("«8086:15b» no es un VVVV:DDDD" + noEsPar)},
        {"par de lspci entre corchetes", {r(""), "[8086:15b8]"},
            uso("«[8086:15b8]» no es un VVVV:DDDD" + noEsPar)},
        {"subsistema de lspci sin dos puntos", {r(""), "8086:15b8", "10438672"},
            uso("«10438672» no es un SSSS:SSSS" + noEsPar)},
        {"id de hardware sin DEV", {r(""), "PCI\\VEN_8086"}, noEsId("PCI\\VEN_8086")},
        {"id de hardware con VEN de cinco cifras", {r(""), "PCI\\VEN_80861&DEV_15B8"},
            noEsId("PCI\\VEN_80861&DEV_15B8")},
        {"sobra uno", {r(""), "0E01", "0100", "1", "2"}, uso("sobra el argumento «2»")},
        {"sobra tras un par de lspci", {r(""), "8086:15b8", "1043:8672", "x"},
            uso("sobra el argumento «x»")},
        {"sobra tras un id de hardware", {r(""), "PCI\\VEN_8086&DEV_15B8", "x"},
            uso("sobra el argumento «x»")},
        {"opción desconocida", {"-x", r(""), "0E01", "0100"}, uso("opción desconocida «-x»")},
        {"opción desconocida junto a otra", {"-sx", r(""), "0E01", "0100"},
            uso("opción desconocida «-x»")},
        {"opción de Qt", {"-platform", "offscreen", r(""), "0E01"}, uso("opción desconocida «-p»")},
        {"opción larga desconocida", {"--nada", r(""), "0E01", "0100"},
            uso("opción desconocida «--nada»")},
        {"opción larga con un valor", {"--json=sí", r(""), "0E01", "0100"},
            uso("la opción «--json» no lleva argumento")},
        {"prefijo con un valor", {"--js=1", r(""), "0E01", "0100"},
            uso("la opción «--json» no lleva argumento")},
        {"dispositivos con dos carpetas", {"--dispositivos", r(""), "x"},
            uso("sobra el argumento «x»")},
        {"dispositivos con -s y sin carpeta", {"-s", "--dispositivos"},
            uso("-s, --csv y --objetivo van con CARPETA")},
        {"dispositivos con --csv y sin carpeta", {"--dispositivos", "--csv"},
            uso("-s, --csv y --objetivo van con CARPETA")},
        {"dispositivos con --json y --csv", {"--dispositivos", "--json", "--csv", r("")},
            uso("--json y --csv no van juntas")},
        {"dispositivos con un objetivo mal escrito",
            {"--dispositivos", "--objetivo", "mips", r("")},
            uso("objetivo no válido: «mips» (x86, amd64 o arm64, y si acaso "
                ":mayor.menor[.compilación])")},
        {"dispositivos con una opción desconocida", {"--dispositivos", "-x", r("")},
            uso("opción desconocida «-x»")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto res = correrQuelvar(c.argumentos);
        EXPECT_EQ(res.estado, 2);
        EXPECT_EQ(res.salida, "");
        EXPECT_EQ(res.error, c.error);
    }
}

// The device in each of its forms: the same pattern, so the same matches. An ID is part of
// the line, as in the window, so a shorter one matches as a prefix.
TEST(LineaComandos, FormasDelDispositivo)
{
    prueba::Arbol arbol;
    arbol.archivo("a/x.inf", "PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_03\r\n");
    arbol.archivo("b/y.inf", "pci\\ven_8086&dev_15b8&subsys_00008086\r\n");
    arbol.archivo("c/z.inf", "PCI\\VEN_8086&DEV_0100\r\n");
    const std::string a
        = arbol.ruta("a/x.inf") + ":PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_03\n";
    const std::string b = arbol.ruta("b/y.inf") + ":pci\\ven_8086&dev_15b8&subsys_00008086\n";
    const std::string c = arbol.ruta("c/z.inf") + ":PCI\\VEN_8086&DEV_0100\n";
    struct Caso
    {
        const char *nombre;
        std::vector<std::string> dispositivo;
        std::string salida;
    };
    const Caso casos[] = {
        {"VEN DEV", {"8086", "15b8"}, a + b},
        {"VEN DEV SUBSYS", {"8086", "15B8", "86721043"}, a},
        {"SUBSYS vacío es ninguno", {"8086", "15b8", ""}, a + b},
        {"VVVV:DDDD", {"8086:15b8"}, a + b},
        {"VVVV:DDDD SSSS:SSSS, el subsistema al revés", {"8086:15b8", "1043:8672"}, a},
        {"el subsistema de lspci no se toma tal cual", {"8086:15b8", "8672:1043"}, ""},
        {"id de hardware entero, su REV no se busca",
            {"PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_99"}, a},
        {"id de hardware sin subsistema", {"pci\\ven_8086&dev_15b8"}, a + b},
        {"id de hardware de audio", {"HDAUDIO\\FUNC_01&VEN_8086&DEV_0100"}, c},
        {"DEV más corto, como prefijo", {"8086", "010"}, c},
        {"SUBSYS más corto, como prefijo", {"8086", "15b8", "0000"}, b},
        {"VEN más corto no es un prefijo del id", {"808", "15b8"}, ""},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        std::vector<std::string> argumentos {arbol.ruta()};
        argumentos.insert(argumentos.end(), caso.dispositivo.begin(), caso.dispositivo.end());
        const auto res = correrQuelvar(argumentos);
        EXPECT_EQ(res.salida, caso.salida);
        EXPECT_EQ(res.estado, caso.salida.empty() ? 1 : 0);
        EXPECT_EQ(res.error,
            cierre(static_cast<long>(std::count(caso.salida.begin(), caso.salida.end(), '\n'))));
    }
}

TEST(LineaComandos, VersionYAyuda)
{
    for (const char *opcion : {"-V", "--version"}) {
        SCOPED_TRACE(opcion);
        const auto res = correrQuelvar({opcion});
        EXPECT_EQ(res.estado, 0);
        EXPECT_EQ(res.salida, nombreOrden() + " " + QUELVAR_VERSION + "\n");
        EXPECT_EQ(res.error, "");
    }
    for (const char *opcion : {"-h", "--help"}) {
        SCOPED_TRACE(opcion);
        const auto res = correrQuelvar({opcion, "lo", "que", "sea"});
        EXPECT_EQ(res.estado, 0);
        EXPECT_EQ(res.salida, textoAyuda());
        EXPECT_EQ(res.error, "");
    }
    const std::string ayuda = textoAyuda();
    for (const char *parte : {"-s, --sin-subdirectorios", "--json", "-h, --help", "-V, --version",
             "--dispositivos", "Estado de salida", "Entorno", "QUELVAR_HILOS", "Ejemplo", "130",
             "CARPETA VEN DEV [SUBSYS]", "CARPETA VVVV:DDDD [SSSS:SSSS]", "CARPETA ID",
             "DEV 010 encuentra DEV_0100", "RUTA: motivo (error N)"}) {
        SCOPED_TRACE(parte);
        EXPECT_NE(ayuda.find(parte), std::string::npos);
    }
    // The help names the program that runs, wherever it shows a command.
    for (const std::string &parte : {"«" + prefijoOrden() + "RUTA: motivo (error N)»",
             "     " + nombreOrden() + " --dispositivos\n", "  " + nombreOrden() + " --explicar ",
             "«" + nombreOrden() + " --dispositivos | cut -f1»"}) {
        SCOPED_TRACE(parte);
        EXPECT_NE(ayuda.find(parte), std::string::npos);
    }
}

// Every line of --help fits an 80-column terminal: counted in characters, not bytes.
TEST(LineaComandos, AyudaEnOchentaColumnas)
{
    const auto res = correrQuelvar({"--help"});
    ASSERT_EQ(res.estado, 0);
    ASSERT_TRUE(util::esUtf8(res.salida));
    std::size_t lineas = 0;
    for (const std::string &linea : partirLineas(res.salida, "\n")) {
        ++lineas;
        const auto caracteres = std::count_if(linea.begin(), linea.end(),
            [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
        EXPECT_LE(caracteres, 80) << linea;
        EXPECT_EQ(linea.find('\t'), std::string::npos) << linea;
    }
    EXPECT_GT(lineas, 20u);
}

// Whether `linea` is a hardware ID as Windows writes it (PCI\VEN_vvvv&DEV_dddd&SUBSYS_
// ssssssss[&REV_rr], or HDAUDIO\FUNC_0f&VEN_vvvv&DEV_dddd&SUBSYS_ssssssss), a tab and a
// description that is not empty. 'h' in a shape stands for one upper-case hex digit.
bool tieneFormaDeDispositivo(const std::string &linea)
{
    const auto encaja = [](std::string_view texto, std::string_view forma) {
        if (texto.size() != forma.size())
            return false;
        for (std::size_t i = 0; i < forma.size(); ++i) {
            const char c = texto[i];
            const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
            if (forma[i] == 'h' ? !hex : c != forma[i])
                return false;
        }
        return true;
    };
    const auto tab = linea.find('\t');
    if (tab == std::string::npos || tab + 1 >= linea.size())
        return false;
    const std::string_view id(linea.data(), tab);
    return encaja(id, "PCI\\VEN_hhhh&DEV_hhhh&SUBSYS_hhhhhhhh")
        || encaja(id, "PCI\\VEN_hhhh&DEV_hhhh&SUBSYS_hhhhhhhh&REV_hh")
        || encaja(id, "HDAUDIO\\FUNC_01&VEN_hhhh&DEV_hhhh&SUBSYS_hhhhhhhh")
        || encaja(id, "HDAUDIO\\FUNC_02&VEN_hhhh&DEV_hhhh&SUBSYS_hhhhhhhh")
        || encaja(id, "USB\\VID_hhhh&PID_hhhh&REV_hhhh")
        || encaja(id, "USB\\VID_hhhh&PID_hhhh&REV_hhhh&MI_hh");
}

// The real program's device list of this computer is what the listing function gives for
// the system's own sources, line for line, with the same exit status; every line is a
// hardware ID as Windows writes it, a tab and a description.
TEST(LineaComandos, DispositivosDeEsteEquipo)
{
    std::ostringstream salida;
    std::ostringstream errores;
    const int estado
        = util::listarDispositivos(salida, errores, plataforma::OrigenesDispositivos {});

    const auto res = correrQuelvar({"--dispositivos"});
    EXPECT_EQ(res.estado, estado);
    EXPECT_EQ(res.salida, salida.str());
    EXPECT_EQ(res.error, errores.str());

    std::istringstream lineas(res.salida);
    for (std::string linea; std::getline(lineas, linea);)
        EXPECT_TRUE(tieneFormaDeDispositivo(linea)) << linea;

    const auto mal = correrQuelvar({"--dispositivos", "/a", "/b"});
    EXPECT_EQ(mal.estado, 2);
    EXPECT_EQ(mal.salida, "");
    EXPECT_EQ(mal.error, prefijoOrden() + "sobra el argumento «/b»\n" + textoPruebeAyuda() + "\n");
}

// The children above run with no display and a platform that does not exist: the window
// cannot start there, so it is not a display that lets them work.
// A folder the walk cannot open because its path is too long: one line naming it on
// standard error, and exit status 2 although a match was listed.
TEST(LineaComandos, UnMensajeDeErrorSaleConDos)
{
    prueba::Arbol arbol;
    arbol.archivo("m.inf", "VEN_0E01&DEV_0100\r\n");
    const std::string nombre(250, 'n');
    std::vector<int> fds {open(arbol.ruta().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    std::size_t largo = arbol.ruta().size();
    while (largo <= 4096 + 255) {
        ASSERT_EQ(mkdirat(fds.back(), nombre.c_str(), 0755), 0);
        fds.push_back(openat(fds.back(), nombre.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_GE(fds.back(), 0);
        largo += 1 + nombre.size();
    }
    const auto res = correrQuelvar({arbol.ruta(), "0E01", "0100"});
    EXPECT_EQ(res.estado, 2);
    EXPECT_EQ(res.salida, arbol.ruta("m.inf") + ":VEN_0E01&DEV_0100\n");
    // The first folder whose path is PATH_MAX long or longer.
    std::string demasiado = arbol.ruta();
    while (demasiado.size() < PATH_MAX)
        demasiado += "/" + nombre;
    EXPECT_EQ(res.error,
        prefijoOrden() + demasiado + ": Error de acceso a la ruta o al archivo (error 75)\n"
            + cierre(1));
    for (std::size_t i = fds.size() - 1; i > 0; --i) {
        close(fds[i]);
        EXPECT_EQ(unlinkat(fds[i - 1], nombre.c_str(), AT_REMOVEDIR), 0);
    }
    close(fds[0]);
}

// What the unprivileged user cannot read, run for real as that user: each file or folder
// refused is one line naming it, the walk goes on, and the status is 2 though matches were
// listed. A folder given that cannot be reached is named as it was given.
TEST(LineaComandos, LoQueNoSePuedeLeerSeNombraYSaleConDos)
{
    prueba::Arbol arbol;
    arbol.archivo("abierta/a.inf", "VEN_0E01&DEV_0100 a\r\n");
    arbol.archivo("archivo/c.inf", "VEN_0E01&DEV_0100 c\r\n");
    arbol.archivo("archivo/d.inf", "VEN_0E01&DEV_0100 d\r\n");
    arbol.archivo("cerrada/b.inf", "VEN_0E01&DEV_0100 b\r\n");
    arbol.archivo("cerrada/dentro/e.inf", "VEN_0E01&DEV_0100 e\r\n");
    arbol.archivo("z/z.inf", "VEN_0E01&DEV_0100 z\r\n");
    prueba::abrirParaTodos(arbol.ruta());
    arbol.permisos("archivo/c.inf", 0600);
    arbol.permisos("cerrada", 0700);

    const std::vector<std::vector<std::string>> llamadas = {
        {arbol.ruta(), "0E01", "0100"},
        {arbol.ruta("cerrada"), "0E01", "0100"},
        {arbol.ruta("cerrada/dentro"), "0E01", "0100"},
    };
    const auto resultado = prueba::ejecutarSinPrivilegios([&] {
        std::vector<std::string> vistos;
        for (const auto &argumentos : llamadas) {
            const auto res = correrQuelvar(argumentos);
            vistos.insert(vistos.end(), {std::to_string(res.estado), res.salida, res.error});
        }
        return vistos;
    });
    ASSERT_TRUE(resultado.completo) << resultado.fallo;
    const std::string negado = ": Permiso denegado (error 70)\n";
    const auto linea = [&](const std::string &archivo, const std::string &letra) {
        return arbol.ruta(archivo) + ":VEN_0E01&DEV_0100 " + letra + "\n";
    };
    EXPECT_EQ(resultado.observaciones,
        (std::vector<std::string> {
            "2",
            linea("abierta/a.inf", "a") + linea("archivo/d.inf", "d") + linea("z/z.inf", "z"),
            prefijoOrden() + arbol.ruta("archivo/c.inf") + negado + prefijoOrden()
                + arbol.ruta("cerrada") + negado + cierre(3),
            "2",
            "",
            prefijoOrden() + arbol.ruta("cerrada") + negado + cierre(0),
            "2",
            "",
            prefijoOrden() + arbol.ruta("cerrada/dentro") + negado,
        }));
}

TEST_F(ArbolDeMuestra, SalidaQueNoSePuedeEscribir)
{
    prueba::QuelvarEnCurso quelvar({r(""), "0E01", "0100"}, "/dev/full");
    const auto res = quelvar.terminar();
    EXPECT_EQ(res.estado, 2);
    // The count of what was lost is no result: no closing line.
    EXPECT_EQ(res.error, prefijoOrden() + "no se pudo escribir la salida\n");
}

// Counts the files opened in a set of folders while it lives (inotify's IN_OPEN on each).
class VigiaAperturas
{
public:
    VigiaAperturas()
        : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    { }
    ~VigiaAperturas() { close(fd_); }
    VigiaAperturas(const VigiaAperturas &) = delete;
    VigiaAperturas &operator=(const VigiaAperturas &) = delete;

    bool vigilar(const std::string &carpeta)
    {
        return fd_ >= 0 && inotify_add_watch(fd_, carpeta.c_str(), IN_OPEN) >= 0;
    }

    // Files (not the folders themselves) opened since the last call; -1 when events were
    // lost.
    long archivosAbiertos()
    {
        long abiertos = 0;
        alignas(inotify_event) char buf[65536];
        for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) {
            for (ssize_t i = 0; i < n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buf + i);
                if (e->mask & IN_Q_OVERFLOW)
                    return -1;
                if (e->len > 0 && !(e->mask & IN_ISDIR))
                    ++abiertos;
                i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return abiertos;
    }

private:
    int fd_;
};

// A tree of `carpetas` folders, each with one setup file whose long line matches: 64 KiB of
// a pipe holds only a handful of them.
class ArbolGrande : public ::testing::Test
{
protected:
    static constexpr long carpetas = 4000;

    void SetUp() override
    {
        for (long i = 0; i < carpetas; ++i)
            arbol.archivo(carpeta(i) + "/x.inf", linea + "\r\n");
        for (long i = 0; i < carpetas; ++i)
            ASSERT_TRUE(vigia.vigilar(arbol.ruta(carpeta(i))));
    }

    static std::string carpeta(long i)
    {
        char nombre[32];
        std::snprintf(nombre, sizeof nombre, "f%04ld", i);
        return nombre;
    }

    // What was listed is the walk's first folders, whole lines, in order.
    void comprobarPrincipio(const std::string &salida)
    {
        const auto lineas = partirLineas(salida, "\n");
        for (std::size_t i = 0; i < lineas.size(); ++i)
            ASSERT_EQ(
                lineas[i], arbol.ruta(carpeta(static_cast<long>(i)) + "/x.inf") + ":" + linea);
    }

    prueba::Arbol arbol;
    VigiaAperturas vigia;
    const std::string linea = "PCI\\VEN_0E01&DEV_0100 " + std::string(3000, 'x');
};

// The first match that cannot be written stops the search as Detener does: the message,
// status 2, no closing count, and the walk goes no further than the look-ahead had read
// (at most twice 64 items for each of at most 16 workers), far from the whole tree.
TEST_F(ArbolGrande, UnaEscrituraFallidaDetieneLaBusqueda)
{
    ASSERT_EQ(vigia.archivosAbiertos(), 0);
    struct Caso
    {
        const char *nombre;
        const char *salida; // nullptr: a pipe the test reads one line of and then closes
    };
    for (const Caso &c : {Caso {"disco lleno", "/dev/full"}, Caso {"tubería cerrada", nullptr}}) {
        SCOPED_TRACE(c.nombre);
        prueba::QuelvarEnCurso quelvar(
            {arbol.ruta(), "0E01", "0100"}, c.salida ? c.salida : "", prueba::Sigpipe::ignorado);
        std::string leido;
        if (!c.salida) {
            ASSERT_TRUE(quelvar.leerLineasYCerrar(1, leido));
        }
        const auto res = quelvar.terminar();
        EXPECT_EQ(res.estado, 2);
        EXPECT_EQ(res.error, prefijoOrden() + "no se pudo escribir la salida\n");
        comprobarPrincipio(leido);
        const long abiertos = vigia.archivosAbiertos();
        EXPECT_GT(abiertos, 0);
        EXPECT_LT(abiertos, carpetas / 2);
    }
}

// With SIGPIPE as it comes, a reader that goes (| head -1) ends the program at once and
// quietly, with 128 + SIGPIPE, as any filter ends.
TEST_F(ArbolGrande, TuberiaCerradaSinIgnorarSigpipe)
{
    prueba::QuelvarEnCurso quelvar({arbol.ruta(), "0E01", "0100"});
    std::string leido;
    ASSERT_TRUE(quelvar.leerLineasYCerrar(1, leido));
    const auto res = quelvar.terminar();
    EXPECT_EQ(res.estado, 128 + SIGPIPE);
    EXPECT_EQ(res.error, "");
    comprobarPrincipio(leido);
    const long abiertos = vigia.archivosAbiertos();
    EXPECT_GT(abiertos, 0);
    EXPECT_LT(abiertos, carpetas / 2);
}

// What prints and ends says so too when its output cannot be written: it is no success.
TEST(LineaComandos, AyudaVersionYDispositivosQueNoSePuedenEscribir)
{
    std::ostringstream dispositivos, erroresDispositivos;
    const int estadoDispositivos = util::listarDispositivos(
        dispositivos, erroresDispositivos, plataforma::OrigenesDispositivos {});
    struct Caso
    {
        const char *opcion;
        int estado;
        std::string error;
    };
    const std::string aviso = prefijoOrden() + "no se pudo escribir la salida\n";
    const Caso casos[] = {
        {"--help", 2, aviso},
        {"-V", 2, aviso},
        // Nothing to write (no device here) is nothing lost.
        {"--dispositivos", dispositivos.str().empty() ? estadoDispositivos : 2,
            erroresDispositivos.str() + (dispositivos.str().empty() ? "" : aviso)},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.opcion);
        prueba::QuelvarEnCurso quelvar({caso.opcion}, "/dev/full");
        const auto res = quelvar.terminar();
        EXPECT_EQ(res.estado, caso.estado);
        EXPECT_EQ(res.error, caso.error);
    }
}

TEST(LineaComandos, RutaQueNoEsUtf8)
{
    prueba::Arbol arbol;
    const std::string carpeta = "caf\xE9";
    arbol.archivo(carpeta + "/x.inf", "VEN_0E01&DEV_0100\n");
    const std::string ruta = arbol.ruta(carpeta + "/x.inf");

    const auto simple = correrQuelvar({arbol.ruta(), "0E01", "0100"});
    EXPECT_EQ(simple.estado, 0);
    EXPECT_EQ(simple.salida, ruta + ":VEN_0E01&DEV_0100\n");

    const auto json = correrQuelvar({"--json", arbol.ruta(), "0E01", "0100"});
    EXPECT_EQ(json.estado, 0);
    EXPECT_EQ(json.salida,
        "{\"archivo\":{\"bytes\":\"" + base64(ruta) + "\"},\"linea\":\"VEN_0E01&DEV_0100\"}\n");
    EXPECT_EQ(json.error, cierre(1));
}

// With standard error a terminal: "Buscando en …" rewritten in place, control characters
// as '?', cut to the width, and cleared at the end, but only beside output that does not
// land on that line unasked: the same terminal (the line is cleared before each match), a
// file, or /dev/null. Never beside a pipe, whose reader may show it on the same terminal,
// nor beside another terminal.
TEST(LineaComandos, ProgresoSoloEnUnaTerminal)
{
    using Destino = prueba::SalidaJuntoATerminal;
    prueba::Arbol arbol;
    arbol.archivo("x.inf", "VEN_0E01&DEV_0100 uno\n");
    arbol.archivo("d\x01/y.inf", "VEN_0E01&DEV_0100 dos\n");
    const std::string uno = arbol.ruta("x.inf") + ":VEN_0E01&DEV_0100 uno";
    const std::string dos = arbol.ruta("d\x01/y.inf") + ":VEN_0E01&DEV_0100 dos";
    const std::string progreso = "Buscando en " + arbol.ruta("d?");
    const std::string borrar = "\r\x1b[K";
    // The terminal turns each line feed into CR LF.
    const std::string fin = "Busqueda finalizada. 2 coincidencias encontradas\r\n";
    const std::string conProgreso = "\r" + progreso + "\x1b[K" + borrar + fin;

    struct Caso
    {
        const char *nombre;
        int columnas;
        Destino salida;
        std::string terminal;
        std::string aparte; // what standard output got elsewhere
    };
    const std::size_t corto = 20;
    const Caso casos[] = {
        {"salida en la misma terminal", 200, Destino::mismaTerminal,
            uno + "\r\n" + "\r" + progreso + "\x1b[K" + borrar + dos + "\r\n" + fin, ""},
        {"línea cortada al ancho", static_cast<int>(corto) + 1, Destino::mismaTerminal,
            uno + "\r\n" + "\r" + progreso.substr(0, corto) + "\x1b[K" + borrar + dos + "\r\n"
                + fin,
            ""},
        {"salida en un archivo", 200, Destino::archivo, conProgreso, uno + "\n" + dos + "\n"},
        {"salida en /dev/null", 200, Destino::nulo, conProgreso, ""},
        {"salida en una tubería", 200, Destino::tuberia, fin, uno + "\n" + dos + "\n"},
        {"salida en otra terminal", 200, Destino::otraTerminal, fin, uno + "\r\n" + dos + "\r\n"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto res
            = correrQuelvarEnTerminal({arbol.ruta(), "0E01", "0100"}, c.columnas, c.salida);
        EXPECT_EQ(res.estado, 0);
        EXPECT_EQ(res.salida, c.terminal);
        EXPECT_EQ(res.error, c.aparte);
    }
}

#ifdef QUELVAR_GENERAR
// A collection from the benchmarks' generator (vendor, class, model and version folders,
// mixed extension case, UTF-16 files, binaries), checked against its manifest: per folder
// the planted file that comes first in its listing, folders depth first in listing order.
TEST(LineaComandos, ColeccionGeneradaSegunSuManifiesto)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(QProcess::execute(QStringLiteral(QUELVAR_GENERAR),
                  {dir.path(), QStringLiteral("6"), QStringLiteral("11")}),
        0);
    const bench::Manifiesto m
        = bench::leerManifiesto((dir.path() + QStringLiteral("/manifiesto.txt")).toStdString());
    const std::vector<bench::Siembra> orden = bench::enOrdenDeRecorrido(m);
    ASSERT_GT(orden.size(), 3u);

    const std::string raiz = dir.path().toStdString() + "/arbol";
    std::string simple, json;
    for (const bench::Siembra &s : orden) {
        const std::string ruta = raiz + "/" + s.carpeta + "/" + s.archivo;
        const std::string linea
            = QString::fromUtf8(s.linea.data(), qsizetype(s.linea.size())).toStdString();
        simple += ruta + ":" + linea + "\n";
        json += "{\"archivo\":" + cadenaJson(ruta) + ",\"linea\":" + cadenaJson(linea) + "}\n";
    }
    const auto res = correrQuelvar({raiz, m.ven, m.dev, m.subsys});
    EXPECT_EQ(res.estado, 0);
    EXPECT_EQ(res.salida, simple);
    EXPECT_EQ(res.error, cierre(static_cast<long>(orden.size())));
    const auto resJson = correrQuelvar({"--json", raiz, m.ven, m.dev, m.subsys});
    EXPECT_EQ(resJson.estado, 0);
    EXPECT_EQ(resJson.salida, json);
}
#endif

// Ctrl-C while the program waits on a full pipe: it stops as Detener does, within the
// pump's bound, prints the closing line with what it listed, and exits with 130.
TEST(LineaComandos, CtrlCDetieneLaBusqueda)
{
    prueba::Arbol arbol;
    constexpr int carpetas = 4000;
    for (int i = 0; i < carpetas; ++i) {
        char nombre[16];
        std::snprintf(nombre, sizeof nombre, "f%04d", i);
        arbol.archivo(std::string(nombre) + "/x.inf",
            "PCI\\VEN_0E01&DEV_0100 una línea de coincidencia algo larga\r\n");
    }
    prueba::QuelvarEnCurso quelvar({arbol.ruta(), "0E01", "0100"});
    // The output pipe is full, so the search is under way and its handler is in place.
    ASSERT_TRUE(quelvar.esperarSalidaPendiente(60000));
    quelvar.senal(SIGINT);
    const auto res = quelvar.terminar();
    EXPECT_EQ(res.estado, 130);
    const auto lineas = partirLineas(res.salida, "\n");
    EXPECT_GT(lineas.size(), 0u);
    EXPECT_LT(lineas.size(), static_cast<std::size_t>(carpetas));
    EXPECT_EQ(res.error, cierre(static_cast<long>(lineas.size())));
    // What was listed is the walk's first folders, whole lines, in order.
    for (std::size_t i = 0; i < lineas.size(); ++i) {
        char nombre[32];
        std::snprintf(nombre, sizeof nombre, "f%04zu", i);
        ASSERT_EQ(lineas[i],
            arbol.ruta(std::string(nombre) + "/x.inf")
                + ":PCI\\VEN_0E01&DEV_0100 una línea de coincidencia algo larga");
    }
}

// A match reaches a pipe when it is found, not when the search ends: here the search goes
// on inside a file that takes minutes to read, until Ctrl-C.
TEST(LineaComandos, CadaCoincidenciaSaleAlEncontrarla)
{
    prueba::Arbol arbol;
    arbol.archivo("a/x.inf", "VEN_0E01&DEV_0100\r\n");
    arbol.archivo("b/x.inf", "");
    // 64 GiB of holes and no line break: read for minutes, stored in no block.
    ASSERT_EQ(truncate(arbol.ruta("b/x.inf").c_str(), 64LL << 30), 0);
    const std::string primera = arbol.ruta("a/x.inf") + ":VEN_0E01&DEV_0100\n";

    prueba::QuelvarEnCurso quelvar({arbol.ruta(), "0E01", "0100"});
    EXPECT_TRUE(quelvar.esperarSalidaPendiente(static_cast<int>(primera.size()), 20));
    quelvar.senal(SIGINT);
    const auto res = quelvar.terminar();
    EXPECT_EQ(res.estado, 130);
    EXPECT_EQ(res.salida, primera);
    EXPECT_EQ(res.error, cierre(1));
}

TEST(LineaComandos, LeerArgumentos)
{
    struct Caso
    {
        const char *nombre;
        std::vector<std::string> argumentos;
        Accion accion;
        bool incluirSubdirs = true;
        bool json = false;
        // carpeta, ven, dev, subsys
        std::vector<std::string> busqueda = {};
    };
    const Caso casos[] = {
        {"búsqueda", {"c", "8086", "15b8"}, Accion::buscar, true, false, {"c", "8086", "15b8", ""}},
        {"con subsistema", {"c", "8086", "15b8", "1043"}, Accion::buscar, true, false,
            {"c", "8086", "15b8", "1043"}},
        {"una cifra basta", {"c", "1", "2", "3"}, Accion::buscar, true, false,
            {"c", "1", "2", "3"}},
        {"subsistema vacío", {"c", "1", "2", ""}, Accion::buscar, true, false, {"c", "1", "2", ""}},
        {"opciones en cualquier sitio", {"c", "--json", "1", "-s", "2"}, Accion::buscar, false,
            true, {"c", "1", "2", ""}},
        {"opciones cortas juntas", {"-ss", "c", "1", "2"}, Accion::buscar, false, false,
            {"c", "1", "2", ""}},
        {"prefijos de opciones largas", {"--jso", "--sin", "c", "1", "2"}, Accion::buscar, false,
            true, {"c", "1", "2", ""}},
        {"-- termina las opciones", {"--", "-s", "1", "2"}, Accion::buscar, true, false,
            {"-s", "1", "2", ""}},
        {"tras -- una opción es un argumento", {"c", "--", "--json", "1"}, Accion::uso},
        {"un guion solo es un argumento", {"-", "1", "2"}, Accion::buscar, true, false,
            {"-", "1", "2", ""}},
        {"par de lspci", {"c", "8086:15B8"}, Accion::buscar, true, false,
            {"c", "8086", "15B8", ""}},
        {"par de lspci con subsistema", {"c", "8086:15b8", "1043:8672"}, Accion::buscar, true,
            false, {"c", "8086", "15b8", "86721043"}},
        {"par de lspci con subsistema vacío", {"c", "8086:15b8", ""}, Accion::buscar, true, false,
            {"c", "8086", "15b8", ""}},
        {"id de hardware", {"c", "PCI\\VEN_8086&DEV_15B8&SUBSYS_00008086&REV_03"}, Accion::buscar,
            true, false, {"c", "8086", "15B8", "00008086"}},
        {"id de hardware en minúsculas", {"c", "pci\\ven_8086&dev_15b8"}, Accion::buscar, true,
            false, {"c", "8086", "15b8", ""}},
        {"id de audio", {"c", "HDAUDIO\\FUNC_01&VEN_10EC&DEV_0887&SUBSYS_10438445"}, Accion::buscar,
            true, false, {"c", "10EC", "0887", "10438445"}},
        {"ayuda gana", {"-V", "--help", "x"}, Accion::ayuda},
        {"ayuda junto a otras", {"-sh"}, Accion::ayuda},
        {"versión gana a los argumentos", {"c", "-V"}, Accion::version},
        {"versión junto a otra", {"-sV"}, Accion::version},
        {"opción desconocida", {"-S", "c", "1", "2"}, Accion::uso},
        {"ninguno", {}, Accion::uso},
        {"dispositivos", {"--dispositivos"}, Accion::dispositivos},
        {"dispositivos por su prefijo", {"--d"}, Accion::dispositivos},
        {"dispositivos con una carpeta", {"--dispositivos", "c"}, Accion::uso},
        {"dispositivos con --json", {"--json", "--dispositivos"}, Accion::uso},
        {"ayuda gana a dispositivos", {"--dispositivos", "-h"}, Accion::ayuda},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const OrdenLinea o = leerArgumentos(c.argumentos);
        EXPECT_EQ(o.accion, c.accion);
        if (o.accion == Accion::uso) {
            EXPECT_FALSE(o.motivo.empty());
            EXPECT_EQ(o.motivo.find('\n'), std::string::npos) << o.motivo;
            continue;
        }
        if (o.accion != Accion::buscar)
            continue;
        EXPECT_EQ(o.busqueda.incluirSubdirs, c.incluirSubdirs);
        EXPECT_EQ(o.busqueda.json, c.json);
        EXPECT_EQ((std::vector<std::string> {
                      o.busqueda.carpeta, o.busqueda.ven, o.busqueda.dev, o.busqueda.subsys}),
            c.busqueda);
    }
}

// A long option cut short names the one it begins alone; the full name wins over a longer
// one it begins; a prefix of two names both, which is a usage error.
TEST(LineaComandos, OpcionesLargasPorPrefijo)
{
    const std::string_view largas[] = {"--json", "--jota", "--a", "--ab"};
    struct Caso
    {
        const char *escrita;
        std::vector<std::size_t> candidatas;
    };
    const Caso casos[] = {
        {"--json", {0}},
        {"--js", {0}},
        {"--jot", {1}},
        {"--j", {0, 1}},
        {"--", {0, 1, 2, 3}},
        {"--a", {2}},
        {"--ab", {3}},
        {"--abc", {}},
        {"--x", {}},
        {"--JSON", {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.escrita);
        EXPECT_EQ(opcionesLargasPara(largas, c.escrita), c.candidatas);
    }
}

TEST(FormatoSalida, Utf8Base64YJson)
{
    struct CasoUtf8
    {
        const char *nombre;
        std::string texto;
        bool valido;
    };
    const CasoUtf8 utf8[] = {
        {"ASCII", "abc", true},
        {"vacío", "", true},
        {"dos, tres y cuatro bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {"byte suelto", "caf\xE9", false},
        {"continuación sola", "\x80", false},
        {"cortado al final", "\xE2\x82", false},
        {"forma larga", "\xC0\xAF", false},
        {"sustituto", "\xED\xA0\x80", false},
        {"más allá de U+10FFFF", "\xF4\x90\x80\x80", false},
        {"NUL es UTF-8", std::string("a\0b", 3), true},
    };
    for (const CasoUtf8 &c : utf8) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(util::esUtf8(c.texto), c.valido);
    }
    const std::pair<std::string, std::string> b64[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xFF\xFE\x00", 3), "//4A"}};
    for (const auto &[entrada, salida] : b64)
        EXPECT_EQ(base64(entrada), salida);
    EXPECT_EQ(cadenaJson(std::string("\"\\/\b\f\n\r\t\x1F\x7F é\0", 14)),
        std::string("\"\\\"\\\\/\\b\\f\\n\\r\\t\\u001f\x7F é\\u0000\""));
}

// The most workers the variable allows on one folder of 200,000 empty setup files and a
// last one that matches: the match is listed, and the workers beyond what the processors
// run wait for a turn, asleep, rather than hand the lock from one to another. Once, the
// process switched threads some 440,000 times here, over two for each file; now far fewer
// than one a file.
TEST(MuchosTrabajadores, EnUnaCarpetaAnchaNoSeEstorban)
{
    constexpr long vacios = 200000;
    prueba::Arbol arbol;
    const std::filesystem::path carpeta = arbol.ruta("ancha");
    std::filesystem::create_directories(carpeta);
    for (long i = 0; i < vacios; ++i) {
        char nombre[24];
        std::snprintf(nombre, sizeof nombre, "a%06ld.inf", i);
        const int fd = ::open((carpeta / nombre).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const std::string linea = "%d% = i, PCI\\VEN_8086&DEV_1234";
    arbol.archivo("ancha/z.inf", linea + "\r\n");
    const prueba::Variable hilos("QUELVAR_HILOS", std::to_string(util::maxHilos));

    const auto res = correrQuelvar({carpeta.string(), "8086", "1234"}, 120);

    EXPECT_EQ(res.estado, 0) << res.error;
    EXPECT_EQ(res.salida, arbol.ruta("ancha/z.inf") + ":" + linea + "\n");
    EXPECT_LT(res.cambiosDeContexto, vacios);
}

} // namespace
