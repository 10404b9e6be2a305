// SPDX-License-Identifier: MIT
#include "soporte/arbol.h"
#include "soporte/presentador.h"
#include "soporte/ventanaPrueba.h"
#include "soporte/ventanaReal.h"

#include "frmBusqueda.h"
#include "util/estado.h"

#include "plataforma/controles_qt.h"
#include "plataforma/puntero.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Textos = std::vector<std::string>;

// Background of lblEstado while a search runs, already set at its first pump.
constexpr plataforma::Color verde = 0x00C000;
// Background of lblEstado once a search has ended, also after an error inside it.
constexpr plataforma::Color teal = 0x808000;

// The window frm, the folder tree arbol, the recorder mensajes and buscar come from the base
// fixture. The tests assert right after a search without waiting, because the click handler runs
// the whole search before it returns.
class ComandoBuscar : public prueba::VentanaReal
{
protected:
    void escribir(plataforma::CajaTextoQt *caja, const std::string &texto) { caja->setText(texto); }

    // Runs `accion` at the first event pump of the search the next click starts.
    void alPrimerBombeo(std::function<void()> accion)
    {
        // A zero-delay timer fires only when events are processed, and between this call and the
        // click nothing does so; the search's own pump is the first chance. Call it before the
        // click, and keep whatever the action captures by reference alive until the search
        // returns.
        QTimer::singleShot(0, &frm, std::move(accion));
    }
};

TEST_F(ComandoBuscar, BuscaDeExtremoAExtremoYMuestraLaCuenta)
{
    // Both files hold the same vendor and device, but only this line has the subsystem typed
    // below, so the count must be 1 and b/y.inf must stay out of both boxes.
    arbol.archivo("a/x.inf", "[Models]\r\n%d% = i, PCI\\VEN_8086&DEV_1234&SUBSYS_00011028\r\n");
    arbol.archivo("b/y.inf", "PCI\\VEN_8086&DEV_1234\r\n");
    escribir(frm.txtDir, arbol.ruta());
    escribir(frm.txtVen, "8086");
    escribir(frm.txtDev, "1234");
    escribir(frm.txtsubsys, "00011028");

    QTest::mouseClick(frm.cmdBuscar, Qt::LeftButton);

    EXPECT_TRUE(mensajes.mensajes.empty());
    EXPECT_EQ(frm.lblEstado->Caption(), "Busqueda finalizada.\r\n1 coincidencias encontradas");
    EXPECT_EQ(frm.lblEstado->BackColor(), 0x808000u);
    EXPECT_EQ(frm.txtResultados->Text(), "x.inf: %d% = i, PCI\\VEN_8086&DEV_1234&SUBSYS_00011028");
    EXPECT_EQ(frm.txtArchivos->Text(), arbol.ruta("a/x.inf"));
    EXPECT_TRUE(frm.cmdBuscar->isEnabled());
    EXPECT_FALSE(frm.cmdDetener->isEnabled());
}

TEST_F(ComandoBuscar, ElPatronSaleDeLasCajasTalComoSeEscribieron)
{
    const std::string conSubsistema = "PCI\\VEN_ABCD&DEV_12EF&SUBSYS_1A2B3C4D";
    const std::string minusculas = "pci\\ven_beef&dev_0001";
    const std::string blancos = "VEN_  &DEV_   blancos";
    // One file serves every row: each pattern is met by at most one of its three lines, so the
    // expected count is 1, or 0 where the row's linea is empty.
    arbol.archivo("d/x.inf", conSubsistema + "\r\n" + minusculas + "\r\n" + blancos + "\r\n");
    struct Caso
    {
        const char *nombre;
        const char *ven;
        const char *dev;
        const char *subsys;
        std::string linea;
    };
    // The match is a plain substring, so device 000 finds DEV_0001. Blanks count as typed: two for
    // the vendor and three for the device find the third line, while "ABCD " asks for VEN_ABCD
    // &DEV_12EF, which no line holds.
    const Caso casos[] = {
        {"sin subsistema", "ABCD", "12EF", "", conSubsistema},
        {"con subsistema", "ABCD", "12EF", "1A2B3C4D", conSubsistema},
        {"escrito en minusculas", "abcd", "12ef", "1a2b3c4d", conSubsistema},
        {"linea en minusculas", "BEEF", "0001", "", minusculas},
        {"device corto", "BEEF", "000", "", minusculas},
        {"blancos aceptados", "  ", "   ", "", blancos},
        {"subsistema que no esta", "BEEF", "0001", "1", ""},
        {"blanco de mas", "ABCD ", "12EF", "", ""},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        buscar(arbol.ruta(), caso.ven, caso.dev, caso.subsys);
        const int cuenta = caso.linea.empty() ? 0 : 1;
        EXPECT_EQ(frm.txtResultados->Text(), caso.linea.empty() ? "" : "x.inf: " + caso.linea);
        EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(cuenta));
        EXPECT_TRUE(mensajes.mensajes.empty());
        // The boxes keep what was typed.
        EXPECT_EQ(frm.txtVen->Text(), caso.ven);
        EXPECT_EQ(frm.txtDev->Text(), caso.dev);
        EXPECT_EQ(frm.txtsubsys->Text(), caso.subsys);
    }
}

TEST_F(ComandoBuscar, TresEntradasEnAmbasCajasYEnLaPantalla)
{
    // The three extensions differ in case and all must be searched. The last file has no line end,
    // and its only line must still be found.
    arbol.archivo("a/1.inf", "VEN_1&DEV_2 a\r\n");
    arbol.archivo("b/2.INF", "\tven_1&dev_2 b\r\n");
    arbol.archivo("c/3.Inf", "VEN_1&DEV_2 c");

    buscar(arbol.ruta(), "1", "2");

    // The results are not a plain join. The first entry stands bare, while the second and third
    // each have a CR LF before and after them, which leaves a blank line between those two and a
    // line end at the close. The paths in txtArchivos are joined by single CR LFs.
    EXPECT_EQ(frm.txtResultados->Text(),
        "1.inf: VEN_1&DEV_2 a\r\n2.INF: \tven_1&dev_2 b\r\n\r\n3.Inf: VEN_1&DEV_2 c\r\n");
    EXPECT_EQ(frm.txtArchivos->Text(),
        arbol.ruta("a/1.inf") + "\r\n" + arbol.ruta("b/2.INF") + "\r\n" + arbol.ruta("c/3.Inf"));
    // On screen a CR LF is one line break.
    EXPECT_EQ(frm.txtResultados->toPlainText().toStdString(),
        "1.inf: VEN_1&DEV_2 a\n2.INF: \tven_1&dev_2 b\n\n3.Inf: VEN_1&DEV_2 c\n");
    EXPECT_EQ(frm.txtArchivos->toPlainText().toStdString(),
        arbol.ruta("a/1.inf") + "\n" + arbol.ruta("b/2.INF") + "\n" + arbol.ruta("c/3.Inf"));
    EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(3));

    // The next search starts from empty boxes.
    buscar(arbol.ruta("b"), "1", "2");
    EXPECT_EQ(frm.txtResultados->Text(), "2.INF: \tven_1&dev_2 b");
    EXPECT_EQ(frm.txtResultados->toPlainText().toStdString(), "2.INF: \tven_1&dev_2 b");
    EXPECT_EQ(frm.txtArchivos->Text(), arbol.ruta("b/2.INF"));
}

TEST_F(ComandoBuscar, CasillaSinMarcarSoloLaCarpetaYEnGrisTambienLasSubcarpetas)
{
    arbol.archivo("x.inf", "VEN_1&DEV_2");
    arbol.archivo("sub/y.inf", "VEN_1&DEV_2");
    struct Caso
    {
        int valor;
        std::string archivos;
        int cuenta;
    };
    // Only 0 keeps the search in the chosen folder; 1 and the grey 2 both go down. The folder's
    // own file is listed before those of its subfolder.
    const Caso casos[] = {
        {0, arbol.ruta("x.inf"), 1},
        {1, arbol.ruta("x.inf") + "\r\n" + arbol.ruta("sub/y.inf"), 2},
        {2, arbol.ruta("x.inf") + "\r\n" + arbol.ruta("sub/y.inf"), 2},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.valor);
        frm.chkSubdirs->setValue(caso.valor);
        // The last two rows end with the same caption, so the label is overwritten first;
        // otherwise a search that never updated it could pass on the previous row's text.
        frm.lblEstado->setCaption("antes");
        buscar(arbol.ruta(), "1", "2");
        EXPECT_EQ(frm.txtArchivos->Text(), caso.archivos);
        EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(caso.cuenta));
        EXPECT_EQ(frm.chkSubdirs->Value(), caso.valor);
    }
}

TEST_F(ComandoBuscar, MientrasBuscaPunteroOcupadoRotuloVerdeYElTextoDeAntes)
{
    arbol.archivo("propio.inf", "VEN_1&DEV_2\r\n");
    arbol.archivo("sub/s.inf", "nada\r\n");
    frm.lblEstado->setCaption("Texto de antes");
    Textos visto;
    alPrimerBombeo([&] {
        // Copied as text while the search is running, since all of these values but the caption
        // are back at rest by the time buscar returns. If no pump came, visto would stay empty and
        // the comparison below would fail.
        visto = {frm.lblEstado->Caption(), std::to_string(frm.lblEstado->BackColor()),
            std::to_string(plataforma::punteroRaton()), frm.cmdBuscar->isEnabled() ? "1" : "0",
            frm.cmdDetener->isEnabled() ? "1" : "0", std::to_string(util::enBusqueda)};
    });

    buscar(arbol.ruta(), "1", "2");

    // At the first pump the colour, the pointer, the buttons and enBusqueda have already changed,
    // but the caption is still the old one. The -1 is the true value of enBusqueda.
    EXPECT_EQ(visto,
        (Textos {"Texto de antes", std::to_string(verde), std::to_string(plataforma::vbHourglass),
            "0", "1", "-1"}));
    EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(1));
    EXPECT_EQ(frm.lblEstado->BackColor(), teal);
    EXPECT_EQ(plataforma::punteroRaton(), plataforma::vbDefault);
    EXPECT_TRUE(frm.cmdBuscar->isEnabled());
    EXPECT_FALSE(frm.cmdDetener->isEnabled());
}

TEST_F(ComandoBuscar, CarpetaEscritaConBarraFinalORelativaDaRutasLimpias)
{
    arbol.archivo("drv/sub/x.inf", "VEN_1&DEV_2");
    // The trailing slash must not survive into the listed path as drv//sub.
    buscar(arbol.ruta("drv") + "/", "1", "2");
    EXPECT_EQ(frm.txtArchivos->Text(), arbol.ruta("drv/sub/x.inf"));
    EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(1));

    char actual[4096];
    ASSERT_NE(getcwd(actual, sizeof actual), nullptr);
    // The working directory belongs to the whole process, so both results are kept in strings and
    // the directory is restored before they are compared; a failed EXPECT then cannot leave later
    // tests in this tree. Relative input must come out as absolute paths.
    ASSERT_EQ(chdir(arbol.ruta().c_str()), 0);
    buscar("drv", "1", "2");
    const std::string relativa = frm.txtArchivos->Text();
    buscar("./drv//", "1", "2");
    const std::string conPuntos = frm.txtArchivos->Text();
    ASSERT_EQ(chdir(actual), 0);
    EXPECT_EQ(relativa, arbol.ruta("drv/sub/x.inf"));
    EXPECT_EQ(conPuntos, arbol.ruta("drv/sub/x.inf"));
    EXPECT_TRUE(mensajes.mensajes.empty());
}

TEST_F(ComandoBuscar, NombreQueNoEsUtf8SeMuestraConCaracterDeReemplazo)
{
    // A lone E9 byte is not valid UTF-8, though a Linux file name may hold it. The same byte in
    // the name and in the line shows that the two are treated differently.
    arbol.archivo("dir\xE9/x\xE9.inf", "VEN_1&DEV_2 \xE9");

    buscar(arbol.ruta(), "1", "2");

    EXPECT_EQ(frm.txtArchivos->Text(), arbol.ruta("dir\xE9/x\xE9.inf"));
    // The name keeps its bytes; the line, without a byte-order mark and not UTF-8, is ANSI.
    EXPECT_EQ(frm.txtResultados->Text(), "x\xE9.inf: VEN_1&DEV_2 \xC3\xA9");
    // Only the display replaces the bad byte, with U+FFFD; Text() above still returns the original
    // bytes, so the path remains usable.
    EXPECT_EQ(frm.txtArchivos->toPlainText(),
        QString::fromStdString(arbol.ruta("dir")) + QChar(0xFFFD) + QStringLiteral("/x")
            + QChar(0xFFFD) + QStringLiteral(".inf"));
    // The E9 of the line was converted to UTF-8 when read, so it shows as é, while the one in the
    // name shows as U+FFFD.
    EXPECT_EQ(frm.txtResultados->toPlainText(),
        QStringLiteral("x") + QChar(0xFFFD) + QStringLiteral(".inf: VEN_1&DEV_2 ") + QChar(0xE9));
}

TEST_F(ComandoBuscar, LaCuentaVaEnCifrasSinSeparador)
{
    // A count of four digits is needed for a thousands separator to show: under the German locale
    // set below, a localized number would read 1.234.
    for (int i = 0; i < 1234; ++i)
        arbol.archivo("c" + std::to_string(i) + "/x.inf", "VEN_1&DEV_2");
    // A default-constructed QLocale takes the current default, so this saves it. The default is
    // global to the process and is put back before the assertions.
    const QLocale anterior;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    buscar(arbol.ruta(), "1", "2");

    QLocale::setDefault(anterior);
    EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(1234));
    EXPECT_EQ(frm.lblEstado->text().toStdString(),
        "Busqueda finalizada.\n1234 coincidencias encontradas");
}

TEST_F(ComandoBuscar, EntradaQueNoSirveDaSuMensajeYDejaTodoEnReposo)
{
    arbol.archivo("d/x.inf", "VEN_1&DEV_2");
    arbol.archivo("archivo", "x");
    const std::string vacio = "ingresa ruta de directorio válida, VEN y DEV del driver a buscar";
    const std::string noExiste = "la ruta ingresada no es válida. Directorio no existe";
    struct Caso
    {
        const char *nombre;
        std::string dir;
        const char *ven;
        const char *dev;
        std::string mensaje;
    };
    // Empty boxes are checked before the folder is looked up, so a missing device together with a
    // missing folder gives the first message. A folder of blanks is not empty and gets as far as
    // the second check, as does a path that names a file.
    const Caso casos[] = {
        {"todo vacio", "", "", "", "D'ohhhh|48|" + vacio},
        {"sin carpeta", "", "1", "2", "D'ohhhh|48|" + vacio},
        {"sin vendor", arbol.ruta(), "", "2", "D'ohhhh|48|" + vacio},
        {"sin device", arbol.ruta(), "1", "", "D'ohhhh|48|" + vacio},
        {"sin device y carpeta inexistente", arbol.ruta("nada"), "1", "", "D'ohhhh|48|" + vacio},
        {"carpeta inexistente", arbol.ruta("nada"), "1", "2", "D'ohhh|48|" + noExiste},
        {"un archivo", arbol.ruta("archivo"), "1", "2", "D'ohhh|48|" + noExiste},
        {"carpeta en blanco", "   ", "1", "2", "D'ohhh|48|" + noExiste},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // A search that worked, then the click that fails its check.
        buscar(arbol.ruta(), "1", "2");
        // Proves that the boxes hold something, so finding them empty after the failed click means
        // that click cleared them.
        ASSERT_EQ(frm.txtArchivos->Text(), arbol.ruta("d/x.inf"));
        // Markers for what the failed click must leave alone: caption, colour and pointer. The
        // stop flag is set for the opposite reason, as the click must reset it even though no
        // search starts.
        frm.lblEstado->setCaption("rotulo previo");
        frm.lblEstado->setBackColor(0x123456);
        plataforma::fijarPunteroRaton(plataforma::vbHourglass);
        util::detenerBusqueda = util::verdadero;
        mensajes.mensajes.clear();
        Textos conElMensaje;
        // Runs while the message is being presented. By then the boxes and the counter have
        // already been cleared and cmdDetener is enabled; it is disabled again only after the
        // message.
        mensajes.alPresentar = [&](const plataforma::Mensaje &) {
            conElMensaje = {frm.cmdDetener->isEnabled() ? "1" : "0", frm.txtResultados->Text(),
                frm.txtArchivos->Text(), std::to_string(util::numCoincidencias)};
        };

        buscar(caso.dir, caso.ven, caso.dev);

        // The callback refers to conElMensaje, which dies with this iteration, while mensajes
        // lives on into the next row's search.
        mensajes.alPresentar = nullptr;
        EXPECT_EQ(prueba::resumen(mensajes.mensajes), (Textos {caso.mensaje}));
        EXPECT_EQ(conElMensaje, (Textos {"1", "", "", "0"}));
        EXPECT_FALSE(frm.cmdDetener->isEnabled());
        EXPECT_TRUE(frm.cmdBuscar->isEnabled());
        EXPECT_EQ(frm.txtResultados->Text(), "");
        EXPECT_EQ(frm.txtResultados->toPlainText(), QString());
        EXPECT_EQ(frm.txtArchivos->Text(), "");
        EXPECT_EQ(util::numCoincidencias, 0);
        EXPECT_EQ(util::detenerBusqueda, util::falso);
        EXPECT_EQ(plataforma::punteroRaton(), plataforma::vbHourglass);
        EXPECT_EQ(frm.lblEstado->Caption(), "rotulo previo");
        EXPECT_EQ(frm.lblEstado->BackColor(), 0x123456u);
        EXPECT_EQ(frm.txtDir->Text(), caso.dir);
        // The pointer is global, and the row left it as an hourglass on purpose.
        plataforma::fijarPunteroRaton(plataforma::vbDefault);
    }
}

TEST_F(ComandoBuscar, TrasUnErrorDentroDeLaBusquedaTerminaComoSiempre)
{
    // The tree changes during the search: nothing may be read ahead of the walk.
    util::ConfiguracionBusqueda sinAdelanto;
    // With read-ahead, B could be listed before the timer removes it, and the expected error would
    // depend on timing.
    sinAdelanto.adelanto = 0;
    frm.configurar(sinAdelanto);
    arbol.archivo("A/a.inf", "VEN_1&DEV_2");
    arbol.archivo("B/b.inf", "VEN_1&DEV_2");
    arbol.archivo("C/c.inf", "VEN_1&DEV_2");
    // The first pump comes after the chosen folder has been listed, before A is entered.
    alPrimerBombeo([&] { arbol.quitar("B"); });

    buscar(arbol.ruta(), "1", "2");

    // B was already in the listing of the chosen folder, so the walk still tries to enter it and
    // reports one error. It then goes on to C, which makes two matches.
    EXPECT_EQ(prueba::resumen(mensajes.mensajes),
        (Textos {"error|48|error 76\r\nNo se encontró la ruta de acceso"}));
    EXPECT_EQ(frm.txtArchivos->Text(), arbol.ruta("A/a.inf") + "\r\n" + arbol.ruta("C/c.inf"));
    EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(2));
    EXPECT_EQ(frm.lblEstado->BackColor(), teal);
    EXPECT_EQ(plataforma::punteroRaton(), plataforma::vbDefault);
    EXPECT_TRUE(frm.cmdBuscar->isEnabled());
    EXPECT_FALSE(frm.cmdDetener->isEnabled());
    EXPECT_EQ(util::enBusqueda, util::falso);
}

// The real message box, not a recorder: a zero-delay timer finds it once it is up and
// closes it as the user would.
TEST(ComandoBuscarMensajeReal, ElMensajeApareceYSeCierra)
{
    prueba::reiniciarEstado();
    FrmBusqueda frm {{}, prueba::entregaSiempre};
    frm.show();
    // The initial values differ from what is expected below, so a box that was never found fails
    // the checks instead of passing by default.
    struct Visto
    {
        QString texto;
        QString titulo;
        QMessageBox::Icon icono = QMessageBox::NoIcon;
        Qt::TextFormat formato = Qt::RichText;
        int botones = 0;
        bool detenerActivo = false;
    } visto;
    int intentos = 0;
    // A std::function, because the lambda has to name itself to be scheduled again. Each look
    // without a modal box schedules another, up to 100 looks in all.
    std::function<void()> cerrar = [&] {
        auto *caja = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!caja) {
            if (++intentos < 100)
                QTimer::singleShot(0, &frm, cerrar);
            return;
        }
        // Everything is copied before the click, which closes the box. The state of cmdDetener has
        // to be taken here too, as it is enabled only while the message is up.
        visto = {caja->text(), caja->windowTitle(), caja->icon(), caja->textFormat(),
            static_cast<int>(caja->buttons().size()), frm.cmdDetener->isEnabled()};
        caja->button(QMessageBox::Ok)->click();
    };
    // Armed before the click below, which does not return until the box is closed; the timer fires
    // inside the box's own event loop.
    QTimer::singleShot(0, &frm, cerrar);
    frm.txtDir->setText("/no/existe/en/ninguna/parte");
    frm.txtVen->setText("1");
    frm.txtDev->setText("2");

    QTest::mouseClick(frm.cmdBuscar, Qt::LeftButton);

    EXPECT_EQ(visto.texto.toStdString(), "la ruta ingresada no es válida. Directorio no existe");
    EXPECT_EQ(visto.titulo.toStdString(), "D'ohhh");
    EXPECT_EQ(visto.icono, QMessageBox::Warning);
    EXPECT_EQ(visto.formato, Qt::PlainText);
    EXPECT_EQ(visto.botones, 1);
    EXPECT_TRUE(visto.detenerActivo);
    EXPECT_FALSE(frm.cmdDetener->isEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
