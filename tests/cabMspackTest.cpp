// SPDX-License-Identifier: MIT
#include "plataforma/cabMspack.h"
#include "plataforma/flujoCab.h"

#include "soporte/arbol.h"
#include "soporte/cabLzx.h"
#include "soporte/proceso.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using plataforma::FalloCab;
using plataforma::LectorCab;

namespace {

std::string leer(const std::string &ruta)
{
    std::ifstream f(ruta, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Every file of the cabinet: its name and its data, or the fault that kept it.
std::vector<std::pair<std::string, std::string>> todo(LectorCab &lector)
{
    std::vector<std::pair<std::string, std::string>> salida;
    for (std::size_t i = 0; i < lector.archivos().size(); ++i) {
        std::string datos;
        const FalloCab f = lector.extraer(i, [&](std::string_view trozo) {
            datos += trozo;
            return true;
        });
        if (f != FalloCab::ninguno)
            datos = "<fallo " + std::to_string(static_cast<int>(f)) + ">";
        salida.emplace_back(lector.archivos()[i].nombre, datos);
    }
    return salida;
}

// Memory the caller keeps for as long as the reader lives.
LectorCab::Origen enMemoria(const std::string &bytes, std::uint64_t desde = 0)
{
    LectorCab::Origen o;
    o.memoria = bytes;
    o.desde = desde;
    return o;
}

LectorCab::Origen enArchivo(const std::string &ruta)
{
    LectorCab::Origen o;
    o.archivo = plataforma::abrirFuenteArchivo(ruta);
    return o;
}

const std::string largo = [] {
    std::string s;
    for (int i = 0; s.size() < 100000; ++i)
        s += "linea " + std::to_string(i) + "\r\n";
    return s;
}();

std::vector<prueba::CarpetaCab> tresCarpetas(bool danarLaSegunda)
{
    return {{{{"LAN\\e1d.inf", "PCI\\VEN_8086&DEV_1533\r\n"}, {"LAN\\leeme.txt", "hola"}}},
        {{{"WLAN\\largo.inf", largo}, {"WLAN\\x.inf", "x"}}, danarLaSegunda},
        {{{"Audio\\a.inf", "impar"}}}};
}

} // namespace

// An LZX cabinet of three folders, from memory and from a file: every file's data as
// written; with the second folder damaged, its files fail and the third folder is still
// read, which libarchive's reader gives up on.
TEST(CabMspack, LeeCadaCarpetaYSigueTrasUnaDanada)
{
    prueba::Arbol arbol;
    const std::string sano = prueba::cabLzx(tresCarpetas(false));
    const std::string danado = prueba::cabLzx(tresCarpetas(true));
    arbol.archivo("sano.cab", sano);
    const std::vector<std::pair<std::string, std::string>> esperado
        = {{"LAN\\e1d.inf", "PCI\\VEN_8086&DEV_1533\r\n"}, {"LAN\\leeme.txt", "hola"},
            {"WLAN\\largo.inf", largo}, {"WLAN\\x.inf", "x"}, {"Audio\\a.inf", "impar"}};

    LectorCab memoria(enMemoria(sano), false, {});
    ASSERT_EQ(memoria.fallo(), FalloCab::ninguno);
    EXPECT_EQ(todo(memoria), esperado);
    LectorCab archivo(enArchivo(arbol.ruta("sano.cab")), false, {});
    ASSERT_EQ(archivo.fallo(), FalloCab::ninguno);
    EXPECT_EQ(todo(archivo), esperado);
    std::vector<unsigned> carpetas;
    for (const LectorCab::Archivo &a : archivo.archivos())
        carpetas.push_back(a.carpeta);
    EXPECT_EQ(carpetas, (std::vector<unsigned> {0, 0, 1, 1, 2}));
    EXPECT_EQ(archivo.archivos()[2].tamano, largo.size());

    LectorCab roto(enMemoria(danado), false, {});
    ASSERT_EQ(roto.fallo(), FalloCab::ninguno);
    const auto leido = todo(roto);
    ASSERT_EQ(leido.size(), 5u);
    EXPECT_EQ(leido[0], esperado[0]);
    EXPECT_EQ(leido[1], esperado[1]);
    const std::string danada = "<fallo " + std::to_string(static_cast<int>(FalloCab::danado)) + ">";
    EXPECT_EQ(leido[2].second, danada);
    EXPECT_EQ(leido[3].second, danada);
    EXPECT_EQ(leido[4], esperado[4]);
}

// A cabinet after a stub of any size, found by searching (or opened where the caller
// says it begins), and an MSZIP cabinet as gcab writes it.
TEST(CabMspack, HallaElCabTrasUnStub)
{
    prueba::Arbol arbol;
    arbol.archivo("d/LAN/e1d.inf", "PCI\\VEN_8086&DEV_1533\n");
    prueba::Lanzamiento l;
    l.programa = "/usr/bin/env";
    l.argumentos = {"sh", "-c", "cd \"$0\" && exec gcab -c -z ../p.cab LAN/e1d.inf >/dev/null",
        arbol.ruta("d")};
    l.entorno = prueba::entornoCon({}, {});
    const prueba::Lanzado hijo = prueba::lanzar(l);
    ASSERT_NE(hijo.pid, -1) << hijo.fallo;
    ASSERT_EQ(prueba::recoger(hijo.pid, {}, 60).estado(), 0);
    const std::string mszip = leer(arbol.ruta("p.cab"));
    ASSERT_FALSE(mszip.empty());

    const std::string lzx = prueba::cabLzx(tresCarpetas(false));
    for (const std::string *cab : {&mszip, &lzx}) {
        for (std::size_t stub : {std::size_t {0}, std::size_t {64} << 10, std::size_t {1} << 20}) {
            SCOPED_TRACE(testing::Message() << (cab == &lzx ? "lzx" : "mszip") << " " << stub);
            std::string exe(stub, '\0');
            if (stub > 0)
                exe.replace(0, 2, "MZ");
            exe += *cab;
            arbol.archivo("p.exe", exe);
            LectorCab buscado(enArchivo(arbol.ruta("p.exe")), true, {});
            ASSERT_EQ(buscado.fallo(), FalloCab::ninguno);
            EXPECT_EQ(buscado.inicio(), stub);
            ASSERT_FALSE(buscado.archivos().empty());
            EXPECT_EQ(todo(buscado).front().first, buscado.archivos().front().nombre);
            LectorCab dado(enMemoria(exe, stub), false, {});
            ASSERT_EQ(dado.fallo(), FalloCab::ninguno);
            EXPECT_EQ(todo(dado), todo(buscado));
        }
    }
    const std::string equis(300000, 'x');
    LectorCab sinCab(enMemoria(equis), true, {});
    EXPECT_EQ(sinCab.fallo(), FalloCab::noEsCab);
    const std::string texto = "esto no es un cab";
    LectorCab deTexto(enMemoria(texto), false, {});
    EXPECT_EQ(deTexto.fallo(), FalloCab::noEsCab);
}

// A stop asked for while a folder is decoded, by the reader's own question before each
// read or by the receiver of the data, ends that file at once; a cabinet cut short gives
// its files that lost their data as truncated or damaged, never as read.
TEST(CabMspack, ParadaYTruncado)
{
    const std::string cab = prueba::cabLzx(tresCarpetas(false));
    int lecturas = 0;
    bool parar = false;
    LectorCab lector(enMemoria(cab), false, [&] {
        ++lecturas;
        return parar;
    });
    ASSERT_EQ(lector.fallo(), FalloCab::ninguno);
    EXPECT_GT(lecturas, 0);
    std::size_t recibido = 0;
    EXPECT_EQ(lector.extraer(2,
                  [&](std::string_view trozo) {
                      recibido += trozo.size();
                      return recibido < 40000;
                  }),
        FalloCab::parado);
    EXPECT_LT(recibido, largo.size());
    parar = true;
    EXPECT_EQ(lector.extraer(4, [](std::string_view) { return true; }), FalloCab::parado);
    parar = false;
    EXPECT_EQ(todo(lector).back().second, "impar");

    // The last 5,000 bytes hold the end of the second folder and all of the third.
    const std::string recortado = cab.substr(0, cab.size() - 5000);
    LectorCab corto(enMemoria(recortado), false, {});
    ASSERT_EQ(corto.fallo(), FalloCab::ninguno);
    const auto leido = todo(corto);
    const std::string truncado
        = "<fallo " + std::to_string(static_cast<int>(FalloCab::truncado)) + ">";
    ASSERT_EQ(leido.size(), 5u);
    EXPECT_EQ(leido[0].second, "PCI\\VEN_8086&DEV_1533\r\n");
    EXPECT_EQ(leido[1].second, "hola");
    for (std::size_t i : {2, 3, 4})
        EXPECT_EQ(leido[i].second, truncado) << leido[i].first;
    const std::string veinte = cab.substr(0, 20);
    LectorCab cabecera(enMemoria(veinte), false, {});
    EXPECT_NE(cabecera.fallo(), FalloCab::ninguno);
}

namespace {

// The data of the current file of `flujo`, pulled in pieces of 1 to 700 bytes.
std::string sacar(plataforma::FlujoCab &flujo, unsigned semilla)
{
    std::string datos;
    char buffer[700];
    for (std::size_t n = 1;; n = 1 + (n * 7919 + semilla) % sizeof buffer) {
        const std::size_t leidos = flujo.leer(buffer, n);
        if (leidos == 0)
            return datos;
        datos.append(buffer, leidos);
    }
}

} // namespace

// The files asked for, pulled one after the other through a ring far smaller than they
// are: each one's data whole and in order; a file left half read does not spill into the
// next; a damaged folder's files end with the fault and the next folder is read.
TEST(CabMspack, FlujoDeArchivosPorUnAnilloPequeno)
{
    const std::string sano = prueba::cabLzx(tresCarpetas(false));
    const std::string danado = prueba::cabLzx(tresCarpetas(true));
    {
        LectorCab lector(enMemoria(sano), false, {});
        ASSERT_EQ(lector.fallo(), FalloCab::ninguno);
        plataforma::FlujoCab flujo(lector, {0, 2, 3, 4}, 1000);
        EXPECT_EQ(sacar(flujo, 1), "PCI\\VEN_8086&DEV_1533\r\n");
        EXPECT_EQ(flujo.terminarArchivo(), FalloCab::ninguno);
        EXPECT_EQ(sacar(flujo, 2), largo);
        EXPECT_EQ(flujo.terminarArchivo(), FalloCab::ninguno);
        EXPECT_EQ(sacar(flujo, 3), "x");
        EXPECT_EQ(flujo.terminarArchivo(), FalloCab::ninguno);
        char c[8];
        ASSERT_EQ(flujo.leer(c, 3), 3u);
        EXPECT_EQ(std::string(c, 3), "imp");
        EXPECT_EQ(sacar(flujo, 4), "ar");
        EXPECT_EQ(flujo.terminarArchivo(), FalloCab::ninguno);
        EXPECT_EQ(flujo.leer(c, 8), 0u);
    }
    {
        LectorCab lector(enMemoria(sano), false, {});
        plataforma::FlujoCab flujo(lector, {2, 3}, 1000);
        char c[10];
        ASSERT_EQ(flujo.leer(c, 10), 10u);
        EXPECT_EQ(std::string(c, 10), largo.substr(0, 10));
        EXPECT_EQ(flujo.terminarArchivo(), FalloCab::ninguno);
        EXPECT_EQ(sacar(flujo, 5), "x");
    }
    {
        LectorCab lector(enMemoria(danado), false, {});
        plataforma::FlujoCab flujo(lector, {0, 2, 4}, 1000);
        EXPECT_EQ(sacar(flujo, 1), "PCI\\VEN_8086&DEV_1533\r\n");
        EXPECT_EQ(flujo.terminarArchivo(), FalloCab::ninguno);
        EXPECT_NE(sacar(flujo, 2), largo);
        EXPECT_EQ(flujo.terminarArchivo(), FalloCab::danado);
        EXPECT_EQ(sacar(flujo, 3), "impar");
        EXPECT_EQ(flujo.terminarArchivo(), FalloCab::ninguno);
    }
    // Gone while its decoder waits for room in the ring, and before reading anything.
    for (std::size_t leidos : {std::size_t {0}, std::size_t {5}}) {
        LectorCab lector(enMemoria(sano), false, {});
        plataforma::FlujoCab flujo(lector, {2, 4}, 64);
        char c[5];
        if (leidos > 0) {
            EXPECT_EQ(flujo.leer(c, leidos), leidos);
        }
    }
}

// Cabinets that libmspack 0.11 mishandles: a file of a folder that gives out before the
// file's stored length is ended without a word when salvaging, and a damaged header
// makes it read from a file it never opened. Neither may read as a file decoded whole,
// nor crash.
TEST(CabMspack, CabinasQueLibmspackMalLee)
{
    // An MSZIP cabinet whose one file is stored longer than its folder's data.
    const std::string corto("\x4d\x53\x43\x46\x00\x00\x00\x00\x83\x00\x00\x00\x00\x00\x00\x00\x2c"
                            "\x00\x00\x00\x00\x00\x00\x00"
                            "\x03\x01\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x48\x00\x00\x00\x01"
                            "\x00\x01\x00\x2f\x00\x00\x00"
                            "\x00\x00\x00\x00\x00\x00\x21\x5c\x00\x00\x20\x00\x4c\x41\x4e\x5c\x65"
                            "\x31\x64\x2e\x69\x6e\x66\x00"
                            "\x40\x47\x1c\x78\x33\x00\x2f\x00\x43\x4b\x8b\x0a\xcd\x4f\x49\xcd\x29"
                            "\x8e\xe5\xe5\x52\x4d\x35\x4c"
                            "\x51\x55\xb0\x55\xf0\xcc\x2b\x2e\x00\x01\x00\x00\x00\x00\x00\x00\x00"
                            "\x48\x00\x00\x00\x01\x00\x01"
                            "\x00\x2f\x00\x00\x00\x00\x00\x00\x00\x00\x00\x21\x5c\x00\x00\x20\x00"
                            "\x4c\x41\x4e\x5c\x65\x31\x64"
                            "\x2e\x69\x6e\x66\x00\x40\x47\x1c\x78\x33\x00\x2f\x00\x43\x4b\x8b\x0a"
                            "\xcd\x4f\x49\xcd\x29\x8e\xe5"
                            "\xe5\x52\x4d\x35\x4c\x51\x55\xb0\x55\xf0\xcc\x2b\x2e\xd1\x51\x08\x70"
                            "\xf6\x8c\x09\x73\xf5\x8b\xb7"
                            "\x30\xb0\x30\x53\x73\x71\x0d\x8b\x37\x34\x70\x31\xe6\xe5\x02\x00",
        208);
    LectorCab lector(enMemoria(corto), false, {});
    ASSERT_EQ(lector.fallo(), FalloCab::ninguno);
    ASSERT_EQ(lector.archivos().size(), 1u);
    std::uint64_t n = 0;
    EXPECT_EQ(lector.extraer(0,
                  [&](std::string_view t) {
                      n += t.size();
                      return true;
                  }),
        FalloCab::danado);
    EXPECT_LT(n, lector.archivos()[0].tamano);

    const std::string sinAbrir(
        "\x4d\x53\x43\x46\x00\x00\x00\x00\x23\x9d\x00\x00\x00\x00\x00\x00\x32\x00\x08\x00\x00\x00"
        "\x00\x00"
        "\x03\x01\x02\x00\x03\x00\x00\x00\x34\x24\x00\x00\x00\x00\x37\x00\x83\x00\x00\x00\x00\x00"
        "\x00\x00"
        "\x2c\x00\x00\xff\xff\xff\xff\x00\x03\x01\x01\x00\x01\x00\x00\x00\x00\x20\x00\x00\x48\x00"
        "\x00\x00"
        "\xff\xff\xff\xff\x00\x4d\x5b\x43\x47\x00\x21\x5c\x00\x00\x23\x10\x20\x4c\x41\x4e\x5c\x0a"
        "\xcd\x4b"
        "\xb0\x30\x53\x73\x71\x0d\x34\x70\xe5\x66\x00\x01\x00\x00\x00\x40\x9c\x00\x00\x01\x00\x99"
        "\x5d\x00"
        "\x60\x20\x00\x78\x2e\x74\x78\x74\x00\x00\x00\x00\x00\x28\x00\x17\x00\x00\x30\x70\x01\x00"
        "\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x20\x21\x5c\x00\x00\x20\x77\x77\x77\x77\x77\x77\x77\x77\x77"
        "\x77\x77"
        "\x77\x77\x77\x77\x77\xff\x07\x77\x77\x77\x77\x77\x77\x77\x77\x77\x77\x77\x77",
        187);
    LectorCab roto(enMemoria(sinAbrir), false, {});
    for (std::size_t i = 0; i < roto.archivos().size(); ++i) {
        std::uint64_t n = 0;
        const FalloCab g = roto.extraer(i, [&](std::string_view t) {
            n += t.size();
            return true;
        });
        if (g == FalloCab::ninguno) {
            EXPECT_EQ(n, roto.archivos()[i].tamano) << roto.archivos()[i].nombre;
        }
    }
}
