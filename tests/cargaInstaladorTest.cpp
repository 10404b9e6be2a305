// SPDX-License-Identifier: MIT
#include "util/cargaInstalador.h"

#include "soporte/arbol.h"
#include "soporte/cabLzx.h"
#include "soporte/proceso.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

using util::BuscadorCargas;
using util::Carga;
using util::TipoCarga;

namespace {

std::string leer(const std::string &ruta)
{
    std::ifstream f(ruta, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Runs `programa` (found on PATH) in `carpeta`; its output is left alone.
void correr(const std::string &carpeta, const std::vector<std::string> &argumentos)
{
    prueba::Lanzamiento l;
    l.programa = "/usr/bin/env";
    l.argumentos = {"sh", "-c", "cd \"$0\" && exec \"$@\" >/dev/null 2>&1", carpeta};
    l.argumentos.insert(l.argumentos.end(), argumentos.begin(), argumentos.end());
    l.entorno = prueba::entornoCon({}, {});
    const prueba::Lanzado hijo = prueba::lanzar(l);
    ASSERT_NE(hijo.pid, -1) << hijo.fallo;
    const prueba::Fin fin = prueba::recoger(hijo.pid, {}, 60);
    ASSERT_EQ(fin.estado(), 0) << argumentos.front();
}

// Every candidate of `bytes` handed in pieces of `trozo` bytes.
std::vector<Carga> candidatos(const std::string &bytes, std::size_t trozo)
{
    BuscadorCargas buscador;
    std::vector<Carga> todas;
    for (std::size_t desde = 0; desde < bytes.size(); desde += trozo) {
        for (const Carga &c : buscador.mirar(std::string_view(bytes).substr(desde, trozo)))
            todas.push_back(c);
    }
    return todas;
}

struct Paquetes
{
    prueba::Arbol arbol;
    std::string sieteZip;
    std::string cab;
    std::string lzx;

    Paquetes()
    {
        arbol.archivo("d/LAN/e1d.inf", "[Version]\nPCI\\VEN_8086&DEV_1533\n");
        arbol.archivo("d/leeme.txt", "hola\n");
        correr(arbol.ruta("d"), {"7z", "a", "-bd", "../p.7z", "."});
        correr(arbol.ruta("d"), {"gcab", "-c", "-z", "../p.cab", "LAN/e1d.inf", "leeme.txt"});
        sieteZip = leer(arbol.ruta("p.7z"));
        cab = leer(arbol.ruta("p.cab"));
        lzx = prueba::cabLzx({{{{"LAN\\e1d.inf", "PCI\\VEN_8086&DEV_1533\n"}}}});
    }
};

const Paquetes &paquetes()
{
    static const Paquetes p;
    return p;
}

std::string stub(std::size_t tamano)
{
    std::string s(tamano, '\0');
    s[0] = 'M';
    s[1] = 'Z';
    return s;
}

} // namespace

// A stub of any size before a 7z or a cab, the archive found where it begins, whatever
// pieces the file is read in: a header cut between two pieces is found all the same, and
// found once.
TEST(CargaInstalador, HallaElPaqueteTrasCualquierStub)
{
    const Paquetes &p = paquetes();
    ASSERT_FALSE(p.sieteZip.empty());
    ASSERT_FALSE(p.cab.empty());
    const struct
    {
        const std::string *paquete;
        TipoCarga tipo;
    } tipos[]
        = {{&p.sieteZip, TipoCarga::sieteZip}, {&p.cab, TipoCarga::cab}, {&p.lzx, TipoCarga::cab}};
    for (std::size_t tamano :
        {std::size_t {64} << 10, std::size_t {200} << 10, std::size_t {1} << 20}) {
        for (const auto &t : tipos) {
            const std::string exe = stub(tamano) + *t.paquete;
            for (std::size_t trozo :
                {std::size_t {7}, std::size_t {4096}, std::size_t {65536}, exe.size()}) {
                SCOPED_TRACE(testing::Message() << "stub " << tamano << ", trozos de " << trozo);
                EXPECT_EQ(candidatos(exe, trozo), (std::vector<Carga> {{t.tipo, tamano}}));
            }
        }
    }
    // Byte by byte, and with the header cut at every place: the signature's bytes at the
    // end of one piece and the rest in the next.
    const std::string exe = stub(100) + p.sieteZip;
    EXPECT_EQ(candidatos(exe, 1), (std::vector<Carga> {{TipoCarga::sieteZip, 100}}));
    for (std::size_t corte = 90; corte < 140; ++corte) {
        BuscadorCargas b;
        std::vector<Carga> todas = b.mirar(std::string_view(exe).substr(0, corte));
        for (const Carga &c : b.mirar(std::string_view(exe).substr(corte)))
            todas.push_back(c);
        EXPECT_EQ(todas, (std::vector<Carga> {{TipoCarga::sieteZip, 100}})) << corte;
    }
}

// What 7z itself writes as a self-extracting program: its own stub of about 500 KB,
// which holds no 7z signature of its own, then the archive.
TEST(CargaInstalador, HallaElPaqueteDeUnAutoextraible)
{
    prueba::Arbol arbol;
    arbol.archivo("d/e1d.inf", "PCI\\VEN_8086&DEV_1533\n");
    correr(arbol.ruta("d"), {"7z", "a", "-bd", "-sfx", "../p.exe", "e1d.inf"});
    correr(arbol.ruta("d"), {"7z", "a", "-bd", "../p.7z", "e1d.inf"});
    const std::string exe = leer(arbol.ruta("p.exe"));
    const std::string solo = leer(arbol.ruta("p.7z"));
    ASSERT_GT(exe.size(), std::size_t {400000});
    ASSERT_GT(exe.size(), solo.size());
    EXPECT_EQ(candidatos(exe, 65536),
        (std::vector<Carga> {{TipoCarga::sieteZip, exe.size() - solo.size()}}));
    EXPECT_EQ(exe.substr(exe.size() - solo.size(), 32), solo.substr(0, 32));
}

// Signatures whose header does not hold together are passed over; a stub that carries a
// whole valid header as a constant gives a candidate too, before the real one, for the
// caller to try in turn.
TEST(CargaInstalador, SoloCabecerasQueCuadran)
{
    const Paquetes &p = paquetes();
    std::string malo7z = p.sieteZip.substr(0, 32);
    malo7z[20] ^= 1; // the start header's CRC no longer holds
    std::string version = p.sieteZip.substr(0, 32);
    version[6] = 1;
    std::string maloCab = p.cab.substr(0, 36);
    maloCab[24] = 4; // version 1.4
    std::string cabCorto = p.cab.substr(0, 36);
    cabCorto[8] = 10; // a cabinet of 10 bytes
    cabCorto[9] = cabCorto[10] = cabCorto[11] = 0;
    const std::string ruido = "7z\xBC\xAF\x27\x1C MSCF" + std::string(4, '\0') + "x";

    std::string exe = stub(1000) + malo7z + version + maloCab + cabCorto + ruido;
    const std::size_t real = exe.size();
    exe += p.cab;
    EXPECT_EQ(candidatos(exe, 64), (std::vector<Carga> {{TipoCarga::cab, real}}));

    const std::string conConstante = stub(500) + p.sieteZip.substr(0, 32) + stub(500) + p.cab;
    EXPECT_EQ(candidatos(conConstante, 100),
        (std::vector<Carga> {{TipoCarga::sieteZip, 500}, {TipoCarga::cab, 1032}}));

    EXPECT_TRUE(candidatos(stub(300000), 4096).empty());
    EXPECT_TRUE(candidatos("", 1).empty());
}
