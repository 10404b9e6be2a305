// SPDX-License-Identifier: MIT
#include "soporte/arbol.h"
#include "soporte/presentador.h"
#include "soporte/ventanaPrueba.h"

#include "arranque.h"
#include "frmBusqueda.h"
#include "util/estado.h"

#include "plataforma/controles_qt.h"
#include "plataforma/dialogoCarpetas_qt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The Browse command clicked on the real window, with the real dialog driven from inside
// its own event loop.
class Examinar : public ::testing::Test
{
protected:
    // A failed wait here is fatal, so the test body is skipped rather than sending clicks to a
    // window that never became active.
    void SetUp() override
    {
        prueba::reiniciarEstado();
        frm.show();
        frm.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));
    }

    // Clicks Browse; `accion` gets the open dialog after what it showed first is noted.
    void examinar(const std::function<void(plataforma::DialogoCarpetas &)> &accion)
    {
        // Installed before the click because the click doesn't return until the dialog has closed.
        // The three values are noted before `accion`, which may change the selection or close the
        // dialog.
        plataforma::GanchoDialogoCarpetas gancho([&](plataforma::DialogoCarpetas &d) {
            seleccionInicial = d.seleccionada();
            propietario = d.parentWidget();
            modal = d.isModal();
            accion(d);
        });
        QTest::mouseClick(frm.cmdExaminar, Qt::LeftButton);
        // Read while the hook is still in scope; a test can then check how many times the dialog
        // opened.
        veces = gancho.veces();
    }

    // Selects by path through the dialog's own call, then presses the real OK button, so the
    // result travels the same way as a user's choice.
    static void confirmar(plataforma::DialogoCarpetas &d, const std::string &carpeta)
    {
        d.seleccionar(carpeta);
        QTest::mouseClick(d.botones()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }

    static void cancelar(plataforma::DialogoCarpetas &d)
    {
        QTest::mouseClick(d.botones()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    }

    prueba::Arbol arbol;
    prueba::PresentadorGrabador mensajes;
    // Declared after `arbol` and `mensajes`, so it is destroyed before them.
    FrmBusqueda frm {{}, prueba::entregaSiempre};
    std::string seleccionInicial;
    // Compared with the window's address only, never dereferenced.
    QWidget *propietario = nullptr;
    bool modal = false;
    int veces = 0;
};

TEST_F(Examinar, CancelarAvisaYDespuesVaciaLaRuta)
{
    frm.txtDir->setText(arbol.carpeta("drivers"));
    frm.txtVen->setText("8086");
    std::string rutaAlAvisar;
    // Takes the path box's text at the moment the message is presented. Together with the later
    // check for an empty box, this pins the order: warn first, clear afterwards.
    mensajes.alPresentar = [&](const plataforma::Mensaje &) { rutaAlAvisar = frm.txtDir->Text(); };

    examinar(cancelar);

    EXPECT_EQ(veces, 1);
    EXPECT_EQ(prueba::resumen(mensajes.mensajes),
        std::vector<std::string> {"Error|48|Selecciona directorio"});
    EXPECT_EQ(rutaAlAvisar, arbol.ruta("drivers"));
    EXPECT_EQ(frm.txtDir->Text(), "");
    // Cancelling clears the path only; the vendor field keeps what was typed.
    EXPECT_EQ(frm.txtVen->Text(), "8086");
    EXPECT_EQ(plataforma::listasElementosVivas(), 0);
}

TEST_F(Examinar, CerrarElDialogoConEscapeEsCancelar)
{
    frm.txtDir->setText(arbol.ruta());

    // The key goes to the tree, where the focus would be, not to the dialog. The tree leaves
    // Escape unhandled, so it passes up to the dialog, which rejects.
    examinar([](plataforma::DialogoCarpetas &d) { QTest::keyClick(d.arbol(), Qt::Key_Escape); });

    EXPECT_EQ(prueba::resumen(mensajes.mensajes),
        std::vector<std::string> {"Error|48|Selecciona directorio"});
    EXPECT_EQ(frm.txtDir->Text(), "");
}

TEST_F(Examinar, ConfirmarPoneExactamenteLaRutaDeLaCarpeta)
{
    // Spaces, parentheses and a dot in the name show that the path comes back without quoting,
    // trimming or escaping.
    const auto elegida = arbol.carpeta("paquetes/Intel Chipset (v10.1)");
    // Text already in the box must be replaced, not extended.
    frm.txtDir->setText("algo escrito");

    examinar([&](plataforma::DialogoCarpetas &d) { confirmar(d, elegida); });

    EXPECT_TRUE(mensajes.mensajes.empty());
    EXPECT_EQ(frm.txtDir->Text(), elegida);
    EXPECT_EQ(plataforma::listasElementosVivas(), 0);
}

TEST_F(Examinar, ConfirmarLaRaizDaLaRaiz)
{
    // Nothing is selected here, so OK accepts the selection the dialog opened with.
    examinar([](plataforma::DialogoCarpetas &d) {
        QTest::mouseClick(d.botones()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });

    EXPECT_TRUE(mensajes.mensajes.empty());
    EXPECT_EQ(frm.txtDir->Text(), "/");
}

TEST_F(Examinar, AbreModalALaVentanaConLaRaizSeleccionadaSeaCualSeaLaRuta)
{
    // An empty path, an existing folder and a missing one: none may influence the initial
    // selection.
    for (const auto &ruta : {std::string(), arbol.carpeta("a/b"), std::string("/no/esta")}) {
        SCOPED_TRACE(ruta);
        // The user clicks in the window, which makes it the active one again.
        frm.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));
        frm.txtDir->setText(ruta);
        // Without this, the "/" left by the previous pass could satisfy the check below.
        seleccionInicial.clear();

        examinar(cancelar);

        EXPECT_EQ(seleccionInicial, "/");
        EXPECT_EQ(propietario, &frm);
        EXPECT_TRUE(modal);
    }
}

TEST_F(Examinar, ElDialogoMuestraLaInstruccionYSoloCarpetas)
{
    arbol.carpeta("drivers/intel");
    arbol.carpeta("drivers/realtek");
    arbol.archivo("drivers/leeme.inf", "x");
    std::string instruccion;
    // Starts at a value the checks reject, as does `okSinSeleccion`, so the test can't pass if the
    // hook never runs.
    int filas = -1;
    bool okSinSeleccion = true;

    examinar([&](plataforma::DialogoCarpetas &d) {
        instruccion = d.instruccion()->text().toStdString();
        const auto indice = d.modelo()->index(QString::fromStdString(arbol.ruta("drivers")));
        // The file system model lists a folder lazily and in the background, so the rows have to
        // be requested and then waited for.
        d.modelo()->fetchMore(indice);
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.modelo()->rowCount(indice) >= 2; }, 10000));
        // Two folders and one file were created: 2 rows means the file was filtered out, 3 would
        // mean it was listed.
        filas = d.modelo()->rowCount(indice);
        d.arbol()->clearSelection();
        okSinSeleccion = d.botones()->button(QDialogButtonBox::Ok)->isEnabled();
        cancelar(d);
    });

    EXPECT_EQ(instruccion, "Seleccionar carpeta");
    EXPECT_EQ(filas, 2);
    EXPECT_FALSE(okSinSeleccion);
}

// The folder selected through the dialog's message is brought into view while the tree
// is still being listed around it.
TEST_F(Examinar, LaCarpetaSeleccionadaQuedaALaVista)
{
    for (int i = 0; i < 60; ++i)
        arbol.carpeta("muchas/c" + std::to_string(100 + i));
    // The folders run from c100 to c159, so this is the last by name, with 59 siblings that can be
    // listed above it.
    const auto ultima = arbol.ruta("muchas/c159");
    bool aLaVista = false;

    examinar([&](plataforma::DialogoCarpetas &d) {
        d.seleccionar(ultima);
        ASSERT_EQ(d.seleccionada(), ultima);
        aLaVista = QTest::qWaitFor(
            [&] {
                // Fetched anew on each poll, because rows arriving in the model can invalidate an
                // index or move its rectangle.
                const auto indice = d.indiceSeleccionado();
                const auto rect = d.arbol()->visualRect(indice);
                // Waits for all 60 siblings, since a row visible early could still be pushed out
                // by later ones. An empty rectangle means the row isn't laid out, and the whole
                // row must fit in the viewport.
                return d.modelo()->rowCount(indice.parent()) == 60 && !rect.isEmpty()
                    && d.arbol()->viewport()->rect().contains(rect);
            },
            10000);
        cancelar(d);
    });

    EXPECT_TRUE(aLaVista);
}

// With the program's start-up, the dialog's own buttons speak Spanish.
TEST_F(Examinar, LosBotonesDelDialogoEnCastellano)
{
    // Must come before the dialog is created, so that its buttons get their texts with the
    // start-up settings in place.
    ASSERT_TRUE(prepararAplicacion(*qApp));
    QString aceptar;
    QString cancelar;

    examinar([&](plataforma::DialogoCarpetas &d) {
        // The ampersand marks the keyboard shortcut: "&Aceptar" is compared as "Aceptar".
        aceptar = d.botones()->button(QDialogButtonBox::Ok)->text().remove(QLatin1Char('&'));
        cancelar = d.botones()->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&'));
        // Qualified because the local string `cancelar` hides the fixture's method.
        Examinar::cancelar(d);
    });

    EXPECT_EQ(aceptar, QStringLiteral("Aceptar"));
    EXPECT_EQ(cancelar, QStringLiteral("Cancelar"));
}

// Browse clicked from the engine's pump: the walk pauses while the dialog is open, then
// goes on with its own folder.
TEST_F(Examinar, DuranteUnaBusquedaNoCambiaSusResultados)
{
    arbol.archivo("a/x.inf", "PCI\\VEN_8086&DEV_1234\r\n");
    arbol.archivo("b/c/y.inf", "linea\r\nPCI\\VEN_8086&DEV_1234\r\n");
    // The only file with another device number, so the expected count is 3 of 4; `w.INF` counts
    // despite its upper-case extension and the text after the ID.
    arbol.archivo("b/d/z.inf", "PCI\\VEN_8086&DEV_9999\r\n");
    arbol.archivo("e/w.INF", "PCI\\VEN_8086&DEV_1234&SUBSYS_1\r\n");
    const auto otra = arbol.carpeta("otra");

    // Refills every field on each run, because the preceding Browse may have changed the path box.
    // The click returns once the search is over, so the texts read next are final.
    const auto buscar = [&] {
        frm.txtDir->setText(arbol.ruta());
        frm.txtVen->setText("8086");
        frm.txtDev->setText("1234");
        QTest::mouseClick(frm.cmdBuscar, Qt::LeftButton);
        return std::vector<std::string> {
            frm.lblEstado->Caption(), frm.txtResultados->Text(), frm.txtArchivos->Text()};
    };
    const auto referencia = buscar();
    ASSERT_EQ(referencia[0], "Busqueda finalizada.\r\n3 coincidencias encontradas");

    struct Caso
    {
        const char *nombre;
        bool confirma;
        std::string rutaDespues;
    };
    for (const auto &caso : {Caso {"Cancelar", false, ""}, Caso {"Confirmar", true, otra}}) {
        SCOPED_TRACE(caso.nombre);
        // Drops the previous case's messages; the cancel case leaves one, and the confirm case
        // expects none.
        mensajes.mensajes.clear();
        bool enBusquedaAlAbrir = false;
        plataforma::GanchoDialogoCarpetas gancho([&](plataforma::DialogoCarpetas &d) {
            enBusquedaAlAbrir = util::enBusqueda != util::falso;
            if (caso.confirma)
                confirmar(d, otra);
            else
                cancelar(d);
        });
        // Clicked when the walk announces folder b: inside its pump, mid-search.
        QTimer sondeo;
        // With a zero interval the timer fires whenever events are processed, which during a
        // search means inside the engine's pump.
        sondeo.setInterval(0);
        QObject::connect(&sondeo, &QTimer::timeout, [&] {
            if (frm.lblEstado->Caption() == "Buscando en " + arbol.ruta("b")) {
                // Stopped before the click: the dialog runs its own event loop while the caption
                // still names folder b, so a live timer would click Browse again.
                sondeo.stop();
                QTest::mouseClick(frm.cmdExaminar, Qt::LeftButton);
            }
        });
        sondeo.start();

        const auto resultado = buscar();

        EXPECT_EQ(gancho.veces(), 1);
        EXPECT_TRUE(enBusquedaAlAbrir);
        EXPECT_EQ(resultado, referencia);
        const std::vector<std::string> esperados = caso.confirma
            ? std::vector<std::string> {}
            : std::vector<std::string> {"Error|48|Selecciona directorio"};
        EXPECT_EQ(prueba::resumen(mensajes.mensajes), esperados);
        // The box does change during the search, to empty or to the chosen folder, while the
        // results above stay equal to the undisturbed run.
        EXPECT_EQ(frm.txtDir->Text(), caso.rutaDespues);
    }
}

} // namespace
