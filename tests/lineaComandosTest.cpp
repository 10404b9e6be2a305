// SPDX-License-Identifier: MIT
// The command line through the real program in a child process with no display at all:
// what it lists and in which order, its messages and exit statuses, the progress line on a
// terminal, and Ctrl-C. Plus the small pieces it is made of: the arguments and the output
// formats.

#include "lineaComandos.h"
#include "formatoSalida.h"

#include "soporte/arbol.h"
#include "soporte/programa.h"
#include "soporte/ventanaPrueba.h"

#include "util/busqueda.h"
#include "util/dispositivos.h"
#include "util/estado.h"
#include "util/textoMostrado.h"

#include "plataforma/fso.h"

#ifdef QUELVAR_GENERAR
#include "manifiesto.h"

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#endif

#include <gtest/gtest.h>

#include <sstream>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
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
        arbol.archivo("raiz.inf", "[Version]\r\nPCI\\VEN_QV01&DEV_0100 ; raiz\r\n");
        arbol.archivo("b/uno.inf", "nada\r\n");
        arbol.archivo("b/dos.INF",
            "x\r\npci\\ven_qv01&dev_0100&subsys_1\tcon\x01"
            "control\r\n");
        arbol.archivo("b/tres.inf", "VEN_QV01&DEV_0100 tercero\r\n");
        arbol.utf16("A/ancho.inf", "; cabecera\r\nVEN_QV01&DEV_0100 utf16\r\n");
        arbol.archivo("A/hondo/largo.inf", largo + "\r\n");
        arbol.archivo("c/latin1.inf", "VEN_QV01&DEV_0100 caf\xE9\n");
        arbol.archivo("c/leeme.txt", "VEN_QV01&DEV_0100 no se lee\n");
        arbol.archivo("d/otro.inf", "VEN_QV02&DEV_0100\n");
    }

    std::string r(const std::string &relativa) const { return arbol.ruta(relativa); }

    prueba::Arbol arbol;
    const std::string largo = std::string(2000, 'x') + "VEN_QV01&DEV_0100" + std::string(3000, 'y');
    const std::string largoMostrado = largo.substr(0, util::maxLineaMostrada) + "…";
};

TEST_F(ArbolDeMuestra, ListaEnElOrdenDelRecorrido)
{
    const auto res = correrQuelvar({r(""), "QV01", "0100"});
    EXPECT_EQ(res.estado, 0);
    const std::string esperado = r("raiz.inf") + ":PCI\\VEN_QV01&DEV_0100 ; raiz\n"
        + r("A/ancho.inf") + ":VEN_QV01&DEV_0100 utf16\n" + r("A/hondo/largo.inf") + ":"
        + largoMostrado + "\n" + r("b/dos.INF") + ":pci\\ven_qv01&dev_0100&subsys_1\tcon\x01"
        + "control\n" + r("c/latin1.inf") + ":VEN_QV01&DEV_0100 caf\xC3\xA9\n";
    EXPECT_EQ(res.salida, esperado);
    // Not a terminal: the closing line alone, no progress.
    EXPECT_EQ(res.error, cierre(5));
}

TEST_F(ArbolDeMuestra, JsonUnObjetoPorLinea)
{
    const auto res = correrQuelvar({"--json", r(""), "qv01", "0100"});
    EXPECT_EQ(res.estado, 0);
    const auto objeto = [](const std::string &archivo, const std::string &linea) {
        return "{\"archivo\":\"" + archivo + "\",\"linea\":\"" + linea + "\"}\n";
    };
    const std::string esperado = objeto(r("raiz.inf"), "PCI\\\\VEN_QV01&DEV_0100 ; raiz")
        + objeto(r("A/ancho.inf"), "VEN_QV01&DEV_0100 utf16")
        + objeto(r("A/hondo/largo.inf"), largoMostrado)
        + objeto(r("b/dos.INF"), "pci\\\\ven_qv01&dev_0100&subsys_1\\tcon\\u0001control")
        + objeto(r("c/latin1.inf"), "VEN_QV01&DEV_0100 caf\xC3\xA9");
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
        vista, "QV01", "0100", "", r(""), util::verdadero, ventana.configuracion);
    const std::vector<std::string> archivos = partirLineas(ventana.txtArchivos.Text(), "\r\n");
    std::vector<std::string> resultados;
    for (const std::string &e : partirLineas(ventana.txtResultados.Text(), "\r\n"))
        if (!e.empty())
            resultados.push_back(e);
    ASSERT_EQ(archivos.size(), 5u);
    ASSERT_EQ(resultados.size(), archivos.size());

    const auto res = correrQuelvar({r(""), "QV01", "0100"});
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
        const auto res = correrQuelvar({r("b"), "QV01", "0100", opcion});
        EXPECT_EQ(res.estado, 0);
        EXPECT_EQ(res.salida,
            r("b/dos.INF")
                + ":pci\\ven_qv01&dev_0100&subsys_1\tcon\x01"
                  "control\n");
        EXPECT_EQ(res.error, cierre(1));
    }
    const auto raiz = correrQuelvar({"-s", r(""), "QV01", "0100"});
    EXPECT_EQ(raiz.salida, r("raiz.inf") + ":PCI\\VEN_QV01&DEV_0100 ; raiz\n");
}

TEST_F(ArbolDeMuestra, ConSubsistema)
{
    const auto res = correrQuelvar({r(""), "QV01", "0100", "1"});
    EXPECT_EQ(res.estado, 0);
    EXPECT_EQ(res.salida,
        r("b/dos.INF")
            + ":pci\\ven_qv01&dev_0100&subsys_1\tcon\x01"
              "control\n");
}

TEST_F(ArbolDeMuestra, SinCoincidenciasSaleConUno)
{
    const auto res = correrQuelvar({r(""), "QV09", "0100"});
    EXPECT_EQ(res.estado, 1);
    EXPECT_EQ(res.salida, "");
    EXPECT_EQ(res.error, cierre(0));
}

// Bad input: the window's own texts, nothing searched, exit status 2; a wrong command line
// is one line of usage.
TEST_F(ArbolDeMuestra, EntradasNoValidas)
{
    const std::string faltan = "ingresa ruta de directorio válida, VEN y DEV del driver a buscar\n";
    const std::string noExiste = "la ruta ingresada no es válida. Directorio no existe\n";
    struct Caso
    {
        const char *nombre;
        std::vector<std::string> argumentos;
        std::string error; // empty: one line of usage
    };
    const Caso casos[] = {
        {"carpeta que no existe", {r("no/existe"), "QV01", "0100"}, noExiste},
        {"DEV vacío", {r(""), "QV01", ""}, faltan},
        {"VEN vacío", {r(""), "", "0100"}, faltan},
        {"carpeta vacía", {"", "QV01", "0100"}, faltan},
        {"DEV vacío y carpeta que no existe", {r("no/existe"), "QV01", ""}, faltan},
        {"un archivo no es una carpeta", {r("raiz.inf"), "QV01", "0100"}, noExiste},
        {"tras -- un guion es un argumento", {"--", "-s", "QV01", "0100"}, noExiste},
        {"opción desconocida", {"-x", r(""), "QV01", "0100"}, ""},
        {"opción de Qt", {"-platform", "offscreen", r(""), "QV01"}, ""},
        {"faltan argumentos", {r(""), "QV01"}, ""},
        {"sobran argumentos", {r(""), "QV01", "0100", "1", "2"}, ""},
        {"solo opciones", {"--json"}, ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto res = correrQuelvar(c.argumentos);
        EXPECT_EQ(res.estado, 2);
        EXPECT_EQ(res.salida, "");
        if (!c.error.empty()) {
            EXPECT_EQ(res.error, c.error);
            continue;
        }
        EXPECT_EQ(res.error.rfind("quelvar: ", 0), 0u) << res.error;
        EXPECT_NE(res.error.find(usoBreve()), std::string::npos) << res.error;
        EXPECT_EQ(res.error.find('\n'), res.error.size() - 1) << res.error;
    }
}

TEST(LineaComandos, VersionYAyuda)
{
    for (const char *opcion : {"-V", "--version"}) {
        SCOPED_TRACE(opcion);
        const auto res = correrQuelvar({opcion});
        EXPECT_EQ(res.estado, 0);
        EXPECT_EQ(res.salida, std::string("quelvar ") + QUELVAR_VERSION + "\n");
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
             "--dispositivos", "Estado de salida", "Entorno", "QUELVAR_HILOS", "Ejemplo", "130"}) {
        SCOPED_TRACE(parte);
        EXPECT_NE(ayuda.find(parte), std::string::npos);
    }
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
        || encaja(id, "HDAUDIO\\FUNC_02&VEN_hhhh&DEV_hhhh&SUBSYS_hhhhhhhh");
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

    const auto mal = correrQuelvar({"--dispositivos", "/"});
    EXPECT_EQ(mal.estado, 2);
    EXPECT_EQ(mal.salida, "");
    EXPECT_EQ(mal.error.rfind("quelvar: --dispositivos no lleva otros argumentos; uso:", 0), 0u)
        << mal.error;
}

// The children above run with no display and a platform that does not exist: the window
// cannot start there, so it is not a display that lets them work.
TEST(LineaComandos, SinArgumentosLaVentanaNoArrancaSinPantalla)
{
    const auto res = correrQuelvar({}, 60);
    EXPECT_NE(res.estado, 0);
    EXPECT_NE(res.error.find("ninguna"), std::string::npos) << res.error;
}

// A folder the walk cannot open because its path is too long: the message box's text on
// standard error, CR LF as one line break, and exit status 2 although a match was listed.
TEST(LineaComandos, UnMensajeDeErrorSaleConDos)
{
    prueba::Arbol arbol;
    arbol.archivo("m.inf", "VEN_QV01&DEV_0100\r\n");
    const std::string nombre(250, 'n');
    std::vector<int> fds {open(arbol.ruta().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    std::size_t largo = arbol.ruta().size();
    while (largo <= 4096 + 255) {
        ASSERT_EQ(mkdirat(fds.back(), nombre.c_str(), 0755), 0);
        fds.push_back(openat(fds.back(), nombre.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_GE(fds.back(), 0);
        largo += 1 + nombre.size();
    }
    const auto res = correrQuelvar({arbol.ruta(), "QV01", "0100"});
    EXPECT_EQ(res.estado, 2);
    EXPECT_EQ(res.salida, arbol.ruta("m.inf") + ":VEN_QV01&DEV_0100\n");
    EXPECT_EQ(res.error, "error 75\nError de acceso a la ruta o al archivo\n" + cierre(1));
    for (std::size_t i = fds.size() - 1; i > 0; --i) {
        close(fds[i]);
        EXPECT_EQ(unlinkat(fds[i - 1], nombre.c_str(), AT_REMOVEDIR), 0);
    }
    close(fds[0]);
}

TEST_F(ArbolDeMuestra, SalidaQueNoSePuedeEscribir)
{
    prueba::QuelvarEnCurso quelvar({r(""), "QV01", "0100"}, "/dev/full");
    const auto res = quelvar.terminar();
    EXPECT_EQ(res.estado, 2);
    EXPECT_EQ(res.error, "quelvar: no se pudo escribir la salida\n" + cierre(5));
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
    const std::string aviso = "quelvar: no se pudo escribir la salida\n";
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
    arbol.archivo(carpeta + "/x.inf", "VEN_QV01&DEV_0100\n");
    const std::string ruta = arbol.ruta(carpeta + "/x.inf");

    const auto simple = correrQuelvar({arbol.ruta(), "QV01", "0100"});
    EXPECT_EQ(simple.estado, 0);
    EXPECT_EQ(simple.salida, ruta + ":VEN_QV01&DEV_0100\n");

    const auto json = correrQuelvar({"--json", arbol.ruta(), "QV01", "0100"});
    EXPECT_EQ(json.estado, 0);
    EXPECT_EQ(json.salida,
        "{\"archivo\":{\"bytes\":\"" + base64(ruta) + "\"},\"linea\":\"VEN_QV01&DEV_0100\"}\n");
    EXPECT_EQ(json.error, cierre(1));
}

// On a terminal: "Buscando en …" rewritten in place, control characters as '?', cut to
// the width, cleared before a match when the output shares the terminal, and at the end.
TEST(LineaComandos, ProgresoSoloEnUnaTerminal)
{
    prueba::Arbol arbol;
    arbol.archivo("x.inf", "VEN_QV01&DEV_0100 uno\n");
    arbol.archivo("d\x01/y.inf", "VEN_QV01&DEV_0100 dos\n");
    const std::string uno = arbol.ruta("x.inf") + ":VEN_QV01&DEV_0100 uno";
    const std::string dos = arbol.ruta("d\x01/y.inf") + ":VEN_QV01&DEV_0100 dos";
    const std::string progreso = "Buscando en " + arbol.ruta("d?");
    const std::string borrar = "\r\x1b[K";
    // The terminal turns each line feed into CR LF.
    const std::string fin = "Busqueda finalizada. 2 coincidencias encontradas\r\n";

    struct Caso
    {
        const char *nombre;
        int columnas;
        bool salidaEnTerminal;
        std::string terminal;
        std::string tuberia;
    };
    const std::size_t corto = 20;
    const Caso casos[] = {
        {"salida en la misma terminal", 200, true,
            uno + "\r\n" + "\r" + progreso + "\x1b[K" + borrar + dos + "\r\n" + fin, ""},
        {"línea cortada al ancho", static_cast<int>(corto) + 1, true,
            uno + "\r\n" + "\r" + progreso.substr(0, corto) + "\x1b[K" + borrar + dos + "\r\n"
                + fin,
            ""},
        {"salida en una tubería", 200, false, "\r" + progreso + "\x1b[K" + borrar + fin,
            uno + "\n" + dos + "\n"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto res = correrQuelvarEnTerminal(
            {arbol.ruta(), "QV01", "0100"}, c.columnas, c.salidaEnTerminal);
        EXPECT_EQ(res.estado, 0);
        EXPECT_EQ(res.salida, c.terminal);
        EXPECT_EQ(res.error, c.tuberia);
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
    std::map<std::string, bench::Siembra> porCarpeta;
    for (const bench::Siembra &s : bench::siembras(m)) {
        auto [it, nueva] = porCarpeta.try_emplace(s.carpeta, s);
        if (!nueva && plataforma::antesEnListado(s.archivo, it->second.archivo))
            it->second = s;
    }
    std::vector<bench::Siembra> orden;
    for (const auto &[carpeta, s] : porCarpeta)
        orden.push_back(s);
    std::sort(orden.begin(), orden.end(), [](const bench::Siembra &a, const bench::Siembra &b) {
        const auto x = partirLineas(a.carpeta, "/"), y = partirLineas(b.carpeta, "/");
        return std::lexicographical_compare(
            x.begin(), x.end(), y.begin(), y.end(), [](const std::string &p, const std::string &q) {
                return plataforma::antesEnListado(p, q);
            });
    });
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
            "PCI\\VEN_QV01&DEV_0100 una línea de coincidencia algo larga\r\n");
    }
    prueba::QuelvarEnCurso quelvar({arbol.ruta(), "QV01", "0100"});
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
                + ":PCI\\VEN_QV01&DEV_0100 una línea de coincidencia algo larga");
    }
}

// A match reaches a pipe when it is found, not when the search ends: here the search goes
// on inside a file that takes minutes to read, until Ctrl-C.
TEST(LineaComandos, CadaCoincidenciaSaleAlEncontrarla)
{
    prueba::Arbol arbol;
    arbol.archivo("a/x.inf", "VEN_QV01&DEV_0100\r\n");
    arbol.archivo("b/x.inf", "");
    // 64 GiB of holes and no line break: read for minutes, stored in no block.
    ASSERT_EQ(truncate(arbol.ruta("b/x.inf").c_str(), 64LL << 30), 0);
    const std::string primera = arbol.ruta("a/x.inf") + ":VEN_QV01&DEV_0100\n";

    prueba::QuelvarEnCurso quelvar({arbol.ruta(), "QV01", "0100"});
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
        bool incluirSubdirs;
        bool json;
        std::vector<std::string> operandos;
    };
    const Caso casos[] = {
        {"búsqueda", {"c", "v", "d"}, Accion::buscar, true, false, {"c", "v", "d"}},
        {"con subsistema", {"c", "v", "d", "s"}, Accion::buscar, true, false, {"c", "v", "d", "s"}},
        {"opciones en cualquier sitio", {"c", "--json", "v", "-s", "d"}, Accion::buscar, false,
            true, {"c", "v", "d"}},
        {"-- termina las opciones", {"--", "-s", "--json", "d"}, Accion::buscar, true, false,
            {"-s", "--json", "d"}},
        {"un guion solo es un argumento", {"-", "v", "d"}, Accion::buscar, true, false,
            {"-", "v", "d"}},
        {"ayuda gana", {"-V", "--help", "x"}, Accion::ayuda, true, false, {"x"}},
        {"versión gana a los argumentos", {"c", "-V"}, Accion::version, true, false, {"c"}},
        {"opción desconocida", {"-S", "c", "v", "d"}, Accion::uso, true, false, {}},
        {"opciones juntas no", {"-sV"}, Accion::uso, true, false, {}},
        {"ninguno", {}, Accion::uso, true, false, {}},
        {"dispositivos", {"--dispositivos"}, Accion::dispositivos, true, false, {}},
        {"dispositivos con una carpeta", {"--dispositivos", "c"}, Accion::uso, true, false, {}},
        {"dispositivos con --json", {"--json", "--dispositivos"}, Accion::uso, true, false, {}},
        {"ayuda gana a dispositivos", {"--dispositivos", "-h"}, Accion::ayuda, true, false, {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const OrdenLinea o = leerArgumentos(c.argumentos);
        EXPECT_EQ(o.accion, c.accion);
        if (o.accion == Accion::uso) {
            EXPECT_FALSE(o.motivo.empty());
            continue;
        }
        EXPECT_EQ(o.incluirSubdirs, c.incluirSubdirs);
        EXPECT_EQ(o.json, c.json);
        EXPECT_EQ(o.operandos, c.operandos);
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

} // namespace
