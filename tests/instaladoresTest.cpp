// SPDX-License-Identifier: MIT
// Self-extracting programs (.exe) searched with packs: the zip, 7z or cab after a stub of
// any size, 7z's own self-extracting program, and a program that carries nothing.
#include "soporte/arbol.h"
#include "soporte/cabLzx.h"
#include "soporte/paquetesPrueba.h"
#include "soporte/presentador.h"
#include "soporte/programa.h"
#include "soporte/ventanaReal.h"

#include "frmBusqueda.h"

#include "plataforma/controles_qt.h"

#include <QAction>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using prueba::TipoPaquete;

const std::string lineaId = "PCI\\VEN_8086&DEV_1533";

std::string leer(const std::string &ruta)
{
    std::ifstream f(ruta, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// A collection of self-extracting programs, each holding LAN/e1d.inf with a line that
// names its kind, and what a search of it must list.
struct Instaladores
{
    prueba::Arbol arbol;
    std::string col;
    std::string salida;

    Instaladores()
    {
        col = arbol.carpeta("col");
        struct Caso
        {
            const char *nombre;
            TipoPaquete tipo;
            std::size_t stub;
        };
        const Caso casos[] = {
            {"a_zip64k.exe", TipoPaquete::zip, std::size_t {64} << 10},
            {"b_zip1m.exe", TipoPaquete::zip, std::size_t {1} << 20},
            {"c_7z64k.exe", TipoPaquete::sieteZip, std::size_t {64} << 10},
            {"d_7z200k.exe", TipoPaquete::sieteZip, std::size_t {200} << 10},
            {"e_7z1m.exe", TipoPaquete::sieteZip, std::size_t {1} << 20},
            {"f_cab64k.exe", TipoPaquete::cab, std::size_t {64} << 10},
            {"g_cab200k.exe", TipoPaquete::cab, std::size_t {200} << 10},
            {"h_cab1m.exe", TipoPaquete::cab, std::size_t {1} << 20},
        };
        for (const Caso &c : casos) {
            const std::string fuente = arbol.carpeta(std::string("fuente/") + c.nombre);
            arbol.archivo(std::string("fuente/") + c.nombre + "/LAN/e1d.inf",
                lineaId + " " + c.nombre + "\r\n");
            const std::string paquete = arbol.ruta(std::string("paquete_") + c.nombre);
            if (!prueba::empaquetar(c.tipo, fuente, {"LAN/e1d.inf"}, paquete))
                return;
            std::string exe(c.stub, '\0');
            exe.replace(0, 2, "MZ");
            std::ofstream(col + "/" + c.nombre, std::ios::binary) << exe << leer(paquete);
            salida += col + "/" + c.nombre + "//LAN/e1d.inf:" + lineaId + " " + c.nombre + "\n";
        }
        // LZX, which libarchive reads too.
        std::ofstream(col + "/i_lzx.exe", std::ios::binary)
            << "MZ" << std::string(70000, '\0')
            << prueba::cabLzx({{{{"LAN\\e1d.inf", lineaId + " i_lzx.exe\r\n"}}}});
        salida += col + "/i_lzx.exe//LAN/e1d.inf:" + lineaId + " i_lzx.exe\n";
        // 7z's own, an ELF stub of about 500 KB.
        arbol.archivo("fuente/j/LAN/e1d.inf", lineaId + " j_7zsfx.exe\r\n");
        EXPECT_EQ(prueba::shell("cd " + prueba::citar(arbol.ruta("fuente/j"))
                      + " && 7z a -bd -sfx ../../col/j_7zsfx.exe LAN/e1d.inf >/dev/null 2>&1"),
            0);
        salida += col + "/j_7zsfx.exe//LAN/e1d.inf:" + lineaId + " j_7zsfx.exe\n";
        // Nothing after the stub, and a stub with a signature that leads nowhere.
        std::ofstream(col + "/k_nada.exe", std::ios::binary) << "MZ" << std::string(100000, '\0');
        std::ofstream(col + "/l_firma.exe", std::ios::binary)
            << "MZ" << std::string(1000, '\0') << "7z\xBC\xAF\x27\x1C" << std::string(40, '\0')
            << "MSCF" << std::string(40, '\0');
    }
};

} // namespace

// Every stub is found, listed as a pack; the programs that carry nothing are counted on
// the closing line and are no fault.
TEST(Instaladores, CadaStubYElRecuentoDeLosQueNoTraenNada)
{
    Instaladores c;
    if (HasFatalFailure())
        return;
    const auto r = prueba::correrQuelvar({"-z", c.col, "8086", "1533"});
    EXPECT_EQ(r.estado, 0);
    EXPECT_EQ(r.salida, c.salida);
    EXPECT_EQ(r.error,
        "Busqueda finalizada. 10 coincidencias encontradas (2 instaladores .exe sin paquete "
        "reconocible)\n");
    // Without -z a program is a file like any other.
    const auto sin = prueba::correrQuelvar({c.col, "8086", "1533"});
    EXPECT_EQ(sin.estado, 1);
    EXPECT_EQ(sin.error, "Busqueda finalizada. 0 coincidencias encontradas\n");
}

class InstaladoresVentana : public prueba::VentanaReal
{
};

// The window lists the same and says nothing of the programs that carry nothing.
TEST_F(InstaladoresVentana, LoMismoSinAvisos)
{
    Instaladores c;
    if (HasFatalFailure())
        return;
    frm.accionComprimidos()->setChecked(true);
    buscar(c.col, "8086", "1533");
    EXPECT_TRUE(mensajes.mensajes.empty());
    EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(10));
    std::string esperado;
    for (std::size_t i = 0; i < c.salida.size();) {
        const std::size_t fin = c.salida.find('\n', i);
        const std::string linea = c.salida.substr(i, fin - i);
        esperado += (esperado.empty() ? "" : "\r\n") + linea.substr(0, linea.find(':'));
        i = fin + 1;
    }
    EXPECT_EQ(frm.txtArchivos->Text(), esperado);
}
