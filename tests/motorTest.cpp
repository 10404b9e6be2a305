// SPDX-License-Identifier: MIT
#include "soporte/arbol.h"
#include "soporte/presentador.h"
#include "soporte/sinPrivilegios.h"
#include "soporte/ventanaPrueba.h"

#include "util/busqueda.h"
#include "util/estado.h"
#include "util/mayusculas.h"

#include "plataforma/entrada.h"
#include "plataforma/fso.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

using prueba::Arbol;

namespace {

using Textos = std::vector<std::string>;

// The default ids of buscar spell this same pattern, so a line that holds it matches a plain
// buscar(arbol.ruta()). It is 17 bytes long, a length that LineaMuyLargaSeMuestraCortada subtracts
// by number: a change here must change that 17 too.
constexpr const char *patron = "VEN_ABCD&DEV_12EF";

// Each test builds a tree in arbol, runs the search on it through the fake window, and then
// compares the two boxes, the caption's history, the recorded messages and the globals in util. A
// folder lists one match at most, so tests that need several entries spread their files over
// several folders.
class Motor : public ::testing::Test
{
protected:
    // The match count and the running and stop flags are globals in util, so what one test leaves
    // in them, such as a stop request still set, would reach the next test run in the same
    // process.
    void SetUp() override { prueba::reiniciarEstado(); }

    // The search has finished when this returns, so results can be read at once. The helper itself
    // clears nothing: a test that searches more than once clears the history, boxes or state it is
    // about to compare.
    void buscar(const std::string &ruta, const std::string &ven = "ABCD",
        const std::string &dev = "12EF", const std::string &subsys = {},
        std::int16_t subdirs = util::verdadero)
    {
        auto vista = ventana.vista();
        util::buscarEnDirectorio(vista, ven, dev, subsys, ruta, subdirs, ventana.configuracion);
    }

    // "Buscando en " and the path of each folder of the tree named, in order.
    Textos anuncios(std::initializer_list<const char *> relativas) const
    {
        Textos r;
        for (const char *relativa : relativas)
            r.push_back("Buscando en " + arbol.ruta(relativa));
        return r;
    }

    Textos rutas(std::initializer_list<const char *> relativas) const
    {
        Textos r;
        for (const char *relativa : relativas)
            r.push_back(arbol.ruta(relativa));
        return r;
    }

    // The paths box split at its CR LFs.
    Textos archivos() const
    {
        Textos r;
        const std::string &texto = ventana.txtArchivos.Text();
        // Without this return an empty box would give a list of one empty string, not an empty
        // list, and would not compare equal to rutas({}).
        if (texto.empty())
            return r;
        std::size_t desde = 0;
        for (;;) {
            const auto corte = texto.find("\r\n", desde);
            // For the last piece corte is npos, and the huge length that results makes substr take
            // all that is left. "a\r\nb" gives "a" with corte 1, then desde is 3, nothing more is
            // found and "b" ends the list.
            r.push_back(texto.substr(desde, corte - desde));
            if (corte == std::string::npos)
                return r;
            desde = corte + 2;
        }
    }

    Arbol arbol;
    prueba::VentanaPrueba ventana;
    // No test passes this to the view or to the search, yet the search's messages are read from
    // it, so it has to be alive while a search runs.
    prueba::PresentadorGrabador mensajes;
};

// The walk goes down before it goes on: A, then A/C, then B. A folder's own files come before its
// subfolders, as x.inf is listed first, and the chosen folder itself is never announced.
TEST_F(Motor, RecorreEnProfundidadYAnunciaSoloSubcarpetas)
{
    arbol.archivo("x.inf", "PCI\\VEN_ABCD&DEV_12EF\r\n");
    // The match ignores case, and the line is listed with its own case and its two leading spaces.
    arbol.archivo("A/a.inf", "otra\r\n  pci\\ven_abcd&dev_12ef&subsys_1\r\n");
    arbol.archivo("A/C/c.INF", "VEN_ABCD&DEV_12EF\n");
    // A lone CR ends a line, so the entry for this file holds neither "nada" nor the CR.
    arbol.archivo("B/b.Inf", "nada\rVEN_ABCD&DEV_12EF\r");
    ventana.lblEstado.setCaption("antes");
    // Cleared after the caption is set, so that the history compared below holds just what the
    // search wrote.
    ventana.lblEstado.historial.clear();

    buscar(arbol.ruta(), "ABCD", "12EF");

    EXPECT_EQ(util::numCoincidencias, 4);
    EXPECT_EQ(util::enBusqueda, util::falso);
    EXPECT_EQ(ventana.lblEstado.historial,
        (std::vector<std::string> {"Buscando en " + arbol.ruta("A"),
            "Buscando en " + arbol.ruta("A/C"), "Buscando en " + arbol.ruta("B")}));
    // The first entry goes in bare and each later one with a CR LF on both sides. That is why one
    // CR LF parts the first two entries, two part the others, and the box ends in one. The paths
    // box below has a single CR LF between paths and none at its end.
    EXPECT_EQ(ventana.txtResultados.Text(),
        "x.inf: PCI\\VEN_ABCD&DEV_12EF\r\n"
        "a.inf:   pci\\ven_abcd&dev_12ef&subsys_1\r\n\r\n"
        "c.INF: VEN_ABCD&DEV_12EF\r\n\r\n"
        "b.Inf: VEN_ABCD&DEV_12EF\r\n");
    EXPECT_EQ(ventana.txtArchivos.Text(),
        arbol.ruta("x.inf") + "\r\n" + arbol.ruta("A/a.inf") + "\r\n" + arbol.ruta("A/C/c.INF")
            + "\r\n" + arbol.ruta("B/b.Inf"));
    EXPECT_TRUE(mensajes.mensajes.empty());
}

// Each name sits in a folder of its own, since a second match in the same folder would not be
// listed. ".inf" counts as having the extension, while "x.inf." and a bare "inf" do not.
TEST_F(Motor, LeeSoloArchivosDeExtensionInfEnCualquierCaso)
{
    const std::string linea = std::string(patron) + "\r\n";
    for (const char *nombre : {"1/a.inf", "2/b.INF", "3/c.Inf", "4/.inf", "5/sinExtension",
             "6/d.txt", "7/x.inf.", "8/y.inf.bak", "9/z.INFO", "10/inf", "11/w.tar.iNf"})
        arbol.archivo(nombre, linea);
    // The counter is static and keeps counting from one search to the next, so only the difference
    // from this value tells how many files this search opened.
    const auto antes = plataforma::ArchivoTexto::contadores().archivosAbiertos;

    buscar(arbol.ruta());

    // Folders come in order of their names as text, not as numbers: "11" goes before "2".
    EXPECT_EQ(archivos(), rutas({"1/a.inf", "11/w.tar.iNf", "2/b.INF", "3/c.Inf", "4/.inf"}));
    EXPECT_EQ(util::numCoincidencias, 5);
    // The others are not even opened.
    EXPECT_EQ(plataforma::ArchivoTexto::contadores().archivosAbiertos - antes, 5u);
}

TEST_F(Motor, UnaCoincidenciaPorCarpetaAunqueSeLeaTodo)
{
    arbol.archivo("a.inf", "uno\r\nVEN_ABCD&DEV_12EF primera\r\nVEN_ABCD&DEV_12EF segunda\r\n");
    arbol.archivo("b.inf", "VEN_ABCD&DEV_12EF de b\r\nfin\r\n");
    arbol.archivo("c.inf", "");
    // The pattern twice in one line is still one match and one entry. In the root this file is not
    // listed at all, because a.inf has already given that folder's match; the copy in "otra" is.
    arbol.archivo("d.inf", "VEN_ABCD&DEV_12EF VEN_ABCD&DEV_12EF\r\n");
    arbol.archivo("otra/d.inf", "VEN_ABCD&DEV_12EF VEN_ABCD&DEV_12EF\r\n");
    const auto antes = plataforma::ArchivoTexto::contadores().archivosAbiertos;

    buscar(arbol.ruta());

    EXPECT_EQ(util::numCoincidencias, 2);
    EXPECT_EQ(ventana.txtResultados.Text(),
        "a.inf: VEN_ABCD&DEV_12EF primera\r\n"
        "d.inf: VEN_ABCD&DEV_12EF VEN_ABCD&DEV_12EF\r\n");
    EXPECT_EQ(archivos(), rutas({"a.inf", "otra/d.inf"}));
    // Every file was opened and read to its end: one pump per line, none for the empty
    // file, one per subfolder and one for its file's line.
    EXPECT_EQ(plataforma::ArchivoTexto::contadores().archivosAbiertos - antes, 5u);
    EXPECT_EQ(ventana.bomba.llamadas, 3 + 2 + 0 + 1 + 1 + 1);
}

// Only the captions matter here, so no file holds the pattern. However the chosen folder is
// written, the announced paths must be the same absolute ones, with no doubled slash and no "." or
// ".." left in them.
TEST_F(Motor, AnunciaRutasEnFormaPathComoSeaQueSeEscribiera)
{
    arbol.archivo("A/B/b.inf", "x");
    arbol.carpeta("C");
    const char *formas[] = {"", "/", "//", "/.", "/./"};
    for (const char *forma : formas) {
        SCOPED_TRACE(std::string("escrita como raiz") + forma);
        ventana.lblEstado.historial.clear();
        buscar(arbol.ruta() + forma);
        EXPECT_EQ(ventana.lblEstado.historial, anuncios({"A", "A/B", "C"}));
    }
    {
        SCOPED_TRACE("relativa");
        char actual[4096];
        ASSERT_NE(getcwd(actual, sizeof actual), nullptr);
        ASSERT_EQ(chdir(arbol.ruta("A").c_str()), 0);
        ventana.lblEstado.historial.clear();
        buscar("..");
        buscar("./");
        // The working directory belongs to the whole process, so it is put back before the
        // captions are compared, and with EXPECT, so that a failure here does not skip that
        // comparison.
        EXPECT_EQ(chdir(actual), 0);
        // From inside A, ".." is the tree's root and announces A, A/B and C; "./" is A itself,
        // which is not announced, and adds A/B.
        EXPECT_EQ(ventana.lblEstado.historial, anuncios({"A", "A/B", "C", "A/B"}));
    }
}

TEST_F(Motor, RotuloIgualSalvoMayusculasSeConservaYElPropioNoSeAnuncia)
{
    arbol.archivo("raiz.inf", "uno\r\ndos\r\n");
    arbol.archivo("A/a.inf", "x\r\n");
    arbol.carpeta("B");
    // The announcement of A in capitals: it differs from what the search would write in nothing
    // but case.
    const std::string previo = util::mayusculas("Buscando en " + arbol.ruta("A"));
    ventana.lblEstado.setCaption(previo);
    ventana.lblEstado.historial.clear();
    Textos vistos;
    ventana.bomba.alBombear = [&] { vistos.push_back(ventana.lblEstado.Caption()); };

    buscar(arbol.ruta());

    // Only B is written: A's announcement equals the caption but for case.
    EXPECT_EQ(ventana.lblEstado.historial, anuncios({"B"}));
    // Pumps: two lines of the chosen folder's own file, A's, A's line, B's.
    EXPECT_EQ(vistos, (Textos {previo, previo, previo, previo, previo}));
    EXPECT_EQ(ventana.lblEstado.Caption(), "Buscando en " + arbol.ruta("B"));
}

TEST_F(Motor, SinSubcarpetasSoloLaCarpetaElegida)
{
    arbol.archivo("x.inf", std::string(patron));
    arbol.archivo("A/a.inf", std::string(patron));
    // 1 and 2 are not zero and still do not open subfolders: the search must compare with
    // util::verdadero, not test for nonzero.
    for (const std::int16_t valor : {std::int16_t {0}, std::int16_t {1}, std::int16_t {2}}) {
        SCOPED_TRACE(valor);
        // The three searches share one window and one set of globals, so each starts from cleared
        // ones; otherwise the first search's path would still be in the box.
        prueba::reiniciarEstado();
        ventana.txtArchivos.setText({});
        ventana.txtResultados.setText({});
        ventana.lblEstado.historial.clear();
        buscar(arbol.ruta(), "ABCD", "12EF", {}, valor);
        EXPECT_EQ(archivos(), rutas({"x.inf"}));
        EXPECT_TRUE(ventana.lblEstado.historial.empty());
        EXPECT_EQ(util::enBusqueda, util::falso);
    }
}

TEST_F(Motor, AccesoDenegadoSeCallaYLaBusquedaSigueComoSinPrivilegios)
{
    arbol.archivo("A/a.inf", std::string(patron) + " A\r\n");
    arbol.archivo("B/cerrada/c.inf", std::string(patron) + " cerrada\r\n");
    arbol.archivo("B/cerrada/debajo/d.inf", std::string(patron) + " debajo\r\n");
    arbol.archivo("B/sinPaso/s.inf", std::string(patron) + " sinPaso\r\n");
    arbol.archivo("B/sinPaso/sub/t.inf", std::string(patron) + " sub\r\n");
    arbol.archivo("C/1.inf", std::string(patron) + " negado\r\n");
    arbol.archivo("C/2.inf", std::string(patron) + " segundo\r\n");
    arbol.archivo("C/3.inf", std::string(patron) + " tercero\r\n");
    arbol.archivo("D/d.inf", std::string(patron) + " D\r\n");
    // The tree is opened to everyone first and the three restrictions come after, so that the
    // general step cannot lift them.
    prueba::abrirParaTodos(arbol.ruta());
    arbol.permisos("B/cerrada", 0700);
    // 0744 lets others list the names in the folder but not pass through it, so s.inf and sub are
    // seen and neither can be opened. 0700 on "cerrada" already stops the listing.
    arbol.permisos("B/sinPaso", 0744);
    // An unreadable file does not use up its folder's match: 2.inf is listed for C, and 3.inf is
    // not, as it comes second.
    arbol.permisos("C/1.inf", 0600);

    // A privileged user would ignore these permissions, so the search runs without privileges. The
    // lambda makes its own window and recorder and hands back what it saw as text, which is all
    // that the checks below use.
    const auto resultado = prueba::ejecutarSinPrivilegios([&] {
        prueba::PresentadorGrabador enHijo;
        prueba::VentanaPrueba vista;
        auto frm = vista.vista();
        util::buscarEnDirectorio(
            frm, "ABCD", "12EF", "", arbol.ruta(), util::verdadero, vista.configuracion);
        Textos r {std::to_string(util::numCoincidencias), vista.txtResultados.Text(),
            vista.txtArchivos.Text(), std::to_string(util::enBusqueda)};
        // Messages go after the four fixed values, so an expected list of exactly four strings
        // also proves that no message was shown.
        for (const auto &m : prueba::resumen(enHijo.mensajes))
            r.push_back(m);
        return r;
    });

    ASSERT_TRUE(resultado.completo) << resultado.fallo;
    EXPECT_EQ(resultado.observaciones,
        (Textos {"3",
            "a.inf: VEN_ABCD&DEV_12EF A\r\n"
            "2.inf: VEN_ABCD&DEV_12EF segundo\r\n"
            "\r\n"
            "d.inf: VEN_ABCD&DEV_12EF D\r\n",
            arbol.ruta("A/a.inf") + "\r\n" + arbol.ruta("C/2.inf") + "\r\n" + arbol.ruta("D/d.inf"),
            "0"}));
}

TEST_F(Motor, CarpetaQueDesapareceAntesDeEntrarDaUnAvisoYSigue)
{
    // The tree changes during the search: nothing may be read ahead of the walk.
    ventana.configuracion.adelanto = 0;
    for (const char *nombre : {"A/a.inf", "B/b.inf", "B/sub/s.inf", "C/c.inf"})
        arbol.archivo(nombre, std::string(patron) + "\r\n");
    // Removes B while the caption still names A: the root's subfolders are already known by then,
    // and B has not been entered. The check that B exists makes the removal happen once.
    ventana.bomba.alBombear = [&] {
        if (ventana.lblEstado.Caption() == "Buscando en " + arbol.ruta("A")
            && std::filesystem::exists(arbol.ruta("B")))
            arbol.quitar("B");
    };
    Textos enBusquedaConAviso;
    // This runs while the message is being shown, so it catches the flag in the middle of the
    // search; after buscar returns it is back to util::falso.
    mensajes.alPresentar = [&](const plataforma::Mensaje &) {
        enBusquedaConAviso.push_back(std::to_string(util::enBusqueda));
    };

    buscar(arbol.ruta());

    EXPECT_EQ(prueba::resumen(mensajes.mensajes),
        (Textos {"error|48|error 76\r\nNo se encontró la ruta de acceso"}));
    EXPECT_EQ(enBusquedaConAviso, (Textos {"-1"}));
    // B is announced before the attempt to open it fails, so its caption stays in the history.
    // B/sub was never listed and is not announced.
    EXPECT_EQ(ventana.lblEstado.historial, anuncios({"A", "B", "C"}));
    EXPECT_EQ(archivos(), rutas({"A/a.inf", "C/c.inf"}));
    EXPECT_EQ(util::numCoincidencias, 2);
    EXPECT_EQ(util::enBusqueda, util::falso);
}

// The chosen folder fails with the same message as a lost subfolder, but no caption is written,
// since the chosen folder is never announced.
TEST_F(Motor, CarpetaElegidaQueNoEstaDaUnAvisoYTermina)
{
    arbol.archivo("A/a.inf", std::string(patron));
    ventana.lblEstado.setCaption("antes");
    ventana.lblEstado.historial.clear();

    buscar(arbol.ruta("ya no esta"));

    EXPECT_EQ(prueba::resumen(mensajes.mensajes),
        (Textos {"error|48|error 76\r\nNo se encontró la ruta de acceso"}));
    EXPECT_TRUE(ventana.lblEstado.historial.empty());
    EXPECT_EQ(ventana.txtArchivos.Text(), "");
    EXPECT_EQ(util::enBusqueda, util::falso);
}

// A stop request made beforehand is obeyed and left set: the search does not clear it. Whoever
// starts a new search has to reset detenerBusqueda first, or that search will do nothing.
TEST_F(Motor, ParadaPedidaAntesDeEmpezarNoHaceNada)
{
    arbol.archivo("x.inf", std::string(patron));
    arbol.archivo("A/a.inf", std::string(patron));
    util::detenerBusqueda = util::verdadero;

    buscar(arbol.ruta());

    EXPECT_EQ(ventana.bomba.llamadas, 0);
    EXPECT_TRUE(ventana.lblEstado.historial.empty());
    EXPECT_EQ(ventana.txtResultados.Text(), "");
    EXPECT_EQ(util::numCoincidencias, 0);
    EXPECT_EQ(util::enBusqueda, util::falso);
    EXPECT_EQ(util::detenerBusqueda, util::verdadero);
    EXPECT_TRUE(mensajes.mensajes.empty());
}

TEST_F(Motor, LeeUtf16YUtf8ConMarcaYFinesDeLineaCr)
{
    // "ñ VEN_ABCD&DEV_12EF" in UTF-16LE, on the second line.
    std::string le = "\xFF\xFE";
    // Each unit goes low byte first, as the mark FF FE says: U+00F1 becomes F1 00. The box below
    // shows it as UTF-8, C3 B1.
    for (const char16_t u : std::u16string(u"uno\r\n\u00F1 VEN_ABCD&DEV_12EF\r\n")) {
        le += static_cast<char>(u & 0xFF);
        le += static_cast<char>(u >> 8);
    }
    arbol.archivo("1le/x.inf", le);
    arbol.utf16("2be/x.inf", "[Models]\r\n%d%=i,PCI\\VEN_ABCD&DEV_12EF\r\n", true);
    arbol.archivo("3u8/x.inf", "\xEF\xBB\xBFVEN_ABCD&DEV_12EF\r\n");
    arbol.archivo("4cr/x.inf", "uno\rdos VEN_ABCD&DEV_12EF\rtres\r");
    // Read as bytes, a UTF-16 file without its mark has a zero beside every letter.
    std::string sinMarca = le.substr(2);
    arbol.archivo("5sinMarca/x.inf", sinMarca);

    buscar(arbol.ruta());

    EXPECT_EQ(ventana.txtResultados.Text(),
        "x.inf: \xC3\xB1 VEN_ABCD&DEV_12EF\r\n"
        "x.inf: %d%=i,PCI\\VEN_ABCD&DEV_12EF\r\n\r\n"
        "x.inf: VEN_ABCD&DEV_12EF\r\n\r\n"
        "x.inf: dos VEN_ABCD&DEV_12EF\r\n");
    EXPECT_EQ(archivos(), rutas({"1le/x.inf", "2be/x.inf", "3u8/x.inf", "4cr/x.inf"}));
    EXPECT_TRUE(mensajes.mensajes.empty());
}

TEST_F(Motor, NombresQueNoSonUtf8SeRecorrenYSeListanConSusBytes)
{
    arbol.archivo("dir\xE9/x.inf", std::string(patron));
    arbol.archivo("\xFF/\xE9.inf", std::string(patron) + " latin1");

    buscar(arbol.ruta());

    // Names sort by unsigned byte value, so "dir\xE9" (first byte 0x64) comes before "\xFF".
    // Compared as signed chars, 0xFF would be -1 and the order would turn round.
    EXPECT_EQ(ventana.lblEstado.historial, anuncios({"dir\xE9", "\xFF"}));
    EXPECT_EQ(archivos(), rutas({"dir\xE9/x.inf", "\xFF/\xE9.inf"}));
    EXPECT_EQ(ventana.txtResultados.Text(),
        "x.inf: VEN_ABCD&DEV_12EF\r\n\xE9.inf: VEN_ABCD&DEV_12EF latin1\r\n");
    EXPECT_TRUE(mensajes.mensajes.empty());
}

TEST_F(Motor, ElOyenteRecibeCadaCoincidenciaConLaRutaEnBytesYLaLineaComoSeMuestra)
{
    struct Oyente final : util::OyenteCoincidencias
    {
        void coincidencia(const std::string &ruta, std::string_view linea) override
        {
            // A string_view owns no bytes, so the line is copied here and does not depend on what
            // the search does with its buffer afterwards.
            recibidas.push_back(ruta + "|" + std::string(linea));
        }
        Textos recibidas;
    } oyente;
    const std::string larga = std::string(patron) + std::string(5000, 'x');
    arbol.archivo("\xFF/\xE9.inf", std::string(patron) + " latin1\r\n" + patron + " otra");
    arbol.archivo("b/l.inf", larga);
    // One id without the other is no match, so the listener hears nothing of this file.
    arbol.archivo("c/nada.inf", "VEN_ABCD");

    // The buscar helper builds its own view and gives no way to set a listener, so the search is
    // called directly here.
    auto vista = ventana.vista();
    vista.oyente = &oyente;
    util::buscarEnDirectorio(
        vista, "ABCD", "12EF", "", arbol.ruta(), util::verdadero, ventana.configuracion);

    // The long line has 17 + 5000 = 5017 bytes; the listener gets the first 4096 and an ellipsis,
    // cut as the window cuts it. The second match in "\xE9.inf" is not reported.
    EXPECT_EQ(oyente.recibidas,
        (Textos {arbol.ruta("b/l.inf") + "|" + larga.substr(0, 4096) + "\xE2\x80\xA6",
            arbol.ruta("\xFF/\xE9.inf") + "|VEN_ABCD&DEV_12EF latin1"}));
}

// Links to folders are neither announced nor entered: "arriba" and "mismo" would loop, and L would
// walk A twice. Opening a FIFO for reading waits for a writer, so a.inf, and c.inf that links to
// it, must be passed over without being opened; b.inf after them is still found.
TEST_F(Motor, EnlacesNoRecorrenDosVecesNiEnBucleYUnFifoNoCuelga)
{
    arbol.archivo("A/a.inf", std::string(patron));
    arbol.enlace("A/arriba", "..");
    arbol.enlace("A/mismo", ".");
    arbol.enlace("L", arbol.ruta("A"));
    arbol.fifo("F/a.inf");
    arbol.archivo("F/b.inf", std::string(patron) + " tras el fifo");
    arbol.enlace("F/c.inf", arbol.ruta("F/a.inf"));

    buscar(arbol.ruta());

    EXPECT_EQ(ventana.lblEstado.historial, anuncios({"A", "F"}));
    EXPECT_EQ(archivos(), rutas({"A/a.inf", "F/b.inf"}));
    EXPECT_TRUE(mensajes.mensajes.empty());
}

TEST_F(Motor, ArchivoQueDesapareceDaUnAvisoYLaCarpetaSigue)
{
    // The tree changes during the search: nothing may be read ahead of the walk.
    ventana.configuracion.adelanto = 0;
    arbol.archivo("1.inf", "nada\r\n");
    arbol.archivo("2.inf", std::string(patron) + " 2\r\n");
    arbol.archivo("3.inf", std::string(patron) + " 3\r\n");
    // The first pump comes from the line of 1.inf, when 2.inf is already listed but not yet
    // opened. The later pump from 3.inf calls remove again, which does nothing when the file is
    // gone.
    ventana.bomba.alBombear = [&] { std::filesystem::remove(arbol.ruta("2.inf")); };

    buscar(arbol.ruta());

    EXPECT_EQ(prueba::resumen(mensajes.mensajes),
        (Textos {"Error|16|Error al leer archivos\r\n\r\n53:No se encontró el archivo"}));
    EXPECT_EQ(archivos(), rutas({"3.inf"}));
    EXPECT_EQ(util::numCoincidencias, 1);
}

// A folder of few setup files is scanned whole by the worker that lists it, one of many is
// shared out in turns: both give what a search that reads nothing ahead gives (both boxes,
// every caption, every message, the count and every pump call), with any number of workers.
// Only a folder's first match is listed, and an error after it is shown after it.
TEST_F(Motor, CarpetasDePocosYDeMuchosArchivosDanLoMismoQueSinAdelanto)
{
    const std::string linea = std::string(patron) + "\r\n";
    for (const int n : {1, 8, 9, 20}) {
        const std::string carpeta = "c" + std::to_string(n) + "/";
        for (int i = 0; i < n; ++i) {
            // Counting from 100 keeps every name at three digits, so the order by name is the
            // order by number; with plain numbers "10.inf" would come before "2.inf".
            const std::string nombre = carpeta + std::to_string(100 + i) + ".inf";
            // For n = 8 file 4 is the link and files 2 and 5 match, so the error falls after the
            // first match. For n = 1 the only file is the link, and just its "sub" gives a match.
            if (i == n / 2)
                arbol.enlace(nombre, "/proc/self/mem");
            else if (i % 3 == 2)
                arbol.archivo(nombre, "antes\r\n" + std::to_string(i) + " " + linea + "fin\r\n");
            else
                arbol.archivo(
                    nombre, std::string(static_cast<std::size_t>(i) * 50, 'x') + "\r\nnada\r\n");
        }
        arbol.archivo(carpeta + "sub/ultimo.inf", linea);
    }
    struct Visto
    {
        std::string resultados, archivos;
        Textos leyendas, avisos;
        std::int32_t cuenta;
        long bombeos;
    };
    // Each run gets a new window and cleared globals. The recorder is the fixture's and is shared
    // by all the runs, so it has to be emptied here or the messages would pile up.
    const auto correr = [&](unsigned hilos, std::optional<std::size_t> adelanto) {
        prueba::reiniciarEstado();
        mensajes.mensajes.clear();
        prueba::VentanaPrueba v;
        v.configuracion.hilos = hilos;
        v.configuracion.adelanto = adelanto;
        auto vista = v.vista();
        util::buscarEnDirectorio(
            vista, "ABCD", "12EF", {}, arbol.ruta(), util::verdadero, v.configuracion);
        return Visto {v.txtResultados.Text(), v.txtArchivos.Text(), v.lblEstado.historial,
            prueba::resumen(mensajes.mensajes), util::numCoincidencias, v.bomba.llamadas};
    };

    // The reference is one worker with a read-ahead of 0. The runs below leave that setting
    // without a value, so the search picks its own.
    const Visto referencia = correr(1, 0);
    // One match in each folder of files but c1, whose one file is a link to /proc/self/mem
    // (its first read fails: one message in each folder), and one in each sub.
    EXPECT_EQ(referencia.cuenta, 7);
    EXPECT_EQ(referencia.avisos.size(), 4u);
    // In c8, c9 and c20 file 102 gives "2 VEN_ABCD..." and is listed; file 105 holds the second
    // match, which must not appear.
    EXPECT_EQ(referencia.resultados.find("5 VEN_ABCD"), std::string::npos);
    // 64 workers are more than the nine folders of this tree, so some may find no folder to take;
    // the result must not change for that.
    for (const unsigned hilos : {1u, 2u, 64u, util::hilosPorDefecto()}) {
        SCOPED_TRACE(hilos);
        const Visto visto = correr(hilos, std::nullopt);
        EXPECT_EQ(visto.resultados, referencia.resultados);
        EXPECT_EQ(visto.archivos, referencia.archivos);
        EXPECT_EQ(visto.leyendas, referencia.leyendas);
        EXPECT_EQ(visto.avisos, referencia.avisos);
        EXPECT_EQ(visto.cuenta, referencia.cuenta);
        EXPECT_EQ(visto.bombeos, referencia.bombeos);
    }
}

TEST_F(Motor, ContadorAlMaximoEsDesbordamiento)
{
    arbol.archivo("a.inf", std::string(patron));
    arbol.archivo("b.inf", std::string(patron));
    // The next match would take the signed 32-bit count past 2147483647. It has to be reported
    // before the addition is made: the count must stay as it is and the match must not reach
    // either box.
    util::numCoincidencias = std::numeric_limits<std::int32_t>::max();
    // One worker that reads nothing ahead: the files opened are those the walk reaches.
    ventana.configuracion.hilos = 1;
    ventana.configuracion.adelanto = 0;
    const auto antes = plataforma::ArchivoTexto::contadores().archivosAbiertos;

    buscar(arbol.ruta());

    EXPECT_EQ(prueba::resumen(mensajes.mensajes),
        (Textos {"Error|16|Error al leer archivos\r\n\r\n6:Desbordamiento"}));
    EXPECT_EQ(util::numCoincidencias, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(ventana.txtResultados.Text(), "");
    EXPECT_EQ(ventana.txtArchivos.Text(), "");
    // The folder's scan ends there.
    EXPECT_EQ(plataforma::ArchivoTexto::contadores().archivosAbiertos - antes, 1u);

    // A 16-bit limit is no limit here.
    mensajes.mensajes.clear();
    util::numCoincidencias = 32767;
    buscar(arbol.ruta());
    // Both files match, but they share a folder, so the count goes up by one only.
    EXPECT_EQ(util::numCoincidencias, 32768);
    EXPECT_TRUE(mensajes.mensajes.empty());
    EXPECT_EQ(ventana.txtArchivos.Text(), arbol.ruta("a.inf"));
}

TEST_F(Motor, LineaMuyLargaSeMuestraCortada)
{
    const std::string cola(5000, 'x');
    // The cut falls inside "ñ", which is then left out whole.
    const std::string linea
        = std::string(patron) + std::string(4096 - 17 - 1, '-') + "\xC3\xB1" + cola;
    arbol.archivo("a.inf", linea + "\r\n");

    buscar(arbol.ruta());

    EXPECT_EQ(ventana.txtResultados.Text(), "a.inf: " + linea.substr(0, 4095) + "\xE2\x80\xA6");
}

TEST_F(Motor, CoincidenciaEnCualquierPuntoDelBufferDeLectura)
{
    // The reader's buffer is 64 KiB: the pattern is put across and around its end, in a
    // line that ends just after it, in one long line, and after many short lines.
    constexpr std::size_t buffer = plataforma::tamBufferLectura;
    const std::string linea = std::string(patron) + "\r\n";
    Textos esperados;
    int n = 0;
    // The pattern has 17 bytes: at -20 it ends three bytes before the buffer does, at -17 exactly
    // with it, from -16 to -1 it lies across the end, and from 0 on it starts after it.
    for (int desvio = -20; desvio <= 20; ++desvio) {
        const std::size_t inicio = static_cast<std::size_t>(static_cast<long>(buffer) + desvio);
        const std::string cortas = [&] {
            std::string r;
            // Short lines are 9 bytes long, and the 10 leaves room for one dash at least, so the
            // subtraction below cannot go under zero. For inicio 65516, 7279 lines fill 65511
            // bytes and 5 dashes follow.
            while (r.size() + 10 <= inicio)
                r += "corta!!\r\n";
            return r + std::string(inicio - r.size(), '-');
        }();
        // In all five the pattern starts exactly at inicio. The last two put a line end just
        // before it: with desvio 1, the CR of the fourth is the last byte of the first 64 KiB and
        // its LF the first byte after them.
        const std::string contenidos[] = {
            std::string(inicio, 'x') + linea,
            std::string(inicio, 'x') + patron + "yy\r\nfin\r\n",
            cortas + patron + "\r\n",
            std::string(inicio - 2, 'x') + "\r\n" + linea,
            std::string(inicio - 1, 'x') + "\r" + linea,
        };
        for (const auto &contenido : contenidos) {
            // One folder for each file, so that every match is listed, and four digits in each
            // name, so that the walk's order is the order in which esperados is filled. 41 offsets
            // by 5 contents make 205 files, c1000 to c1204.
            const std::string relativa = "c" + std::to_string(1000 + n++) + "/x.inf";
            arbol.archivo(relativa, contenido);
            esperados.push_back(arbol.ruta(relativa));
        }
    }

    buscar(arbol.ruta());

    EXPECT_EQ(archivos(), esperados);
    EXPECT_EQ(util::numCoincidencias, n);
}

TEST_F(Motor, ArchivoQueSeVuelveFifoTrasListarseNoCuelgaYLaCarpetaSigue)
{
    // The tree changes during the search: nothing may be read ahead of the walk.
    ventana.configuracion.adelanto = 0;
    arbol.archivo("1.inf", "nada\r\n");
    arbol.archivo("2.inf", std::string(patron) + " 2\r\n");
    arbol.archivo("3.inf", std::string(patron) + " 3\r\n");
    bool cambiado = false;
    ventana.bomba.alBombear = [&] {
        if (cambiado)
            return;
        // The swap is made once, at the pump for the line of 1.inf: 2.inf was listed as a plain
        // file and is a FIFO when its turn comes. Without the flag, the pump for 3.inf would
        // remove and create it again.
        cambiado = true;
        std::filesystem::remove(arbol.ruta("2.inf"));
        arbol.fifo("2.inf");
    };

    buscar(arbol.ruta());

    // A FIFO seen while listing is passed over in silence, as
    // EnlacesNoRecorrenDosVecesNiEnBucleYUnFifoNoCuelga checks; one that takes a listed file's
    // place gives this message, and the folder goes on to 3.inf.
    EXPECT_EQ(prueba::resumen(mensajes.mensajes),
        (Textos {"Error|16|Error al leer archivos\r\n\r\n75:Error de acceso a la ruta o al "
                 "archivo"}));
    EXPECT_EQ(archivos(), rutas({"3.inf"}));
}

} // namespace
