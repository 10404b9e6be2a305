// SPDX-License-Identifier: MIT
// Packs inside packs: walked as folders of their own down to the levels asked for, their
// places written with one "//" per level, through the command line and the window.
#include "soporte/arbol.h"
#include "soporte/paquetesPrueba.h"
#include "soporte/presentador.h"
#include "soporte/programa.h"
#include "soporte/variable.h"
#include "soporte/ventanaReal.h"

#include "frmBusqueda.h"
#include "nombreOrden.h"

#include "plataforma/controles_qt.h"

#include <QAction>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using prueba::citar;
using prueba::shell;

const std::string lineaId = "PCI\\VEN_8086&DEV_1533";

// col/dp.7z holds Net/a.inf and Net/inner.cab, which holds e1d.inf; col/n1.zip holds
// n2.zip, which holds n3.zip, which holds n4.zip, which holds e1d.inf; col/sfx.zip holds
// setup.exe, a self-extracting program of a zip, and nada.exe, which carries nothing.
struct Anidados
{
    prueba::Arbol arbol;
    std::string col;

    Anidados()
    {
        col = arbol.carpeta("col");
        arbol.archivo("t/e1d.inf", lineaId + " hondo\r\n");
        arbol.archivo("t/s/Net/a.inf", lineaId + " fuera\r\n");
        arbol.archivo("t/x/LAN/x.inf", lineaId + " setup\r\n");
        arbol.archivo("t/nada.exe", "MZ" + std::string(5000, '\0'));
        const std::string t = citar(arbol.ruta("t"));
        EXPECT_EQ(shell("cd " + t + " && gcab -c -z s/Net/inner.cab e1d.inf"), 0);
        EXPECT_EQ(shell("cd " + t + "/s && 7z a -bd ../../col/dp.7z Net >/dev/null"), 0);
        EXPECT_EQ(shell("cd " + t
                      + " && zip -q n4.zip e1d.inf && zip -q n3.zip n4.zip && zip -q "
                        "n2.zip n3.zip && zip -q ../col/n1.zip n2.zip"),
            0);
        EXPECT_EQ(shell("cd " + t
                      + "/x && zip -q ../x.zip LAN/x.inf && cd .. && head -c 70000 "
                        "/dev/zero > setup.exe && cat x.zip >> setup.exe && zip -q ../col/sfx.zip "
                        "setup.exe nada.exe"),
            0);
    }

    std::string hit(const std::string &lugar, const char *cual) const
    {
        return col + "/" + lugar + ":" + lineaId + " " + cual + "\n";
    }
};

} // namespace

// Down to 3 levels by default: the hit two levels down is found, the fourth level is not
// opened and is counted at the end (no error: the status is 0); more levels find it; one
// level opens no pack inside another.
TEST(Anidados, HastaLaProfundidadPedida)
{
    Anidados a;
    if (HasFatalFailure())
        return;
    const std::string dp
        = a.hit("dp.7z//Net/a.inf", "fuera") + a.hit("dp.7z//Net/inner.cab//e1d.inf", "hondo");
    const std::string sfx = a.hit("sfx.zip//setup.exe//LAN/x.inf", "setup");
    const struct
    {
        std::vector<std::string> opciones;
        std::string salida;
        std::string error;
    } casos[] = {
        {{}, dp + sfx,
            prefijoOrden()
                + "1 paquetes anidados no examinados (--profundidad 3)\nBusqueda finalizada. 3 "
                  "coincidencias encontradas (1 instaladores .exe sin paquete reconocible)\n"},
        {{"--profundidad", "5"},
            dp + a.hit("n1.zip//n2.zip//n3.zip//n4.zip//e1d.inf", "hondo") + sfx,
            "Busqueda finalizada. 4 coincidencias encontradas (1 instaladores .exe sin paquete "
            "reconocible)\n"},
        {{"--profundidad=1"}, a.hit("dp.7z//Net/a.inf", "fuera"),
            prefijoOrden()
                + "4 paquetes anidados no examinados (--profundidad 1)\nBusqueda finalizada. 1 "
                  "coincidencias encontradas\n"},
    };
    for (const auto &c : casos) {
        std::vector<std::string> argumentos {"-z"};
        argumentos.insert(argumentos.end(), c.opciones.begin(), c.opciones.end());
        argumentos.insert(argumentos.end(), {a.col, "8086", "1533"});
        const auto r = prueba::correrQuelvar(argumentos);
        SCOPED_TRACE(c.opciones.empty() ? "" : c.opciones.front());
        EXPECT_EQ(r.estado, 0);
        EXPECT_EQ(r.salida, c.salida);
        EXPECT_EQ(r.error, c.error);
    }
    const auto json = prueba::correrQuelvar({"-z", "--json", a.col, "8086", "1533"});
    EXPECT_NE(
        json.salida.find("\"niveles\":[\"" + a.col + "/dp.7z\",\"Net/inner.cab\",\"e1d.inf\"]"),
        std::string::npos)
        << json.salida;
}

// Only with -z, and 1 to 8.
TEST(Anidados, ProfundidadNoValida)
{
    Anidados a;
    const struct
    {
        std::vector<std::string> argumentos;
        std::string motivo;
    } casos[] = {
        {{"--profundidad", "2", a.col, "8086", "1533"}, "--profundidad solo vale con -z"},
        {{"-z", "--profundidad", "0", a.col, "8086", "1533"},
            "«0» no es una profundidad válida: de 1 a 8"},
        {{"-z", "--profundidad=9", a.col, "8086", "1533"},
            "«9» no es una profundidad válida: de 1 a 8"},
        {{"-z", "--profundidad", "x", a.col, "8086", "1533"},
            "«x» no es una profundidad válida: de 1 a 8"},
        {{"-z", "--profundidad=", a.col, "8086", "1533"},
            "«» no es una profundidad válida: de 1 a 8"},
        {{"-z", a.col, "8086", "1533", "--profundidad"},
            "la opción «--profundidad» necesita un argumento"},
    };
    for (const auto &c : casos) {
        const auto r = prueba::correrQuelvar(c.argumentos);
        EXPECT_EQ(r.estado, 2) << c.motivo;
        EXPECT_EQ(r.salida, "");
        EXPECT_EQ(r.error,
            prefijoOrden() + c.motivo + "\nPruebe «" + nombreOrden()
                + " --help» para más información.\n");
    }
}

// A pack inside a pack larger than 256 MiB is not read into memory: it is named as not
// opened, and the rest of its pack is read.
TEST(Anidados, MasDe256MiBNoSeAbre)
{
    prueba::Arbol arbol;
    arbol.archivo("t/LAN/e1d.inf", lineaId + " junto\r\n");
    const std::string col = arbol.carpeta("col");
    // Never opened, so its bytes need not be a zip's: zeros, which the outer zip shrinks.
    ASSERT_EQ(shell("cd " + citar(arbol.ruta("t"))
                  + " && truncate -s 257M grande.zip && zip -q -1 ../col/p.zip grande.zip "
                    "LAN/e1d.inf"),
        0);
    const auto r = prueba::correrQuelvar({"-z", col, "8086", "1533"});
    EXPECT_EQ(r.estado, 2);
    EXPECT_EQ(r.salida, col + "/p.zip//LAN/e1d.inf:" + lineaId + " junto\n");
    EXPECT_EQ(r.error,
        prefijoOrden() + "No se pudo leer " + col
            + "/p.zip//grande.zip: paquete anidado de más de 256 MiB, no se abre\nBusqueda "
              "finalizada. 1 coincidencias encontradas\n");
}

// A nested pack whose stored size says more than 256 MiB is refused from that size alone,
// before any of it is read: its data here is no zip at all, which reading it would say,
// and the pack goes on past it.
TEST(Anidados, MasDe256MiBSeRechazaPorSuTamanoGuardado)
{
    prueba::Arbol arbol;
    const std::string col = arbol.carpeta("col");
    std::string zip = prueba::zipAlmacenado(
        {{"grande.zip", std::string(300, 'x')}, {"LAN/e1d.inf", lineaId + " junto\r\n"}});
    // The uncompressed size of grande.zip, in its local header and in the central
    // directory, made 257 MiB; its stored data stays the 300 bytes there are.
    const auto tamanoEn = [&zip](std::size_t en) {
        const std::uint32_t t = 257u << 20;
        for (int i = 0; i < 4; ++i)
            zip[en + i] = static_cast<char>((t >> (8 * i)) & 0xFF);
    };
    tamanoEn(22);
    const std::size_t central = zip.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    tamanoEn(central + 24);
    arbol.archivo("col/p.zip", zip);
    const auto r = prueba::correrQuelvar({"-z", col, "8086", "1533"});
    EXPECT_EQ(r.estado, 2);
    EXPECT_EQ(r.salida, col + "/p.zip//LAN/e1d.inf:" + lineaId + " junto\n");
    EXPECT_EQ(r.error,
        prefijoOrden() + "No se pudo leer " + col
            + "/p.zip//grande.zip: paquete anidado de más de 256 MiB, no se abre\nBusqueda "
              "finalizada. 1 coincidencias encontradas\n");
}

class AnidadosVentana : public prueba::VentanaReal
{
};

// The window walks them the same, three levels down, and says nothing of what it did not
// open or of a program that carries nothing.
TEST_F(AnidadosVentana, TresNivelesSinAvisos)
{
    Anidados a;
    if (HasFatalFailure())
        return;
    frm.accionComprimidos()->setChecked(true);
    buscar(a.col, "8086", "1533");
    EXPECT_TRUE(mensajes.mensajes.empty());
    EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(3));
    EXPECT_EQ(frm.txtArchivos->Text(),
        a.col + "/dp.7z//Net/a.inf\r\n" + a.col + "/dp.7z//Net/inner.cab//e1d.inf\r\n" + a.col
            + "/sfx.zip//setup.exe//LAN/x.inf");
}

// A budget of 1 MiB, smaller than any decoder: every pack is read alone, and a pack inside
// one is read all the same; what is found is what a budget of 1 GiB finds.
TEST(Anidados, ConUnPresupuestoMinimo)
{
    Anidados a;
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(shell("cp " + citar(a.col + "/dp.7z") + " "
                      + citar(a.col + "/dp" + std::to_string(i) + ".7z")),
            0);
    const auto holgado = prueba::correrQuelvar({"-z", a.col, "8086", "1533"});
    EXPECT_EQ(holgado.estado, 0);
    EXPECT_NE(holgado.salida.find("dp5.7z//Net/inner.cab//e1d.inf"), std::string::npos);
    for (const char *hilos : {"1", "8"}) {
        const prueba::Variable memoria("QUELVAR_MEMORIA_PAQUETES", "1");
        const prueba::Variable trabajadores("QUELVAR_HILOS", hilos);
        const auto justo = prueba::correrQuelvar({"-z", a.col, "8086", "1533"}, 60);
        EXPECT_EQ(justo.estado, holgado.estado) << hilos;
        EXPECT_EQ(justo.salida, holgado.salida) << hilos;
        EXPECT_EQ(justo.error, holgado.error) << hilos;
    }
}
