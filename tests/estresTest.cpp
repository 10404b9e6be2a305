// SPDX-License-Identifier: MIT
// Random small trees searched with 1, 2 and 8 workers, with a stop raised inside the k-th
// pump call: whatever the number of workers, the window sees the same boxes, captions,
// message boxes, count and pump calls as with one. Seeded: QUELVAR_SEMILLA sets the first
// seed (each tree's seed is printed when a case fails).

#include "soporte/arbol.h"
#include "soporte/presentador.h"
#include "soporte/sinPrivilegios.h"
#include "soporte/ventanaPrueba.h"

#include "util/busqueda.h"
#include "util/estado.h"

#include "plataforma/entrada.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string coincide = "%d% = i, PCI\\VEN_8086&DEV_1234";

// What the window showed of one search.
struct Visto
{
    std::string resultados;
    std::string archivos;
    std::vector<std::string> rotulos;
    std::vector<std::string> mensajes;
    std::int32_t cuenta = 0;
    long bombeos = 0;
    bool operator==(const Visto &) const = default;
};

std::string describir(const Visto &v)
{
    std::ostringstream s;
    s << "cuenta=" << v.cuenta << " bombeos=" << v.bombeos << "\nresultados=" << v.resultados
      << "\narchivos=" << v.archivos << "\nrotulos:";
    for (const auto &r : v.rotulos)
        s << "\n  " << r;
    s << "\nmensajes:";
    for (const auto &m : v.mensajes)
        s << "\n  " << m;
    return s.str();
}

std::uint64_t abiertos()
{
    return plataforma::ArchivoTexto::contadores().archivosAbiertos;
}

// One search of `raiz` with `hilos` workers; a stop is raised inside the k-th pump call
// (0: none), and `alParar`, if given, runs right after it, still inside that call.
// `trasParar` gets how many files were opened after the stop.
Visto buscar(const std::string &raiz, unsigned hilos, long k, std::uint64_t &trasParar,
    const std::function<void(std::uint64_t abiertosAlParar)> &alParar = {})
{
    prueba::reiniciarEstado();
    prueba::VentanaPrueba ventana;
    ventana.configuracion.hilos = hilos;
    prueba::PresentadorGrabador mensajes;
    std::uint64_t abiertosAlParar = 0;
    ventana.bomba.alBombear = [&] {
        if (ventana.bomba.llamadas == k) {
            util::detenerBusqueda = util::verdadero;
            abiertosAlParar = abiertos();
            if (alParar)
                alParar(abiertosAlParar);
        }
    };
    auto vista = ventana.vista();
    util::buscarEnDirectorio(
        vista, "8086", "1234", "", raiz, util::verdadero, ventana.configuracion);
    trasParar = abiertosAlParar == 0 ? 0 : abiertos() - abiertosAlParar;
    return {ventana.txtResultados.Text(), ventana.txtArchivos.Text(), ventana.lblEstado.historial,
        prueba::resumen(mensajes.mensajes), util::numCoincidencias, ventana.bomba.llamadas};
}

// The text of a setup file: some lines, matching or not, CR LF, LF or lone CR.
std::string texto(std::mt19937 &azar, bool puedeCoincidir)
{
    std::string t;
    const int lineas = static_cast<int>(azar() % 40);
    const char *fines[] = {"\r\n", "\n", "\r"};
    const char *fin = fines[azar() % 3];
    for (int i = 0; i < lineas; ++i) {
        if (puedeCoincidir && azar() % 4 == 0)
            t += (azar() % 2 ? coincide : "x pci\\ven_8086&dev_1234 y") + std::to_string(i);
        else
            t += "HKR,,linea" + std::to_string(i);
        t += fin;
    }
    return t;
}

// A random tree of a few folders: setup files of every case of name, UTF-16 ones, other
// files holding the ID, links to files, dangling links, links to folders, empty files
// and, when `negados` is given, files and folders for the unprivileged user not to read
// (listed there, to be refused once the tree is opened to that user).
void arbolAleatorio(prueba::Arbol &arbol, std::mt19937 &azar, std::vector<std::string> *negados,
    const std::string &carpeta = "r", int hondura = 0)
{
    arbol.carpeta(carpeta);
    const char *nombres[] = {"a.inf", "B.INF", "c.Inf", "d.inf", "e.txt", "f.inf.bak"};
    const int archivos = static_cast<int>(azar() % 6);
    std::string anterior;
    for (int i = 0; i < archivos; ++i) {
        const std::string rel = carpeta + "/" + std::to_string(azar() % 100) + nombres[azar() % 6];
        switch (azar() % 10) {
        case 0:
            arbol.utf16(rel, coincide + "\r\nfin\r\n", azar() % 2 == 0);
            break;
        case 1:
            if (!anterior.empty()) {
                arbol.enlace(
                    carpeta + "/enlace" + std::to_string(i) + ".inf", arbol.ruta(anterior));
                break;
            }
            [[fallthrough]];
        case 2:
            arbol.enlace(carpeta + "/roto" + std::to_string(i) + ".inf", arbol.ruta("no/esta"));
            break;
        case 3:
            arbol.archivo(rel, "");
            break;
        case 4:
            arbol.archivo(rel, texto(azar, true));
            if (negados)
                negados->push_back(rel);
            break;
        default:
            arbol.archivo(rel, texto(azar, true));
            anterior = rel;
            break;
        }
    }
    if (hondura >= 3)
        return;
    const int subcarpetas = static_cast<int>(azar() % 4);
    for (int i = 0; i < subcarpetas; ++i) {
        const std::string sub
            = carpeta + "/s" + std::to_string(azar() % 50) + "_" + std::to_string(i);
        arbolAleatorio(arbol, azar, negados, sub, hondura + 1);
        if (negados && azar() % 8 == 0)
            negados->push_back(sub);
    }
    if (azar() % 6 == 0)
        arbol.enlace(carpeta + "/aCarpeta", arbol.ruta("r"));
}

unsigned semillaInicial()
{
    const char *texto = std::getenv("QUELVAR_SEMILLA");
    return texto && *texto ? static_cast<unsigned>(std::strtoul(texto, nullptr, 10)) : 20261224u;
}

// Every case of one tree: with no stop and with stops at random pump calls, each search
// with 2 and 8 workers against the one with 1. The differences, in words (none: empty).
std::vector<std::string> casosDeUnArbol(const std::string &raiz, std::mt19937 &azar)
{
    std::vector<std::string> fallos;
    std::uint64_t tras = 0;
    const Visto entero = buscar(raiz, 1, 0, tras);
    std::vector<long> ks {0};
    for (int i = 0; i < 3 && entero.bombeos > 0; ++i)
        ks.push_back(1 + static_cast<long>(azar() % static_cast<unsigned>(entero.bombeos)));
    for (const long k : ks) {
        const Visto uno = buscar(raiz, 1, k, tras);
        for (const unsigned hilos : {2u, 8u}) {
            const Visto otro = buscar(raiz, hilos, k, tras);
            if (!(otro == uno)) {
                fallos.push_back("k=" + std::to_string(k) + ", " + std::to_string(hilos)
                    + " hilos:\n" + describir(otro) + "\ncon 1 hilo:\n" + describir(uno));
            }
            if (tras > hilos) {
                fallos.push_back("k=" + std::to_string(k) + ", " + std::to_string(hilos)
                    + " hilos: " + std::to_string(tras) + " archivos abiertos tras la parada");
            }
        }
    }
    return fallos;
}

TEST(Estres, ArbolesAleatoriosDanLoMismoConUnoDosYOchoHilos)
{
    const unsigned primera = semillaInicial();
    for (unsigned semilla = primera; semilla < primera + 25; ++semilla) {
        SCOPED_TRACE("semilla " + std::to_string(semilla));
        prueba::Arbol arbol;
        std::mt19937 azar(semilla);
        arbolAleatorio(arbol, azar, nullptr);
        for (const auto &fallo : casosDeUnArbol(arbol.ruta("r"), azar))
            ADD_FAILURE() << fallo;
    }
}

// The same with files and folders refused for real, searched as the unprivileged user.
TEST(Estres, ConAccesoNegadoDeVerdadDanLoMismo)
{
    const unsigned primera = semillaInicial() + 1000;
    for (unsigned semilla = primera; semilla < primera + 10; ++semilla) {
        SCOPED_TRACE("semilla " + std::to_string(semilla));
        prueba::Arbol arbol;
        std::mt19937 azar(semilla);
        std::vector<std::string> negados;
        arbolAleatorio(arbol, azar, &negados);
        prueba::abrirParaTodos(arbol.ruta());
        for (const auto &rel : negados)
            arbol.permisos(rel, 0000);
        const auto resultado = prueba::ejecutarSinPrivilegios(
            [&] { return casosDeUnArbol(arbol.ruta("r"), azar); }, 120);
        ASSERT_TRUE(resultado.completo) << resultado.fallo;
        for (const auto &fallo : resultado.observaciones)
            ADD_FAILURE() << fallo;
    }
}

// The Stop handler runs inside a hand-over, which may go on for a while after it (other
// handlers, a repaint). The workers open no file during a hand-over, and hear of the stop
// before they go on: however long the hand-over lasts, at most one file per worker is
// opened after the handler ran. (Workers told only once the hand-over had returned went on
// opening files meanwhile.)
TEST(Estres, UnaEntregaLargaTrasLaParadaNoDejaAbrirMasArchivos)
{
    prueba::Arbol arbol;
    std::string largo;
    for (int i = 0; i < 2000; ++i)
        largo += "HKR,,linea" + std::to_string(i) + "\r\n";
    arbol.archivo("r/a000/largo.inf", largo);
    for (int i = 1; i < 300; ++i)
        arbol.archivo("r/a" + std::to_string(1000 + i) + "/x.inf", coincide + "\r\n");

    constexpr unsigned hilos = 4;
    bool parado = false;
    std::uint64_t tras = 0;
    const Visto visto = buscar(arbol.ruta("r"), hilos, 10, tras, [&](std::uint64_t alParar) {
        parado = true;
        // The rest of the hand-over: long enough for unheld workers to open many files.
        const auto hasta = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (std::chrono::steady_clock::now() < hasta && abiertos() - alParar <= hilos)
            std::this_thread::yield();
    });

    ASSERT_TRUE(parado);
    EXPECT_LE(tras, hilos);
    EXPECT_EQ(visto.cuenta, 0);
    EXPECT_EQ(visto.archivos, "");
}

} // namespace
