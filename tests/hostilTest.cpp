// SPDX-License-Identifier: MIT
// Whatever a driver collection holds, the search keeps working, loses no match and closes
// every file. Each case builds its tree and runs through the real window and its Search
// button. The HostilGrande cases hold the largest fixtures and run in the plain build only.

#include "soporte/arbol.h"
#include "soporte/presentador.h"
#include "soporte/proceso.h"
#include "soporte/sinAdelanto.h"
#include "soporte/sinPrivilegios.h"
#include "soporte/sondeo.h"
#include "soporte/ventanaPrueba.h"

#include "frmBusqueda.h"
#include "util/busqueda.h"
#include "util/estado.h"

#include "plataforma/controles_qt.h"
#include "plataforma/descriptor.h"
#include "plataforma/entrada.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;
using Textos = std::vector<std::string>;

const std::string coincide = "%d% = i, PCI\\VEN_8086&DEV_1234";

const std::string cajaRutaNoEncontrada = "error|48|error 76\r\nNo se encontró la ruta de acceso";
const std::string cajaArchivoNoEncontrado
    = "Error|16|Error al leer archivos\r\n\r\n53:No se encontró el archivo";
const std::string cajaAccesoArchivo
    = "Error|16|Error al leer archivos\r\n\r\n75:Error de acceso a la ruta o al archivo";
const std::string cajaAccesoCarpeta = "error|48|error 75\r\nError de acceso a la ruta o al archivo";

std::string final(long n)
{
    return "Busqueda finalizada.\r\n" + std::to_string(n) + " coincidencias encontradas";
}

// The results box after these entries, by the box's own rule.
std::string textoResultados(const Textos &entradas)
{
    std::string texto;
    for (const auto &e : entradas)
        texto += texto.empty() ? e : "\r\n" + e + "\r\n";
    return texto;
}

// The box of file paths after these entries.
std::string textoArchivos(const Textos &entradas)
{
    std::string texto;
    for (const auto &e : entradas)
        texto += (texto.empty() ? "" : "\r\n") + e;
    return texto;
}

std::size_t descriptoresAbiertos()
{
    std::size_t n = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

// What a search left behind, for comparing whole.
struct Resultado
{
    Textos mensajes;
    std::string resultados;
    std::string archivos;
    std::string estado;
    long cuenta = 0;
    bool operator==(const Resultado &) const = default;
};

void PrintTo(const Resultado &r, std::ostream *os)
{
    *os << "{cuenta=" << r.cuenta << " estado=\"" << r.estado << "\" mensajes=[";
    for (const auto &m : r.mensajes)
        *os << "\"" << m << "\" ";
    *os << "] resultados=\"" << r.resultados.substr(0, 2000) << "\" archivos=\""
        << r.archivos.substr(0, 2000) << "\"}";
}

class Hostil : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prueba::reiniciarEstado();
        frm.show();
    }

    // Types the folder and the IDs 8086/1234, clicks Search and tells what it left. Every
    // file the search opened is closed again by the time it returns.
    Resultado buscar(const std::string &ruta)
    {
        frm.txtDir->setText(ruta);
        frm.txtVen->setText("8086");
        frm.txtDev->setText("1234");
        mensajes.mensajes.clear();
        const auto antes = descriptoresAbiertos();
        QTest::mouseClick(frm.cmdBuscar, Qt::LeftButton);
        EXPECT_EQ(descriptoresAbiertos(), antes);
        EXPECT_EQ(util::enBusqueda, util::falso);
        EXPECT_TRUE(frm.cmdBuscar->isEnabled());
        return {prueba::resumen(mensajes.mensajes), frm.txtResultados->Text(),
            frm.txtArchivos->Text(), frm.lblEstado->Caption(), util::numCoincidencias};
    }

    prueba::Arbol arbol;
    prueba::PresentadorGrabador mensajes;
    FrmBusqueda frm;
};

// Links to folders are never walked, so a loop ends and a folder elsewhere is not searched
// through them; links to files are read as the file and listed under the link's path; a
// dangling link is passed over. A chosen folder that is itself a link is followed.
TEST_F(Hostil, EnlacesACarpetasNoSeRecorrenYEnlacesAArchivosSeLeen)
{
    prueba::Arbol fuera;
    fuera.archivo("ajena/a.inf", coincide + " ajena\r\n");
    const auto destino = fuera.archivo("suelto.inf", coincide + " por enlace\r\n");
    arbol.archivo("a/m.inf", coincide + " a\r\n");
    arbol.enlace("a/bucle", "..");
    arbol.enlace("a/raiz", arbol.ruta());
    arbol.enlace("a/zz/bucleHondo", "../..");
    arbol.enlace("b/ajena", fuera.ruta("ajena"));
    arbol.enlace("b/enlace.inf", destino);
    arbol.enlace("c/roto.inf", arbol.ruta("no/existe.inf"));
    arbol.enlace("c/carpeta.inf", arbol.ruta("a"));
    arbol.archivo("c/z.inf", coincide + " c\r\n");

    const Resultado esperado {{},
        textoResultados({"m.inf: " + coincide + " a", "enlace.inf: " + coincide + " por enlace",
            "z.inf: " + coincide + " c"}),
        textoArchivos({arbol.ruta("a/m.inf"), arbol.ruta("b/enlace.inf"), arbol.ruta("c/z.inf")}),
        final(3), 3};
    EXPECT_EQ(buscar(arbol.ruta()), esperado);

    const auto porEnlace = fuera.enlace("aqui", arbol.ruta());
    const Resultado esperadoPorEnlace {{},
        textoResultados({"m.inf: " + coincide + " a", "enlace.inf: " + coincide + " por enlace",
            "z.inf: " + coincide + " c"}),
        textoArchivos(
            {porEnlace + "/a/m.inf", porEnlace + "/b/enlace.inf", porEnlace + "/c/z.inf"}),
        final(3), 3};
    EXPECT_EQ(buscar(porEnlace), esperadoPorEnlace);
}

// A FIFO, a socket and a device named *.inf are left out by type: nothing is opened, so a
// FIFO without a writer and an endless device do not hang the search.
TEST_F(Hostil, FifoSocketYDispositivoNombradosInfSePasanPorAlto)
{
    arbol.fifo("x/a_fifo.inf");
    const auto socketRuta = arbol.ruta("x/b_socket.inf");
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un direccion {};
    direccion.sun_family = AF_UNIX;
    ASSERT_LT(socketRuta.size(), sizeof direccion.sun_path);
    std::memcpy(direccion.sun_path, socketRuta.c_str(), socketRuta.size() + 1);
    ASSERT_EQ(bind(s, reinterpret_cast<const sockaddr *>(&direccion), sizeof direccion), 0);
    // Where the test may make a device node (root, with the right to): /dev/zero's, which
    // never ends if read.
    const bool dispositivo
        = mknod(arbol.ruta("x/c_cero.inf").c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;
    if (!dispositivo)
        std::cerr << "sin nodo de dispositivo: " << std::strerror(errno) << "\n";
    arbol.enlace("x/d_enlaceAFifo.inf", arbol.ruta("x/a_fifo.inf"));
    arbol.archivo("x/z.inf", coincide + "\r\n");

    const auto abiertos = plataforma::ArchivoTexto::contadores().archivosAbiertos;
    const Resultado esperado {{}, "z.inf: " + coincide, arbol.ruta("x/z.inf"), final(1), 1};
    EXPECT_EQ(buscar(arbol.ruta()), esperado);
    EXPECT_EQ(plataforma::ArchivoTexto::contadores().archivosAbiertos - abiertos, 1u);
    close(s);
}

// Something changes in the tree at the engine's pump, between a listing and the lookup or
// opening of what it listed: one box for each, and the walk and the scan go on.
TEST_F(Hostil, LoQueCambiaEntreElListadoYSuUsoDaUnaCajaYSigue)
{
    // The tree changes during the search: nothing may be read ahead of the walk.
    const prueba::SinAdelanto sinAdelanto;
    struct Caso
    {
        const char *nombre;
        // Done while a/x.inf is read: after the root listed b, before b is looked up.
        std::function<void(prueba::Arbol &)> enA;
        // Done while c/1.inf is read: after c listed 2.inf, before it is opened.
        std::function<void(prueba::Arbol &)> enC;
        Textos mensajes;
        bool bSeLee;
        const char *deC;
    };
    const auto nada = [](prueba::Arbol &) {};
    const auto quitarB = [](prueba::Arbol &a) { a.quitar("b"); };
    const auto quitar2 = [](prueba::Arbol &a) { a.quitar("c/2.inf"); };
    const std::vector<Caso> casos {
        {"NadaCambia", nada, nada, {}, true, "2.inf"},
        {"CarpetaQueDesaparece", quitarB, nada, {cajaRutaNoEncontrada}, false, "2.inf"},
        {"CarpetaCambiadaPorArchivo",
            [](prueba::Arbol &a) {
                a.quitar("b");
                a.archivo("b", coincide + "\r\n");
            },
            nada, {cajaRutaNoEncontrada}, false, "2.inf"},
        {"ArchivoQueDesaparece", nada, quitar2, {cajaArchivoNoEncontrado}, true, "3.inf"},
        {"ArchivoCambiadoPorFifo", nada,
            [](prueba::Arbol &a) {
                a.quitar("c/2.inf");
                a.fifo("c/2.inf");
            },
            {cajaAccesoArchivo}, true, "3.inf"},
        {"ArchivoCambiadoPorCarpeta", nada,
            [](prueba::Arbol &a) {
                a.quitar("c/2.inf");
                a.carpeta("c/2.inf");
            },
            {cajaAccesoArchivo}, true, "3.inf"},
        {"CarpetaYArchivoQueDesaparecen", quitarB, quitar2,
            {cajaRutaNoEncontrada, cajaArchivoNoEncontrado}, false, "3.inf"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        prueba::reiniciarEstado();
        prueba::Arbol t;
        t.archivo("a/x.inf", "uno\r\ndos\r\ntres\r\n");
        t.archivo("b/m.inf", coincide + " b\r\n");
        t.archivo("c/1.inf", "uno\r\ndos\r\n");
        t.archivo("c/2.inf", coincide + " 2\r\n");
        t.archivo("c/3.inf", coincide + " 3\r\n");
        t.archivo("d/m.inf", coincide + " d\r\n");
        bool hechoEnA = false;
        bool hechoEnC = false;
        // Each change is made at the first pump hand-over once its folder is announced:
        // inside the replay of that folder's file, so after its listing. (A hand-over made
        // while the window waits for the listing itself is not a pump call.)
        long entregasEnA = -1;
        long entregasEnC = -1;
        const auto enLectura = [&](const char *carpeta, long &entregas, bool &hecho,
                                   const std::function<void(prueba::Arbol &)> &cambio) {
            if (hecho || frm.lblEstado->Caption() != "Buscando en " + t.ruta(carpeta))
                return;
            if (entregas < 0) {
                entregas = frm.bomba().entregas();
                return;
            }
            if (frm.bomba().entregas() != entregas) {
                cambio(t);
                hecho = true;
            }
        };
        prueba::Sondeo sondeo([&] {
            if (util::enBusqueda == util::falso)
                return !hechoEnA;
            enLectura("a", entregasEnA, hechoEnA, caso.enA);
            enLectura("c", entregasEnC, hechoEnC, caso.enC);
            return true;
        });

        const auto r = buscar(t.ruta());

        EXPECT_TRUE(hechoEnA && hechoEnC);
        Textos resultados;
        Textos archivos;
        if (caso.bSeLee) {
            resultados.push_back("m.inf: " + coincide + " b");
            archivos.push_back(t.ruta("b/m.inf"));
        }
        const std::string deC = caso.deC;
        resultados.push_back(deC + ": " + coincide + " " + deC.substr(0, 1));
        archivos.push_back(t.ruta("c/" + deC));
        resultados.push_back("m.inf: " + coincide + " d");
        archivos.push_back(t.ruta("d/m.inf"));
        const long n = static_cast<long>(resultados.size());
        EXPECT_EQ(r,
            (Resultado {
                caso.mensajes, textoResultados(resultados), textoArchivos(archivos), final(n), n}));
    }
}

// Names that are not valid UTF-8 keep their bytes from the listing to the open: found,
// read and listed, and shown in the widgets with a replacement character.
TEST_F(Hostil, NombresQueNoSonUtf8SeEncuentranLeenYListan)
{
    const std::string carpeta = "\xff\xfe carpeta";
    const std::string archivo = "caf\xe9.inf";
    arbol.archivo(carpeta + "/" + archivo, "x\r\n" + coincide + " latin1\r\n");
    arbol.archivo(carpeta + "/\xc3(sub/\x80.INF", coincide + " abajo\r\n");

    const Resultado esperado {{},
        textoResultados(
            {archivo + ": " + coincide + " latin1", "\x80.INF: " + coincide + " abajo"}),
        textoArchivos(
            {arbol.ruta(carpeta + "/" + archivo), arbol.ruta(carpeta + "/\xc3(sub/\x80.INF")}),
        final(2), 2};
    EXPECT_EQ(buscar(arbol.ruta()), esperado);

    const QString fffd(QChar(0xFFFD));
    const QString coincideQ = QString::fromStdString(coincide);
    EXPECT_EQ(frm.txtResultados->toPlainText(),
        "caf" + fffd + ".inf: " + coincideQ + " latin1\n" + fffd + ".INF: " + coincideQ
            + " abajo\n");
    EXPECT_EQ(frm.txtArchivos->toPlainText(),
        QString::fromStdString(arbol.ruta()) + "/" + fffd + fffd + " carpeta/caf" + fffd + ".inf\n"
            + QString::fromStdString(arbol.ruta()) + "/" + fffd + fffd + " carpeta/" + fffd
            + "(sub/" + fffd + ".INF");
}

// A chain of 1000 folders is walked to its end, one call per level, with no box.
TEST_F(Hostil, CadenaDeMilCarpetas)
{
    std::string relativa = "d";
    for (int i = 2; i <= 1000; ++i) {
        relativa += "/d";
        if (i == 500)
            arbol.archivo(relativa + "/mitad.inf", coincide + " 500\r\n");
    }
    arbol.archivo(relativa + "/fondo.inf", coincide + " 1000\r\n");

    const Resultado esperado {{},
        textoResultados({"mitad.inf: " + coincide + " 500", "fondo.inf: " + coincide + " 1000"}),
        textoArchivos({arbol.ruta(relativa.substr(0, 999) + "/mitad.inf"),
            arbol.ruta(relativa + "/fondo.inf")}),
        final(2), 2};
    EXPECT_EQ(buscar(arbol.ruta()), esperado);
}

// Takes the folder `nombre` inside `carpeta` in its place; false, leaving `carpeta` as it
// was, when it cannot be opened.
bool entrar(plataforma::Descriptor &carpeta, const char *nombre)
{
    plataforma::Descriptor hijo(
        openat(carpeta.fd(), nombre, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!hijo.abierto())
        return false;
    carpeta = std::move(hijo);
    return true;
}

// The files of the folder `fd` (not its folders) removed.
void quitarArchivos(int fd)
{
    const int copia = dup(fd);
    DIR *d = copia >= 0 ? fdopendir(copia) : nullptr;
    if (!d)
        return;
    std::vector<std::string> nombres;
    while (const dirent *e = readdir(d)) {
        if (e->d_type != DT_DIR)
            nombres.emplace_back(e->d_name);
    }
    closedir(d);
    for (const auto &n : nombres)
        unlinkat(fd, n.c_str(), 0);
}

// Removes a chain of single folders below `raiz` that may be deeper than any path can name:
// down to its end by descriptors, then back up through "..", one level at a time.
void quitarCadena(const std::string &raiz, const std::vector<std::string> &nombres)
{
    plataforma::Descriptor actual(open(raiz.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::size_t hondura = 0;
    while (hondura < nombres.size() && entrar(actual, nombres[hondura].c_str()))
        ++hondura;
    while (hondura > 0) {
        quitarArchivos(actual.fd());
        if (!entrar(actual, ".."))
            return;
        --hondura;
        unlinkat(actual.fd(), nombres[hondura].c_str(), AT_REMOVEDIR);
    }
}

// A chain of one-letter folders, built by descriptors step by step, as deep as a path may
// name, then two levels more: every folder a path reaches is walked and its match listed;
// a file whose path is too long, and the first folder beyond, are one box each, not a
// crash, and the walk ends.
TEST_F(Hostil, CadenaTanHondaComoPermiteLaRuta)
{
    const std::string raiz = arbol.ruta();
    // The longest path a system call takes.
    const std::size_t limite = PATH_MAX - 1;
    std::vector<std::string> nombres;
    Textos resultados;
    Textos archivos;
    {
        plataforma::Descriptor actual(open(raiz.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_GE(actual.fd(), 0);
        const auto bajar = [&](const std::string &nombre, const std::string &linea) {
            ASSERT_EQ(mkdirat(actual.fd(), nombre.c_str(), 0755), 0) << std::strerror(errno);
            ASSERT_TRUE(entrar(actual, nombre.c_str()));
            nombres.push_back(nombre);
            if (linea.empty())
                return;
            const int f
                = openat(actual.fd(), "m.inf", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ASSERT_GE(f, 0);
            const std::string texto = linea + "\r\n";
            ASSERT_EQ(write(f, texto.data(), texto.size()), static_cast<ssize_t>(texto.size()));
            close(f);
        };
        // Reachable levels, the last one ending 10 or 11 bytes short of the limit; a few
        // of them hold a match.
        std::string ruta = raiz;
        for (int nivel = 1; ruta.size() + 2 <= limite - 10; ++nivel) {
            ruta += "/d";
            const bool conArchivo = nivel == 1 || nivel % 500 == 0 || ruta.size() + 2 > limite - 10;
            const std::string linea
                = conArchivo ? coincide + " nivel " + std::to_string(nivel) : std::string();
            bajar("d", linea);
            if (conArchivo) {
                resultados.push_back("m.inf: " + linea);
                archivos.push_back(ruta + "/m.inf");
            }
        }
        ASSERT_GE(ruta.size(), limite - 11);
        ASSERT_GT(nombres.size(), 1900u);
        // In the last reachable folder, after m.inf, a file whose path is too long to open.
        const std::string largo = std::string(20, 'z') + ".inf";
        const int f = openat(actual.fd(), largo.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(f, 0);
        close(f);
        // Two levels that no path reaches, with matches.
        bajar(std::string(20, 'z'), coincide + " inalcanzable");
        bajar(std::string(20, 'z'), coincide + " inalcanzable");
    }

    const long n = static_cast<long>(resultados.size());
    const Resultado esperado {{cajaAccesoArchivo, cajaAccesoCarpeta}, textoResultados(resultados),
        textoArchivos(archivos), final(n), n};
    EXPECT_EQ(buscar(raiz), esperado);
    quitarCadena(raiz, nombres);
}

// What a setup file may hold: every line ending, no ending at the end, NUL bytes, a line
// longer than the box lists, and the three byte-order marks. One folder per case, so each
// folder lists its first matching line.
TEST_F(Hostil, ContenidosDeArchivo)
{
    const auto utf16 = [](const std::u16string &texto, bool grande) {
        std::string datos = grande ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t u : texto) {
            const char alto = static_cast<char>(u >> 8);
            const char bajo = static_cast<char>(u & 0xFF);
            datos += grande ? alto : bajo;
            datos += grande ? bajo : alto;
        }
        return datos;
    };
    struct Caso
    {
        const char *carpeta;
        std::string contenido;
        // The line listed; empty when the file must give no match.
        std::string linea;
    };
    const std::vector<Caso> casos {
        {"a_nulos", std::string(100000, '\0'), ""},
        {"b_nulosConCoincidencia", std::string(70000, '\0') + "\r\n\0x"s + coincide + "\0\r\n"s,
            "\0x"s + coincide + "\0"s},
        {"c_soloCR", "[Version]\r" + coincide + " cr\rfin\r", coincide + " cr"},
        {"d_sinTerminador", "uno\r\n" + coincide + " ultima", coincide + " ultima"},
        {"e_lfYcrlf", "uno\n\ndos\r\n\r\n" + coincide + " lf\n", coincide + " lf"},
        {"f_utf8ConMarca", "\xEF\xBB\xBF" + coincide + " marca \xC3\xB1\r\n",
            coincide + " marca \xC3\xB1"},
        {"g_utf16le",
            utf16(u"[Strings]\r\n%d% = i, PCI\\VEN_8086&DEV_1234 \u00f1and\u00fa \U0001F600\r\n",
                false),
            coincide
                + " \xC3\xB1"
                  "and\xC3\xBA \xF0\x9F\x98\x80"},
        {"h_utf16be", utf16(u"x\rpci\\ven_8086&dev_1234 be", true), "pci\\ven_8086&dev_1234 be"},
        {"i_utf16SinCoincidenciaComoBytes", utf16(u"PCI\\VEN_8086&DEV_1234", false).substr(2), ""},
        {"j_lineaLarga", std::string(5000, 'L') + coincide + "\r\n", std::string(4096, 'L') + "…"},
    };
    Textos resultados;
    Textos archivos;
    for (const auto &caso : casos) {
        const std::string relativa = std::string(caso.carpeta) + "/archivo.inf";
        arbol.archivo(relativa, caso.contenido);
        if (caso.linea.empty())
            continue;
        resultados.push_back("archivo.inf: " + caso.linea);
        archivos.push_back(arbol.ruta(relativa));
    }

    const long n = static_cast<long>(resultados.size());
    const Resultado esperado {
        {}, textoResultados(resultados), textoArchivos(archivos), final(n), n};
    EXPECT_EQ(buscar(arbol.ruta()), esperado);
}

// Thousands of small folders, each with a match: every one listed, in order, counted.
TEST_F(Hostil, MilesDeCarpetasConCoincidencias)
{
    constexpr int carpetas = 3000;
    Textos resultados;
    Textos archivos;
    for (int i = 0; i < carpetas; ++i) {
        char nombre[16];
        std::snprintf(nombre, sizeof nombre, "c%04d", i);
        const std::string linea = coincide + " " + nombre;
        const std::string relativa = std::string(nombre) + (i % 2 ? "/x.INF" : "/x.inf");
        arbol.archivo(relativa, "[Version]\r\n" + linea + "\r\n");
        resultados.push_back(std::string(i % 2 ? "x.INF" : "x.inf") + ": " + linea);
        archivos.push_back(arbol.ruta(relativa));
    }
    const Resultado esperado {
        {}, textoResultados(resultados), textoArchivos(archivos), final(carpetas), carpetas};
    EXPECT_EQ(buscar(arbol.ruta()), esperado);
}

// ---- Refused access, for real: the window runs in a child as the unprivileged user.

// The fields the child program wrote (see tests/hostil/main.cpp).
struct SalidaHijo
{
    bool completo = false;
    std::string fallo;
    Textos campos;
};

// Runs the window program as uid/gid 65534 with no groups, searching `carpeta`.
SalidaHijo buscarSinPrivilegios(const std::string &carpeta, unsigned segundos = 60)
{
    const auto hijo
        = prueba::ejecutarHijo(QUELVAR_HOSTIL, {carpeta, "8086", "1234"}, true, segundos);
    return {hijo.completo(), hijo.fallo, hijo.campos};
}

// Folders and files the unprivileged user may not read, listed before readable matching
// ones: passed over without a word, and nothing after them is lost; every file the child
// opened is closed again.
TEST_F(Hostil, SinPermisoDeLecturaDeVerdad)
{
    arbol.archivo("A/a.inf", coincide + " A\r\n");
    arbol.archivo("B/cerrada/c.inf", coincide + " cerrada\r\n");
    arbol.archivo("B/cerrada/debajo/d.inf", coincide + " debajo\r\n");
    arbol.archivo("B/sinEntrar/s.inf", coincide + " sinEntrar\r\n");
    arbol.archivo("B/sinEntrar/sub/t.inf", coincide + " sub\r\n");
    arbol.archivo("B/z.inf", coincide + " B\r\n");
    arbol.archivo("C/1.inf", coincide + " negado\r\n");
    arbol.archivo("C/2.inf", coincide + " segundo\r\n");
    arbol.enlace("D/1enlaceANegado.inf", arbol.ruta("C/1.inf"));
    arbol.archivo("D/2.inf", coincide + " D\r\n");
    prueba::abrirParaTodos(arbol.ruta());
    arbol.permisos("B/cerrada", 0700);
    arbol.permisos("B/sinEntrar", 0744);
    arbol.permisos("C/1.inf", 0600);

    const auto todo = buscarSinPrivilegios(arbol.ruta());
    ASSERT_TRUE(todo.completo) << todo.fallo;
    ASSERT_EQ(todo.campos.size(), 7u);
    // Fields 4 and 5: as many descriptors open after the search as before it.
    EXPECT_EQ(todo.campos,
        (Textos {"4", final(4),
            textoResultados({"a.inf: " + coincide + " A", "z.inf: " + coincide + " B",
                "2.inf: " + coincide + " segundo", "2.inf: " + coincide + " D"}),
            textoArchivos({arbol.ruta("A/a.inf"), arbol.ruta("B/z.inf"), arbol.ruta("C/2.inf"),
                arbol.ruta("D/2.inf")}),
            todo.campos[4], todo.campos[4], "0"}));

    // The chosen folder itself may be looked up but not listed.
    const auto cerrada = buscarSinPrivilegios(arbol.ruta("B/cerrada"));
    ASSERT_TRUE(cerrada.completo) << cerrada.fallo;
    ASSERT_EQ(cerrada.campos.size(), 7u);
    EXPECT_EQ(cerrada.campos,
        (Textos {"0", final(0), "", "", cerrada.campos[4], cerrada.campos[4], "0"}));
}

// ---- The largest fixtures: the plain build only.

class HostilGrande : public Hostil
{
};

// A 200 MB setup file of one line, the pattern at its very end: found, and listed cut to
// 4096 bytes and "…"; the folder after it is still searched.
TEST_F(HostilGrande, LineaDe200MBConElPatronAlFinal)
{
    const std::string ruta = arbol.ruta("g/grande.inf");
    arbol.carpeta("g");
    {
        std::ofstream salida(ruta, std::ios::binary);
        const std::string bloque(1 << 20, 'x');
        const std::size_t total = 200u << 20;
        for (std::size_t escrito = 0; escrito + bloque.size() <= total - coincide.size();
             escrito += bloque.size())
            salida.write(bloque.data(), static_cast<std::streamsize>(bloque.size()));
        salida.write(bloque.data(), static_cast<std::streamsize>(bloque.size() - coincide.size()));
        salida << coincide;
        ASSERT_TRUE(salida.good());
    }
    arbol.archivo("h/m.inf", coincide + " despues\r\n");

    const Resultado esperado {{},
        textoResultados(
            {"grande.inf: " + std::string(4096, 'x') + "…", "m.inf: " + coincide + " despues"}),
        textoArchivos({ruta, arbol.ruta("h/m.inf")}), final(2), 2};
    EXPECT_EQ(buscar(arbol.ruta()), esperado);
}

} // namespace
