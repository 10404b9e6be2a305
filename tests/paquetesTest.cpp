// SPDX-License-Identifier: MIT
#include "soporte/arbol.h"
#include "soporte/paquetesPrueba.h"
#include "soporte/presentador.h"
#include "soporte/programa.h"
#include "soporte/sinPrivilegios.h"
#include "soporte/ventanaPrueba.h"
#include "soporte/ventanaReal.h"

#include "formatoSalida.h"
#include "frmBusqueda.h"
#include "nombreOrden.h"
#include "util/busqueda.h"
#include "util/estado.h"
#include "util/paquetes.h"

#include "plataforma/paquete.h"

#include "plataforma/controles_qt.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <csignal>
#include <stdexcept>
#include <string_view>

namespace {

using prueba::Arbol;
using prueba::Forma;
using prueba::TipoPaquete;

const std::string conId = "[Models]\r\n%e1d% = Inst, PCI\\VEN_8086&DEV_10D3\r\n";
const std::string sinId = "[Models]\r\n%otro% = Inst, PCI\\VEN_8086&DEV_1533\r\n";

struct Entrada
{
    std::string ruta;
    std::string texto;
    Forma forma = Forma::bytes;
};

// Where the ID lies in a pack, its entries in stored order.
struct Caso
{
    const char *nombre;
    std::vector<Entrada> entradas;
    // Hits inside the pack.
    std::size_t dentro;
};

const Caso casos[] = {
    {"PrimeraEntrada",
        {{"LAN/x64/e1d.inf", conId}, {"LAN/x64/otro.inf", sinId}, {"WLAN/w.inf", sinId},
            {"Zeta/z.inf", sinId}},
        1},
    {"UltimaEntrada",
        {{"Zeta/z.inf", sinId}, {"WLAN/w.inf", sinId}, {"a/b.inf", sinId},
            // Data read past over more than two 32 KiB frames before the ID.
            {"Relleno/leeme.txt", std::string(70000, 'r')}, {"LAN/x64/E1D.INF", conId}},
        1},
    // A name not in ASCII comes as its UTF-8 in both the window and the command line.
    {"NombreNoAscii", {{"Ñandú/ü.inf", sinId}, {"Ñandú/é.inf", conId}}, 1},
    {"EntradaUtf16", {{"LAN/otra.inf", sinId}, {"LAN/e1d.inf", conId, Forma::utf16le}}, 1},
    {"SoloFueraDeUnInf", {{"LAN/leeme.txt", conId}, {"LAN/e1d.inf", sinId}}, 0},
    // Stored against the sort order; the second match of LAN is not listed, the one at the
    // pack's root is.
    {"DosCarpetas",
        {{"WLAN/w.inf", conId}, {"LAN/f.inf", conId}, {"LAN/b.inf", conId}, {"raiz.inf", conId}},
        3},
};

const Caso &caso(std::string_view nombre)
{
    for (const Caso &c : casos)
        if (c.nombre == nombre)
            return c;
    throw std::logic_error("no hay tal caso");
}

// The tree searched: real folders around the pack, and the same tree with the pack
// unpacked into a folder of the pack's name.
struct Arboles
{
    Arbol arbol;
    std::string conPaquete, desempacado, paquete;
};

void construir(Arboles &a, const Caso &caso, TipoPaquete tipo)
{
    std::vector<std::string> rutas;
    const std::string nombrePaquete = std::string("Intel") + prueba::extension(tipo);
    for (const auto &e : caso.entradas) {
        a.arbol.archivo("fuente/" + e.ruta, prueba::guardado(e.texto, e.forma));
        a.arbol.archivo(
            "plano/" + nombrePaquete + "/" + e.ruta, prueba::guardado(e.texto, e.forma));
        rutas.push_back(e.ruta);
    }
    for (const char *raiz : {"plano/", "busq/"}) {
        a.arbol.archivo(std::string(raiz) + "Antes/a.inf", conId);
        a.arbol.archivo(std::string(raiz) + "zzz/z.inf", conId);
        a.arbol.archivo(std::string(raiz) + "j.inf", sinId);
    }
    a.paquete = a.arbol.ruta("busq/" + nombrePaquete);
    ASSERT_TRUE(prueba::empaquetar(tipo, a.arbol.ruta("fuente"), rutas, a.paquete));
    a.conPaquete = a.arbol.ruta("busq");
    a.desempacado = a.arbol.ruta("plano");
}

std::vector<std::string> lineas(const std::string &texto)
{
    std::vector<std::string> r;
    std::size_t i = 0;
    while (i < texto.size()) {
        const auto j = texto.find('\n', i);
        r.push_back(texto.substr(i, j - i));
        i = j == std::string::npos ? texto.size() : j + 1;
    }
    return r;
}

// The listing of the unpacked tree as the packed one writes it: its paths under `de`
// moved to `a`, the pack's folder written with "//".
std::string comoEmpaquetado(std::string salida, const std::string &de, const std::string &a,
    const std::string &nombrePaquete)
{
    std::string r;
    for (auto linea : lineas(salida)) {
        if (linea.rfind(de, 0) == 0)
            linea = a + linea.substr(de.size());
        const std::string dentro = a + "/" + nombrePaquete + "/";
        if (linea.rfind(dentro, 0) == 0)
            linea = dentro + "/" + linea.substr(dentro.size());
        r += linea + "\n";
    }
    return r;
}

class PaquetesConsola : public ::testing::TestWithParam<TipoPaquete>
{
};

// Every kind of pack and place of the ID gives what the same tree unpacked gives, in the
// same order, but for the "//" in the paths inside the pack.
TEST_P(PaquetesConsola, DaLoMismoQueElArbolDesempacado)
{
    const TipoPaquete tipo = GetParam();
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        Arboles a;
        construir(a, caso, tipo);
        if (::testing::Test::HasFatalFailure())
            return;
        const auto empacado = prueba::correrQuelvar({"-z", a.conPaquete, "8086", "10d3"});
        const auto plano = prueba::correrQuelvar({a.desempacado, "8086", "10d3"});
        EXPECT_EQ(empacado.estado, 0) << empacado.error;
        EXPECT_EQ(empacado.salida,
            comoEmpaquetado(plano.salida, a.desempacado, a.conPaquete,
                std::string("Intel") + prueba::extension(tipo)));
        std::size_t dentro = 0;
        for (const auto &l : lineas(empacado.salida))
            dentro += l.find("//") != std::string::npos;
        EXPECT_EQ(dentro, caso.dentro) << empacado.salida;
        EXPECT_EQ(lineas(empacado.salida).size(), caso.dentro + 2);

        // Without -z the pack is a file like any other; without subfolders it is not opened.
        const auto sinZ = prueba::correrQuelvar({a.conPaquete, "8086", "10d3"});
        EXPECT_EQ(sinZ.salida.find("//"), std::string::npos) << sinZ.salida;
        const auto sinSub = prueba::correrQuelvar({"-z", "-s", a.conPaquete, "8086", "10d3"});
        EXPECT_EQ(sinSub.estado, 1) << sinSub.salida;
        EXPECT_EQ(sinSub.salida, "");
    }
}

// CARPETA may be the pack itself, walked as the chosen folder.
TEST_P(PaquetesConsola, CarpetaPuedeSerElPaquete)
{
    const TipoPaquete tipo = GetParam();
    const Caso &dos = caso("DosCarpetas");
    Arboles a;
    construir(a, dos, tipo);
    if (HasFatalFailure())
        return;
    const auto r = prueba::correrQuelvar({"-z", a.paquete, "8086", "10d3"});
    EXPECT_EQ(r.estado, 0) << r.error;
    EXPECT_EQ(r.salida,
        a.paquete + "//raiz.inf:" + "%e1d% = Inst, PCI\\VEN_8086&DEV_10D3\n" + a.paquete
            + "//LAN/b.inf:%e1d% = Inst, PCI\\VEN_8086&DEV_10D3\n" + a.paquete
            + "//WLAN/w.inf:%e1d% = Inst, PCI\\VEN_8086&DEV_10D3\n");
    // Without subfolders, only the pack's root.
    const auto s = prueba::correrQuelvar({"-z", "-s", a.paquete, "8086", "10d3"});
    EXPECT_EQ(s.salida, a.paquete + "//raiz.inf:%e1d% = Inst, PCI\\VEN_8086&DEV_10D3\n");
    // And without -z it is no folder.
    const auto sinZ = prueba::correrQuelvar({a.paquete, "8086", "10d3"});
    EXPECT_EQ(sinZ.estado, 2);
    EXPECT_EQ(sinZ.error, prefijoOrden() + a.paquete + ": no es una carpeta\n");
}

INSTANTIATE_TEST_SUITE_P(Tipos, PaquetesConsola, ::testing::ValuesIn(prueba::tiposPaquete()),
    [](const auto &info) { return std::string(prueba::nombre(info.param)); });

} // namespace

namespace {

using Textos = std::vector<std::string>;

// Each entry of the box of files, as the window joins them with CR LF.
Textos entradas(const std::string &caja)
{
    Textos r;
    if (caja.empty())
        return r;
    std::size_t i = 0;
    for (;;) {
        const auto j = caja.find("\r\n", i);
        r.push_back(caja.substr(i, j - i));
        if (j == std::string::npos)
            return r;
        i = j + 2;
    }
}

class PaquetesVentana : public prueba::VentanaReal,
                        public ::testing::WithParamInterface<TipoPaquete>
{
protected:
    // The context menu `widget` shows, already open.
    QMenu *menuDe(QWidget *widget)
    {
        const QPoint punto(5, 5);
        QContextMenuEvent evento(QContextMenuEvent::Mouse, punto, widget->mapToGlobal(punto));
        QApplication::sendEvent(widget, &evento);
        if (QApplication::activePopupWidget() == nullptr)
            QApplication::processEvents();
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }

    // Ticks the entry through `widget`'s context menu.
    void marcarDesde(QWidget *widget)
    {
        QMenu *menu = menuDe(widget);
        ASSERT_NE(menu, nullptr);
        QAction *entrada = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == QString::fromUtf8(textoEntrada))
                entrada = a;
        ASSERT_NE(entrada, nullptr);
        EXPECT_TRUE(entrada->isCheckable());
        entrada->trigger();
        menu->close();
    }

    static constexpr const char *textoEntrada
        = "Buscar dentro de paquetes comprimidos (.zip, .7z, .cab…)";
};

// The window's entry is in both context menus, off at start; ticked, the window lists
// what the unpacked tree gives, in its order, the pack's places with "//".
TEST_P(PaquetesVentana, DaLoMismoQueElArbolDesempacado)
{
    const TipoPaquete tipo = GetParam();
    EXPECT_FALSE(frm.accionComprimidos()->isChecked());
    {
        // Off, a pack is a file like any other.
        Arboles a;
        construir(a, caso("DosCarpetas"), tipo);
        buscar(a.conPaquete, "8086", "10d3");
        EXPECT_EQ(frm.txtArchivos->Text(),
            a.conPaquete + "/Antes/a.inf\r\n" + a.conPaquete + "/zzz/z.inf");
    }
    marcarDesde(frm.txtDir);
    EXPECT_TRUE(frm.accionComprimidos()->isChecked());
    marcarDesde(frm.chkSubdirs);
    EXPECT_FALSE(frm.accionComprimidos()->isChecked());
    marcarDesde(frm.chkSubdirs);
    ASSERT_TRUE(frm.accionComprimidos()->isChecked());

    const std::string nombrePaquete = std::string("Intel") + prueba::extension(tipo);
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        Arboles a;
        construir(a, caso, tipo);
        if (HasFatalFailure())
            return;
        buscar(a.desempacado, "8086", "10d3");
        const std::string resultadosPlano = frm.txtResultados->Text();
        Textos esperados;
        for (const auto &e : entradas(frm.txtArchivos->Text()))
            esperados.push_back(comoEmpaquetado(e, a.desempacado, a.conPaquete, nombrePaquete));
        for (auto &e : esperados)
            e.pop_back();

        buscar(a.conPaquete, "8086", "10d3");
        EXPECT_EQ(entradas(frm.txtArchivos->Text()), esperados);
        EXPECT_EQ(frm.txtResultados->Text(), resultadosPlano);
        EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(long(caso.dentro + 2)));
        EXPECT_EQ(prueba::resumen(mensajes.mensajes), Textos {});
    }
}

INSTANTIATE_TEST_SUITE_P(Tipos, PaquetesVentana, ::testing::ValuesIn(prueba::tiposPaquete()),
    [](const auto &info) { return std::string(prueba::nombre(info.param)); });

} // namespace

namespace {

using prueba::citar;
using prueba::shell;

const std::string lineaId = "%e1d% = Inst, PCI\\VEN_8086&DEV_10D3";

// A setup file with the ID after `relleno` lines that do not hold it.
std::string infLargo(int relleno)
{
    std::string texto;
    for (int i = 0; i < relleno; ++i)
        texto += "; linea de relleno " + std::to_string(i * 7919) + "\r\n";
    return texto + lineaId + "\r\n";
}

// Cuts `ruta` to `parte` of its size.
void cortar(const std::string &ruta, double parte)
{
    ASSERT_EQ(shell("s=$(stat -c %s " + citar(ruta) + "); truncate -s $((s*"
                  + std::to_string(int(parte * 100)) + "/100)) " + citar(ruta)),
        0);
}

// Flips byte `desplazamiento` of `ruta`.
void voltear(const std::string &ruta, long desplazamiento)
{
    std::fstream f(ruta, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(desplazamiento);
    char c = 0;
    f.get(c);
    f.seekp(desplazamiento);
    f.put(static_cast<char>(c ^ 0x5A));
}

// A collection of damaged packs among healthy ones, and what the search says of it.
struct Coleccion
{
    Arbol arbol;
    std::string raiz;
    // Every fault message, in walk order.
    std::vector<std::string> fallos;
    // Every hit, in walk order.
    std::string salida;
};

void armar(Coleccion &c)
{
    Arbol &a = c.arbol;
    a.archivo("fuente/LAN/e1d.inf", infLargo(3000));
    a.archivo("fuente/WLAN/w.inf", lineaId + "\r\n");
    const std::string f = a.ruta("fuente");
    const std::string col = a.carpeta("col");
    const auto hacer = [&](const std::string &orden) {
        ASSERT_EQ(shell("cd " + citar(f) + " && " + orden + " >/dev/null 2>&1"), 0) << orden;
    };
    const auto ruta = [&](const char *nombre) { return citar(col + "/" + nombre); };
    hacer("zip -q -X " + ruta("a_sano.zip") + " LAN/e1d.inf WLAN/w.inf");
    hacer("zip -q -X " + ruta("b_truncado.zip") + " LAN/e1d.inf WLAN/w.inf");
    cortar(col + "/b_truncado.zip", 0.5);
    hacer("7z a -bd " + ruta("c_truncado.7z") + " LAN WLAN");
    cortar(col + "/c_truncado.7z", 0.5);
    hacer("tar czf " + ruta("d_truncado.tar.gz") + " LAN WLAN");
    cortar(col + "/d_truncado.tar.gz", 0.5);
    // A flipped byte in the first entry's data: the entry after it is still read.
    std::ofstream(col + "/e_danado.zip", std::ios::binary)
        << prueba::zipAlmacenado({{"LAN/e1d.inf", infLargo(10)}, {"WLAN/w.inf", lineaId + "\r\n"}});
    voltear(col + "/e_danado.zip", 30 + 11 + 5);
    hacer("zip -q -X -P secreto " + ruta("f_cifrado.zip") + " LAN/e1d.inf WLAN/w.inf");
    hacer("7z a -bd -psecreto " + ruta("g_cifrado.7z") + " LAN WLAN");
    hacer("7z a -bd -psecreto -mhe=on " + ruta("h_cabecera.7z") + " LAN WLAN");
    hacer("7zz a -bd -mf=ARM64 " + ruta("i_arm64.7z") + " LAN WLAN");
    hacer("7z a -bd -tzip -mm=Deflate64 " + ruta("j_deflate64.zip") + " LAN/e1d.inf");
    a.archivo("col/k_texto.zip", "esto no es un zip\n");
    std::ofstream(col + "/l_vacio.zip", std::ios::binary) << prueba::zipAlmacenado({});
    // Names that would leave the pack or are not UTF-8 are only text.
    std::ofstream(col + "/m_hostil.zip", std::ios::binary)
        << prueba::zipAlmacenado({{"../fuera.inf", lineaId + "\r\n"},
               {"/abs/x.inf", lineaId + "\r\n"}, {"a\\b\\c.inf", lineaId + "\r\n"},
               {"./././d.inf", lineaId + "\r\n"}, {"b\xFF\xFE/e.inf", lineaId + "\r\n"}});
    hacer("7z a -bd " + ruta("z_sano.7z") + " LAN WLAN");
    c.raiz = col;
    c.fallos = {
        "No se pudo leer " + col + "/b_truncado.zip: el archivo está truncado",
        "No se pudo leer " + col + "/c_truncado.7z: el archivo está truncado",
        "No se pudo leer " + col + "/d_truncado.tar.gz: el archivo está truncado",
        "No se pudo leer " + col + "/e_danado.zip: datos dañados en LAN/e1d.inf",
        "No se pudo leer " + col + "/f_cifrado.zip: cifrado con contraseña",
        "No se pudo leer " + col + "/g_cifrado.7z: cifrado con contraseña",
        "No se pudo leer " + col + "/h_cabecera.7z: cifrado con contraseña",
        "No se pudo leer " + col + "/i_arm64.7z: método de compresión no admitido (ARM64)",
        "No se pudo leer " + col + "/j_deflate64.zip: método de compresión no admitido (Deflate64)",
        "No se pudo leer " + col + "/k_texto.zip: no es un archivo zip válido",
    };
    for (const char *hit : {"a_sano.zip//LAN/e1d.inf", "a_sano.zip//WLAN/w.inf",
             // Found before its data was seen to be damaged.
             "e_danado.zip//LAN/e1d.inf", "e_danado.zip//WLAN/w.inf", "m_hostil.zip//d.inf",
             "m_hostil.zip//../fuera.inf", "m_hostil.zip//a/b/c.inf", "m_hostil.zip//abs/x.inf",
             "m_hostil.zip//b\xFF\xFE/e.inf", "z_sano.7z//LAN/e1d.inf", "z_sano.7z//WLAN/w.inf"})
        c.salida += col + "/" + hit + ":" + lineaId + "\n";
}

// Each damaged pack gives one message naming it and what is wrong, in walk order; the
// walk goes on, the healthy packs around them are found, and the exit status is 2.
TEST(PaquetesFallos, CadaPaqueteDanadoSeNombraYElRecorridoSigue)
{
    Coleccion c;
    armar(c);
    if (HasFatalFailure())
        return;
    const auto r = prueba::correrQuelvar({"-z", c.raiz, "8086", "10d3"});
    EXPECT_EQ(r.estado, 2);
    EXPECT_EQ(r.salida, c.salida);
    std::string errores;
    for (const auto &f : c.fallos)
        errores += prefijoOrden() + f + "\n";
    EXPECT_EQ(r.error, errores + "Busqueda finalizada. 11 coincidencias encontradas\n");
    // Nothing was made from the stored names.
    EXPECT_FALSE(std::filesystem::exists(c.arbol.ruta("fuera.inf")));
    EXPECT_FALSE(std::filesystem::exists("/abs/x.inf"));
}

class PaquetesFallosVentana : public prueba::VentanaReal
{
};

// The window gathers the faults into one box after the final caption.
TEST_F(PaquetesFallosVentana, UnaCajaTrasElRotuloFinal)
{
    Coleccion c;
    armar(c);
    if (HasFatalFailure())
        return;
    frm.accionComprimidos()->setChecked(true);
    std::string rotuloAlMostrar;
    mensajes.alPresentar
        = [&](const plataforma::Mensaje &) { rotuloAlMostrar = frm.lblEstado->Caption(); };
    buscar(c.raiz, "8086", "10d3");
    std::string texto = "No se pudieron leer 10 paquetes comprimidos:";
    for (const auto &f : c.fallos)
        texto += "\r\n" + f;
    EXPECT_EQ(prueba::resumen(mensajes.mensajes),
        Textos {"Paquetes comprimidos|" + std::to_string(plataforma::vbExclamation) + "|" + texto});
    EXPECT_EQ(rotuloAlMostrar, prueba::rotuloFinal(11));
    EXPECT_EQ(entradas(frm.txtArchivos->Text()).size(), 11u);
}

// More than 20 lines: the first 20, then "…".
TEST_F(PaquetesFallosVentana, VeinteLineasComoMucho)
{
    for (int i = 0; i < 23; ++i)
        arbol.archivo(
            "col/p" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".zip", "texto");
    frm.accionComprimidos()->setChecked(true);
    buscar(arbol.ruta("col"), "8086", "10d3");
    std::string texto = "No se pudieron leer 23 paquetes comprimidos:";
    for (int i = 0; i < 20; ++i)
        texto += "\r\nNo se pudo leer " + arbol.ruta("col/p") + (i < 10 ? "0" : "")
            + std::to_string(i) + ".zip: no es un archivo zip válido";
    texto += "\r\n…";
    ASSERT_EQ(mensajes.mensajes.size(), 1u);
    EXPECT_EQ(mensajes.mensajes[0].texto, texto);
}

} // namespace

namespace {

// A solid 7z whose first entry takes seconds to decode, then a setup file with the ID;
// beside it, a real folder with the ID that the walk meets first.
struct PaqueteLento
{
    Arbol arbol;
    std::string raiz, paquete;
};

void armarLento(PaqueteLento &p)
{
    const std::string f = p.arbol.carpeta("fuente");
    p.arbol.archivo("fuente/ZZ/z.inf", lineaId + "\r\n");
    p.arbol.archivo("col/a/x.inf", lineaId + "\r\n");
    p.raiz = p.arbol.ruta("col");
    p.paquete = p.raiz + "/grande.7z";
    // Random bytes as base64 text: LZMA decodes it slowly, and it is made in a second or two.
    ASSERT_EQ(shell("cd " + citar(f) + " && mkdir LAN && head -c 48M /dev/urandom | base64 -w 76 "
                  + "> LAN/a_grande.bin && 7z a -bd -mx1 -ms=on " + citar(p.paquete)
                  + " LAN/a_grande.bin ZZ/z.inf >/dev/null"),
        0);
}

class PaquetesDetener : public prueba::VentanaReal
{
};

// Detener while a worker decodes a solid pack: the search ends there, nothing of the pack
// is listed, and the final caption comes as for any stop.
TEST_F(PaquetesDetener, DetenerDentroDeUnPaqueteSolido)
{
    PaqueteLento p;
    armarLento(p);
    if (HasFatalFailure())
        return;
    frm.accionComprimidos()->setChecked(true);
    std::string rotuloAlDetener;
    QTimer vigia;
    vigia.setInterval(1);
    QObject::connect(&vigia, &QTimer::timeout, &frm, [&] {
        if (frm.lblEstado->Caption() != "Buscando en " + p.paquete)
            return;
        rotuloAlDetener = frm.lblEstado->Caption();
        vigia.stop();
        QTest::mouseClick(frm.cmdDetener, Qt::LeftButton);
    });
    vigia.start();
    buscar(p.raiz, "8086", "10d3");
    EXPECT_EQ(rotuloAlDetener, "Buscando en " + p.paquete);
    EXPECT_EQ(frm.txtArchivos->Text(), p.raiz + "/a/x.inf");
    EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(1));
    EXPECT_TRUE(mensajes.mensajes.empty());
}

// Ctrl-C while the pack is decoded: exit 130, the closing count, nothing of the pack.
TEST(PaquetesInterrupcion, CtrlCDentroDeUnPaqueteSolido)
{
    PaqueteLento p;
    armarLento(p);
    if (HasFatalFailure())
        return;
    prueba::QuelvarEnCurso q({"-z", p.raiz, "8086", "10d3"});
    const std::string primera = p.raiz + "/a/x.inf:" + lineaId + "\n";
    ASSERT_TRUE(q.esperarSalidaPendiente(static_cast<int>(primera.size())));
    q.senal(SIGINT);
    const auto r = q.terminar();
    EXPECT_EQ(r.estado, 130);
    EXPECT_EQ(r.salida, primera);
    EXPECT_EQ(r.error, "Busqueda finalizada. 1 coincidencias encontradas\n");
}

} // namespace

namespace {

// In --json a hit inside a pack has its levels right after "archivo"; one outside has none.
TEST(PaquetesJson, NivelesDeUnLugarDentroDeUnPaquete)
{
    Arbol a;
    a.archivo("drv/a/x.inf", lineaId + "\r\n");
    a.archivo("drv/p\xFF.zip", prueba::zipAlmacenado({{"LAN/x64/e1d.inf", lineaId + "\r\n"}}));
    a.archivo("drv/q.zip", prueba::zipAlmacenado({{"e1d.inf", lineaId + "\r\n"}}));
    const std::string drv = a.ruta("drv");
    const auto r = prueba::correrQuelvar({"-z", "--json", drv, "8086", "10d3"});
    EXPECT_EQ(r.estado, 0) << r.error;
    const std::string linea = ",\"linea\":\"%e1d% = Inst, PCI\\\\VEN_8086&DEV_10D3\"}\n";
    const std::string noUtf8
        = "{\"bytes\":\"" + base64(drv + "/p\xFF.zip//LAN/x64/e1d.inf") + "\"}";
    EXPECT_EQ(r.salida,
        "{\"archivo\":\"" + drv + "/a/x.inf\"" + linea + "{\"archivo\":" + noUtf8
            + ",\"niveles\":[{\"bytes\":\"" + base64(drv + "/p\xFF.zip")
            + "\"},\"LAN/x64/e1d.inf\"]" + linea + "{\"archivo\":\"" + drv
            + "/q.zip//e1d.inf\",\"niveles\":[\"" + drv + "/q.zip\",\"e1d.inf\"]" + linea);
}

} // namespace

namespace {

// A stored name deeper than any path on disk is passed over; the walk goes on.
TEST(PaquetesHostiles, UnNombreMasHondoQueUnaRutaNoSeRecorre)
{
    Arbol a;
    std::string hondo;
    for (int i = 0; i < 3000; ++i)
        hondo += "a/";
    a.archivo("drv/p.zip",
        prueba::zipAlmacenado(
            {{hondo + "x.inf", lineaId + "\r\n"}, {"b/y.inf", lineaId + "\r\n"}}));
    const auto r = prueba::correrQuelvar({"-z", a.ruta("drv"), "8086", "10d3"});
    EXPECT_EQ(r.estado, 0) << r.error;
    EXPECT_EQ(r.salida, a.ruta("drv/p.zip") + "//b/y.inf:" + lineaId + "\n");
}

} // namespace

namespace {

// A pack the user may not read is passed over in silence in the window, as a file is; the
// command line names it (error 70) and exits 2. Run as the unprivileged user.
TEST(PaquetesSinPermiso, CalladoEnLaVentanaNombradoEnLaConsola)
{
    Arbol a;
    a.archivo("drv/a.zip", prueba::zipAlmacenado({{"x.inf", lineaId + "\r\n"}}));
    a.archivo("drv/b.zip", prueba::zipAlmacenado({{"y.inf", lineaId + "\r\n"}}));
    prueba::abrirParaTodos(a.ruta());
    a.permisos("drv/a.zip", 0600);
    const std::string drv = a.ruta("drv");

    const auto resultado = prueba::ejecutarSinPrivilegios([&] {
        prueba::PresentadorGrabador enHijo;
        prueba::VentanaPrueba vista;
        vista.configuracion.comprimidos = true;
        struct : util::OyentePaquetes
        {
            Textos fallos;
            void fallo(const std::string &, const std::string &m) override { fallos.push_back(m); }
        } paquetes;
        auto frm = vista.vista();
        frm.oyentePaquetes = &paquetes;
        util::buscarEnDirectorio(
            frm, "8086", "10D3", "", drv, util::verdadero, vista.configuracion);
        Textos r {vista.txtArchivos.Text()};
        r.insert(r.end(), paquetes.fallos.begin(), paquetes.fallos.end());
        for (const auto &m : prueba::resumen(enHijo.mensajes))
            r.push_back(m);
        const auto consola = prueba::correrQuelvar({"-z", drv, "8086", "10d3"});
        r.push_back(std::to_string(consola.estado));
        r.push_back(consola.salida);
        r.push_back(consola.error);
        return r;
    });
    ASSERT_TRUE(resultado.completo) << resultado.fallo;
    EXPECT_EQ(resultado.observaciones,
        (Textos {drv + "/b.zip//y.inf", "2", drv + "/b.zip//y.inf:" + lineaId + "\n",
            prefijoOrden() + drv + "/a.zip: Permiso denegado (error 70)\n"
                + "Busqueda finalizada. 1 coincidencias encontradas\n"}));
}

} // namespace

namespace {

// What a name makes a pack of: each ending its own format, any case; nothing else.
TEST(PaquetesNombres, QueNombreEsUnPaquete)
{
    using plataforma::FormatoPaquete;
    const struct
    {
        const char *nombre;
        std::optional<FormatoPaquete> formato;
    } casos[] = {
        {"/m/Intel.zip", FormatoPaquete::zip},
        {"/m/INTEL.ZIP", FormatoPaquete::zip},
        {"/m/a.7z", FormatoPaquete::sieteZip},
        {"/m/a.Cab", FormatoPaquete::cab},
        {"/m/a.rar", FormatoPaquete::rar},
        {"/m/a.tar", FormatoPaquete::tar},
        {"/m/a.tar.gz", FormatoPaquete::tar},
        {"/m/a.TGZ", FormatoPaquete::tar},
        {"/m/a.tar.xz", FormatoPaquete::tar},
        {"/m/a.txz", FormatoPaquete::tar},
        {"/m/a.tar.bz2", FormatoPaquete::tar},
        {"/m/a.tar.zst", FormatoPaquete::tar},
        {"/m/a.iso", FormatoPaquete::iso},
        {"/m/.zip", FormatoPaquete::zip},
        {"/m/a.gz", std::nullopt},
        {"/m/a.zst", std::nullopt},
        {"/m/a.zip.txt", std::nullopt},
        // A self-extracting program, searched as the pack it carries.
        {"/m/setup.EXE", FormatoPaquete::instalador},
        {"/m/a.7z.001", std::nullopt},
        {"/m/a.inf", std::nullopt},
        {"/m/azip", std::nullopt},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(plataforma::formatoPorNombre(c.nombre), c.formato);
    }
}

// Stored names become folders by '/' and '\'; empty and "." parts go, ".." stays a name.
TEST(PaquetesNombres, PartesDeUnNombreGuardado)
{
    const struct
    {
        const char *nombre;
        std::vector<std::string_view> partes;
    } casos[] = {
        {"LAN/x64/e1d.inf", {"LAN", "x64", "e1d.inf"}},
        {"LAN\\x64\\e1d.inf", {"LAN", "x64", "e1d.inf"}},
        {"/abs//x.inf", {"abs", "x.inf"}},
        {"./a/./b/", {"a", "b"}},
        {"../../x.inf", {"..", "..", "x.inf"}},
        {"...", {"..."}},
        {"", {}},
        {"/", {}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(util::partesNombre(c.nombre), c.partes);
    }
}

} // namespace
