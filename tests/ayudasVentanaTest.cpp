// SPDX-License-Identifier: MIT
#include "soporte/arbol.h"
#include "soporte/dispositivosPrueba.h"
#include "soporte/presentador.h"
#include "soporte/ventanaPrueba.h"

#include "arranque.h"
#include "dlgDispositivos.h"
#include "frmBusqueda.h"

#include "plataforma/controles_qt.h"
#include "plataforma/escritorio_qt.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Textos = std::vector<std::string>;

// Records the URLs the window would have handed to the desktop.
class AbridorGrabador final : public plataforma::AbridorUrls
{
public:
    // Hands itself to the substitution while it is being built, so a test gets a recorder just by
    // declaring one. The base and urls are already constructed by then, because members are
    // initialised in declaration order.
    AbridorGrabador()
        : sustitucion_(*this)
    { }
    void abrir(const QUrl &url) override { urls.push_back(url); }

    // The bytes of each recorded URL's path.
    Textos rutas() const
    {
        // Works in bytes, since a folder name need not be valid UTF-8 and a QString could not hold
        // it unchanged. A wrong scheme is a non-fatal failure, so the list still has one entry per
        // recorded URL and can be compared by position.
        Textos r;
        for (const auto &url : urls) {
            EXPECT_EQ(url.scheme(), QStringLiteral("file"));
            r.push_back(plataforma::bytesDeUrl(url));
        }
        return r;
    }

    // Declared before sustitucion_, so it is destroyed after it: the list exists for as long as
    // the substitution does.
    std::vector<QUrl> urls;

private:
    plataforma::SustitucionAbridor sustitucion_;
};

// Shared fixture: a shown, active window plus helpers that read and fill its three ID boxes and
// open its context menus. googletest builds a new fixture for each test, so no box text carries
// over from one test to the next.
class AyudasVentana : public ::testing::Test
{
protected:
    // Runs after the fixture's members, including frm, have been constructed. The wait for
    // activation matters because the tests send keys and move the focus; if it fails, the fatal
    // assertion makes googletest skip the test body.
    void SetUp() override
    {
        prueba::reiniciarEstado();
        mostrarVentana(frm);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));
    }

    // The order is Ven, Dev, subsys. llenar and each expected list use the same order, so a change
    // here has to be made there too.
    Textos cajas() const { return {frm.txtVen->Text(), frm.txtDev->Text(), frm.txtsubsys->Text()}; }

    // Needs at least three elements: the indexing is unchecked. It sets the texts directly,
    // without going through the paste handling.
    void llenar(const Textos &t)
    {
        frm.txtVen->setText(t[0]);
        frm.txtDev->setText(t[1]);
        frm.txtsubsys->setText(t[2]);
    }

    // The context menu that `widget` opens for `evento`, already shown.
    QMenu *menuDe(QWidget *widget, QContextMenuEvent &evento)
    {
        // sendEvent delivers the event synchronously and leaves its ownership with the caller. The
        // menu therefore has to be open, without blocking, by the time the active popup is read on
        // the next line. The expectation below does not stop the test, so callers must check for
        // null themselves.
        QApplication::sendEvent(widget, &evento);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        EXPECT_NE(menu, nullptr);
        return menu;
    }

    QMenu *menuConRaton(QWidget *widget, QPoint punto)
    {
        // punto is in the widget's own coordinates. The event also wants the global position,
        // which is derived here so that the two agree.
        QContextMenuEvent evento(QContextMenuEvent::Mouse, punto, widget->mapToGlobal(punto));
        return menuDe(widget, evento);
    }

    // Matches the whole visible text or the object name, and the first match wins. When nothing
    // matches it records a failure and returns null, so callers assert before they trigger the
    // action.
    static QAction *accion(QMenu *menu, const QString &texto)
    {
        for (QAction *a : menu->actions())
            if (a->text() == texto || a->objectName() == texto)
                return a;
        ADD_FAILURE() << "no action " << texto.toStdString();
        return nullptr;
    }

    // Accepts null, so it can follow a lookup that found no menu. Closing matters because menuDe
    // reads the active popup, and a menu left open could be taken for the next one.
    static void cerrar(QMenu *menu)
    {
        if (menu)
            menu->close();
    }

    // The tree and the message recorder are declared before frm, so they are built first and
    // destroyed last: the window does not outlive either of them.
    prueba::Arbol arbol;
    prueba::PresentadorGrabador mensajes;
    FrmBusqueda frm {{}, prueba::entregaSiempre};
};

TEST_F(AyudasVentana, PegarUnIdDeHardwareLlenaLasTresCajas)
{
    // One pasted text and the three box contents it should give. An empty list is the marker for
    // text that is not an ID, which differs from three empty strings.
    struct Caso
    {
        const char *nombre;
        std::string pegado;
        Textos esperadas; // empty: pasted as is into the focused box
    };
    // An ID without SUBSYS empties the third box instead of keeping its old text:
    // "VEN_10EC&DEV_8168" turns a, b, c into 10EC, 8168 and nothing. In primeraQueSirve the first
    // two candidates lack digits after VEN_ or DEV_, so the third one supplies 3, 4 and 5.
    const Caso casos[] = {
        {"conPrefijo", "PCI\\VEN_8086&DEV_1237&SUBSYS_00000000&REV_02",
            {"8086", "1237", "00000000"}},
        {"sinPrefijoNiSubsys", "VEN_10EC&DEV_8168", {"10EC", "8168", ""}},
        {"minusculas", "pci\\ven_10ec&dev_8168&subsys_e0001458&rev_0c",
            {"10ec", "8168", "e0001458"}},
        {"revTrasSubsys", "VEN_8086&DEV_A170&SUBSYS_A1821458&REV_31", {"8086", "A170", "A1821458"}},
        {"audio", "HDAUDIO\\FUNC_01&VEN_10EC&DEV_0892&SUBSYS_1458A002",
            {"10EC", "0892", "1458A002"}},
        {"textoAlrededorYBlancos", "  Id. de hardware: PCI\\VEN_1AF4&DEV_1041&REV_01 \r\n otro\n",
            {"1AF4", "1041", ""}},
        {"primeraQueSirve", "VEN_&DEV_1 VEN_12&DEV_ VEN_3&DEV_4&SUBSYS_5", {"3", "4", "5"}},
        {"noEsUnId", "hola mundo", {}},
        {"soloVen", "VEN_8086", {}},
    };
    QClipboard *portapapeles = QApplication::clipboard();
    // A way of pasting into a box. Each one must lead to the same result, so the cases are crossed
    // with all of them.
    struct Forma
    {
        const char *nombre;
        std::function<void(QLineEdit *)> pegar;
    };
    const Forma formas[] = {
        {"ctrlV", [](QLineEdit *c) { QTest::keyClick(c, Qt::Key_V, Qt::ControlModifier); }},
        {"mayusInsert",
            [](QLineEdit *c) { QTest::keyClick(c, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"menu",
            [this](QLineEdit *c) {
                // The assertions in this lambda return from the lambda alone, not from the test;
                // the comparison of the boxes afterwards then fails as well. They also require the
                // lambda to return void.
                QMenu *menu = menuConRaton(c, QPoint(5, 5));
                ASSERT_NE(menu, nullptr);
                // Looked up by object name, since the visible text may carry a shortcut or depend
                // on the language.
                auto *pegar = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
                ASSERT_NE(pegar, nullptr);
                pegar->trigger();
                cerrar(menu);
            }},
    };
    // Nine texts, three ways of pasting and three focused boxes make 81 pastes. The ID must be
    // spread over the boxes in the same way whichever box receives it.
    for (const auto &caso : casos) {
        for (const auto &forma : formas) {
            for (auto *caja : {frm.txtVen, frm.txtDev, frm.txtsubsys}) {
                SCOPED_TRACE(std::string(caso.nombre) + " " + forma.nombre + " "
                    + caja->accessibleName().toStdString());
                // Refilled before each paste, so that a box left untouched shows its old letter
                // and cannot pass for one that was emptied.
                llenar({"a", "b", "c"});
                portapapeles->setText(QString::fromStdString(caso.pegado));
                caja->setFocus();
                // Puts the caret at the end with nothing selected. Without this, a selection made
                // on focus would be replaced by the paste and the appended text expected below
                // would be wrong.
                caja->end(false);
                forma.pegar(caja);
                Textos esperadas = caso.esperadas;
                // Text that is not an ID is appended to the focused box and the others keep their
                // letters. Pasting "VEN_8086" into txtDev gives a, bVEN_8086, c.
                if (esperadas.empty()) {
                    esperadas = {"a", "b", "c"};
                    // The index has to follow the order used by cajas.
                    const int i = caja == frm.txtVen ? 0 : caja == frm.txtDev ? 1 : 2;
                    esperadas[static_cast<std::size_t>(i)] += caso.pegado;
                }
                EXPECT_EQ(cajas(), esperadas);
            }
        }
    }
}

TEST_F(AyudasVentana, BotonDelMedioPegaLaSeleccion)
{
    QClipboard *portapapeles = QApplication::clipboard();
    if (!portapapeles->supportsSelection()) {
        // The offscreen platform has no selection: the middle button then pastes nothing...
        llenar({"a", "b", "c"});
        // Goes to the ordinary clipboard, not the selection. The text is a valid ID, so a middle
        // click that wrongly read the clipboard would show up as 1 and 2 in the boxes.
        portapapeles->setText(QStringLiteral("VEN_1&DEV_2"));
        QTest::mouseClick(frm.txtDev, Qt::MiddleButton);
        EXPECT_EQ(cajas(), (Textos {"a", "b", "c"}));
        // ...so this case runs again on an X server of its own, where there is one.
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        // A missing tool is a failure and not a skip, so the selection half of this test cannot go
        // unrun unnoticed.
        ASSERT_FALSE(xvfb.isEmpty()) << "xvfb-run is missing (scripts/preparar.sh installs it)";
        QProcess hijo;
        // Starts from the current environment and changes just what the child needs, so that paths
        // and other settings still reach it.
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Under AddressSanitizer the X libraries are not ours to check: their keyboard
        // library's strndup reads past a string's end within its bound (which only strict
        // string checks report) and D-Bus keeps a buffer to the end. This run checks our
        // own code, and the offscreen run checks it for leaks.
        if (entorno.contains(QStringLiteral("ASAN_OPTIONS")))
            entorno.insert(QStringLiteral("ASAN_OPTIONS"),
                entorno.value(QStringLiteral("ASAN_OPTIONS"))
                    + QStringLiteral(":strict_string_checks=0:detect_leaks=0"));
        hijo.setProcessEnvironment(entorno);
        hijo.setProcessChannelMode(QProcess::MergedChannels);
        // Runs this same executable again, limited to this one test. On X11 the clipboard supports
        // the selection, so the child passes over this branch and does not start another child.
        // The filter spells out the test's name: renaming the test means changing it here too. The
        // -a option lets xvfb-run pick a free display number.
        hijo.start(xvfb,
            {QStringLiteral("-a"), QCoreApplication::applicationFilePath(),
                QStringLiteral("--gtest_filter=AyudasVentana.BotonDelMedioPegaLaSeleccion")});
        // The limit is in milliseconds: two minutes for the X server to start and the test to run.
        ASSERT_TRUE(hijo.waitForFinished(120000));
        const QString salida = QString::fromLocal8Bit(hijo.readAll());
        EXPECT_EQ(hijo.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(hijo.exitCode(), 0) << salida.toStdString();
        // The exit code is not enough: googletest also returns 0 when the filter matches no test.
        // The summary line proves that one test really ran and passed.
        EXPECT_TRUE(salida.contains(QStringLiteral("[  PASSED  ] 1 test"))) << salida.toStdString();
        EXPECT_FALSE(salida.contains(QStringLiteral("SKIPPED"))) << salida.toStdString();
        // The child has already checked what follows, which needs a selection to work with.
        return;
    }
    llenar({"a", "b", "c"});
    // Set in Selection mode, the one a middle click reads. The click lands on txtDev, yet all
    // three boxes must change.
    portapapeles->setText(QStringLiteral("PCI\\VEN_1&DEV_2&SUBSYS_3"), QClipboard::Selection);
    QTest::mouseClick(frm.txtDev, Qt::MiddleButton);
    EXPECT_EQ(cajas(), (Textos {"1", "2", "3"}));
    // Any other selection is pasted as the box pastes it.
    portapapeles->setText(QStringLiteral("xyz"), QClipboard::Selection);
    QTest::mouseClick(frm.txtVen, Qt::MiddleButton);
    // The click also places the caret, so where the text lands depends on the font. Hence a search
    // for the text and not an exact comparison.
    EXPECT_NE(frm.txtVen->Text().find("xyz"), std::string::npos) << frm.txtVen->Text();
}

TEST_F(AyudasVentana, EscribirUnIdNoLoParte)
{
    frm.txtVen->setFocus();
    // Typed key by key, the text becomes a complete ID along the way. Splitting it then would move
    // text out from under the user's hands, so the other two boxes must stay empty.
    QTest::keyClicks(frm.txtVen, "VEN_1&DEV_2");
    EXPECT_EQ(cajas(), (Textos {"VEN_1&DEV_2", "", ""}));
}

TEST_F(AyudasVentana, DispositivosDesdeElMenuYConF4EnLasTresCajas)
{
    QAction *dispositivos = frm.accionDispositivos();
    ASSERT_NE(dispositivos, nullptr);
    EXPECT_EQ(dispositivos->text(), QStringLiteral("Dispositivos de este equipo..."));
    EXPECT_EQ(dispositivos->shortcut(), QKeySequence(Qt::Key_F4));
    // Qt can hide shortcuts in context menus, so the action has to ask for its F4 to be shown
    // there.
    EXPECT_TRUE(dispositivos->isShortcutVisibleInContextMenu());
    // No text box binds F4.
    for (int i = 0; i < static_cast<int>(QKeySequence::StandardKey::Cancel) + 1; ++i)
        EXPECT_FALSE(QKeySequence::keyBindings(static_cast<QKeySequence::StandardKey>(i))
                         .contains(QKeySequence(Qt::Key_F4)))
            << i;

    // Sources that do not exist are enough here: the dialog must still open, and its contents are
    // checked in other tests.
    frm.setOrigenesDispositivos({arbol.ruta("no"), arbol.ruta("no"), arbol.ruta("no"), nullptr});
    // The callback does nothing; this test uses the hook as a counter of opened dialogs.
    GanchoDialogoDispositivos gancho([](DlgDispositivos &) {});
    int esperadas = 0;
    for (auto *caja : {frm.txtVen, frm.txtDev, frm.txtsubsys}) {
        SCOPED_TRACE(caja->accessibleName().toStdString());
        caja->setFocus();
        QTest::keyClick(caja, Qt::Key_F4);
        // The expected count rises by one for the key and by one for the menu entry, so it stands
        // at six after the three boxes.
        EXPECT_EQ(gancho.veces(), ++esperadas);

        QMenu *menu = menuConRaton(caja, QPoint(5, 5));
        ASSERT_NE(menu, nullptr);
        QAction *enMenu = accion(menu, QStringLiteral("Dispositivos de este equipo..."));
        // Compares pointers: the menu must hold the window's own action and not a copy with the
        // same text, so that state and shortcut stay in one place.
        EXPECT_EQ(enMenu, dispositivos);
        ASSERT_NE(enMenu, nullptr);
        enMenu->trigger();
        EXPECT_EQ(gancho.veces(), ++esperadas);
        cerrar(menu);
        // The dialog and the menu may have taken the activation. The next F4 needs the window
        // active again for the shortcut to work.
        frm.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));
    }
    // Elsewhere F4 is nobody's.
    frm.txtDir->setFocus();
    QTest::keyClick(frm.txtDir, Qt::Key_F4);
    EXPECT_EQ(gancho.veces(), esperadas);
    // The key must leave no text behind either.
    EXPECT_EQ(frm.txtDir->Text(), "");
}

TEST_F(AyudasVentana, ListaDeDispositivosFiltraOrdenaYLlenaLasCajas)
{
    // Replaces the machine's real devices with a made-up set, so the rows below are the same
    // wherever the test runs.
    frm.setOrigenesDispositivos(prueba::equipoDePrueba(arbol));
    const auto filas = [](DlgDispositivos &d) { return d.filasVisibles(); };
    // Looks the ID up in the first column of the view's own model, so it works under any current
    // filter or sort order. Besides selecting the row, it returns the row's centre in viewport
    // coordinates for callers that want to click it. A missing ID is a recorded failure and a null
    // point.
    const auto elegirFila = [](DlgDispositivos &d, const std::string &id) {
        QTreeView *vista = d.vista();
        for (int fila = 0; fila < vista->model()->rowCount(); ++fila) {
            const QModelIndex indice = vista->model()->index(fila, 0);
            if (indice.data().toString().toStdString() == id) {
                vista->setCurrentIndex(indice);
                return vista->visualRect(indice).center();
            }
        }
        ADD_FAILURE() << "no row " << id;
        return QPoint();
    };

    // Filled while the dialog is open and compared after it has closed.
    Textos vistas;
    // This runs while the modal dialog is open, inside the trigger call further down. That call
    // returns once the dialog is closed, which is why the boxes can be checked right after it.
    GanchoDialogoDispositivos gancho([&](DlgDispositivos &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Dispositivos de este equipo"));
        EXPECT_TRUE(d.isModal());
        QHeaderView *cabecera = d.vista()->header();
        Textos titulos;
        for (int c = 0; c < cabecera->count(); ++c)
            titulos.push_back(
                d.vista()->model()->headerData(c, Qt::Horizontal).toString().toStdString());
        EXPECT_EQ(titulos,
            (Textos {"ID de hardware", "Clase", "Fabricante", "Dispositivo", "Paquete", "Versión",
                "Fecha", "Estado"}));
        EXPECT_EQ(d.filtro()->placeholderText(), QStringLiteral("Filtrar"));
        EXPECT_FALSE(d.sinDispositivos()->isVisible());
        EXPECT_TRUE(d.mensajes()->isVisible());
        // A problem with one device is reported in the dialog by its path, and the rest of the
        // list is shown all the same.
        EXPECT_NE(d.mensajes()->text().indexOf(QStringLiteral("0000:00:05.0/vendor")), -1);
        // Nothing is selected yet, so there is nothing to accept.
        EXPECT_FALSE(d.botones()->button(QDialogButtonBox::Ok)->isEnabled());
        // Taken before any filter or sort click, so it holds the initial order.
        vistas = filas(d);

        // Typed in lower case although the rows say "Realtek": the filter ignores case. It also
        // looks beyond the ID, since the word appears in the maker and device columns.
        QTest::keyClicks(d.filtro(), "realtek");
        EXPECT_EQ(filas(d),
            (Textos {"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0892&SUBSYS_1458A002 | Audio | Realtek "
                     "Semiconductor Co., Ltd. | Realtek ALC892",
                "PCI\\VEN_10EC&DEV_8168&SUBSYS_E0001458 | Ethernet controller | Realtek "
                "Semiconductor Co., Ltd. | RTL8111/8168 PCI Express Gigabit Ethernet "
                "controller"}));
        // These keys are added to the earlier ones, so the filter is now "realtekzzz" and no row
        // matches.
        QTest::keyClicks(d.filtro(), "zzz");
        EXPECT_EQ(filas(d), Textos {});
        EXPECT_TRUE(d.sinDispositivos()->isVisible());
        d.filtro()->clear();
        EXPECT_FALSE(d.sinDispositivos()->isVisible());

        // Sorted by another column on a click of its header.
        QTest::mouseClick(cabecera->viewport(), Qt::LeftButton, {},
            QPoint(cabecera->sectionViewportPosition(3) + 5, cabecera->height() / 2));
        // Column 3 is the device name. In ascending order "1041" comes first, and "RTL8111/8168"
        // comes after "Realtek ALC892" only if case is ignored: by byte value the capital T would
        // sort before the small e.
        const auto porDispositivo = filas(d);
        // Fatal, because front and back below would be undefined on an empty list.
        ASSERT_EQ(porDispositivo.size(), vistas.size());
        EXPECT_NE(porDispositivo.front().find("| 1041"), std::string::npos)
            << porDispositivo.front();
        EXPECT_NE(porDispositivo.back().find("RTL8111/8168"), std::string::npos)
            << porDispositivo.back();

        // Found by ID, since the sort has just moved the rows.
        elegirFila(d, "PCI\\VEN_8086&DEV_1237&SUBSYS_00000000&REV_02");
        EXPECT_TRUE(d.botones()->button(QDialogButtonBox::Ok)->isEnabled());
        QTest::mouseClick(d.botones()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    llenar({"a", "b", "c"});
    // Opens the dialog, runs the whole callback above and returns after OK has been pressed.
    frm.accionDispositivos()->trigger();
    EXPECT_EQ(gancho.veces(), 1);
    // The all-zero subsystem leaves its box empty, so that files without SUBSYS match.
    EXPECT_EQ(cajas(), (Textos {"8086", "1237", ""}));
    // The initial order is by hardware ID. Where no name is known the code stands in for it: the
    // 1AF4 row shows class, maker and device as codes, while the A170 row lacks just the device
    // name.
    EXPECT_EQ(vistas,
        (Textos {"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0892&SUBSYS_1458A002 | Audio | Realtek "
                 "Semiconductor Co., Ltd. | Realtek ALC892",
            "HDAUDIO\\FUNC_01&VEN_8086&DEV_280B&SUBSYS_80860101 | Audio | Intel Corporation | "
            "Intel Kabylake HDMI",
            "HDAUDIO\\FUNC_02&VEN_14F1&DEV_2C06&SUBSYS_17AA2114 | Módem | Conexant Systems, "
            "Inc. | Conexant ID 2c06",
            "PCI\\VEN_10EC&DEV_8168&SUBSYS_E0001458 | Ethernet controller | Realtek "
            "Semiconductor Co., Ltd. | RTL8111/8168 PCI Express Gigabit Ethernet controller",
            "PCI\\VEN_1AF4&DEV_1041&SUBSYS_11001AF4&REV_01 | 0D11 | 1AF4 | 1041",
            "PCI\\VEN_8086&DEV_100E&SUBSYS_001E8086&REV_03 | Ethernet controller | Intel "
            "Corporation | 82540EM Gigabit Ethernet Controller",
            "PCI\\VEN_8086&DEV_1237&SUBSYS_00000000&REV_02 | Host bridge | Intel Corporation | "
            "440FX - 82441FX PMC [Natoma]",
            "PCI\\VEN_8086&DEV_A170&SUBSYS_A1821458&REV_31 | Audio device | Intel Corporation "
            "| A170"}));

    // A double-click chooses too.
    GanchoDialogoDispositivos doble([&](DlgDispositivos &d) {
        // The returned point is relative to the viewport, so the clicks go to the viewport and not
        // to the view around it. OK is not pressed in this callback.
        const QPoint punto = elegirFila(d, "HDAUDIO\\FUNC_02&VEN_14F1&DEV_2C06&SUBSYS_17AA2114");
        QTest::mouseClick(d.vista()->viewport(), Qt::LeftButton, {}, punto);
        QTest::mouseDClick(d.vista()->viewport(), Qt::LeftButton, {}, punto);
    });
    frm.accionDispositivos()->trigger();
    EXPECT_EQ(cajas(), (Textos {"14F1", "2C06", "17AA2114"}));

    // From the keyboard alone: a filter, Down into the list, Enter on the row.
    GanchoDialogoDispositivos teclado([&](DlgDispositivos &d) {
        // This text matches a single row, the 82540EM one, so Down has just one place to go.
        QTest::keyClicks(d.filtro(), "82540");
        QTest::keyClick(d.filtro(), Qt::Key_Down);
        // Down must both move the focus into the list and select a row; the enabled OK button on
        // the next line shows the second part.
        EXPECT_EQ(d.focusWidget(), d.vista());
        EXPECT_TRUE(d.botones()->button(QDialogButtonBox::Ok)->isEnabled());
        QTest::keyClick(d.vista(), Qt::Key_Return);
    });
    frm.accionDispositivos()->trigger();
    // Earlier hooks are still in scope. The count of 1 shows that this one was called for its own
    // dialog alone.
    EXPECT_EQ(teclado.veces(), 1);
    EXPECT_EQ(cajas(), (Textos {"8086", "100E", "001E8086"}));

    // Cancelar changes nothing, even with a row selected.
    GanchoDialogoDispositivos cancelar([&](DlgDispositivos &d) {
        elegirFila(d, "PCI\\VEN_10EC&DEV_8168&SUBSYS_E0001458");
        QTest::mouseClick(d.botones()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    frm.accionDispositivos()->trigger();
    EXPECT_EQ(cancelar.veces(), 1);
    // These are the values from the keyboard choice above, not those of the row selected before
    // cancelling.
    EXPECT_EQ(cajas(), (Textos {"8086", "100E", "001E8086"}));
}

TEST_F(AyudasVentana, SinDispositivosLoDice)
{
    // None of these folders exists. That counts as having no devices and not as an error, so the
    // message area must stay hidden.
    frm.setOrigenesDispositivos({arbol.ruta("no"), arbol.ruta("no"), arbol.ruta("no"), nullptr});
    GanchoDialogoDispositivos gancho([&](DlgDispositivos &d) {
        EXPECT_EQ(d.filasVisibles(), Textos {});
        EXPECT_TRUE(d.sinDispositivos()->isVisible());
        EXPECT_EQ(d.sinDispositivos()->text(), QStringLiteral("No se encontraron dispositivos"));
        EXPECT_FALSE(d.mensajes()->isVisible());
        EXPECT_FALSE(d.botones()->button(QDialogButtonBox::Ok)->isEnabled());
        // A click on the disabled button must do nothing, and the dialog must still be open
        // afterwards.
        QTest::mouseClick(d.botones()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
    });
    llenar({"a", "b", "c"});
    frm.accionDispositivos()->trigger();
    EXPECT_EQ(gancho.veces(), 1);
    EXPECT_EQ(cajas(), (Textos {"a", "b", "c"}));
}

// Adds to the window fixture a search over a temporary tree, and the means to relate a line in the
// result box to the path it belongs to. A path may take up more than one line, so line numbers and
// list positions are kept apart.
class CarpetaDelArchivo : public AyudasVentana
{
protected:
    // Searches `arbol` for VEN_1&DEV_2; returns each listed path with its first line.
    std::vector<std::pair<int, std::string>> buscar()
    {
        frm.txtDir->setText(arbol.ruta());
        frm.txtVen->setText("1");
        frm.txtDev->setText("2");
        frm.txtsubsys->setText("");
        // The result box is read right after this click, so the search must have finished by the
        // time the click returns.
        QTest::mouseClick(frm.cmdBuscar, Qt::LeftButton);
        std::vector<std::pair<int, std::string>> listados;
        const std::string texto = frm.txtArchivos->Text();
        int linea = 0;
        // Entries are separated by CR LF. The last one has no separator, so its end is the end of
        // the text, and adding 2 then takes inicio past the size and ends the loop. Empty text
        // gives one entry with an empty path, not an empty list.
        for (std::size_t inicio = 0; inicio <= texto.size();) {
            auto fin = texto.find("\r\n", inicio);
            if (fin == std::string::npos)
                fin = texto.size();
            const std::string ruta = texto.substr(inicio, fin - inicio);
            listados.emplace_back(linea, ruta);
            linea += 1 + static_cast<int>(std::count(ruta.begin(), ruta.end(), '\n'));
            inicio = fin + 2;
        }
        return listados;
    }

    QPoint puntoDeLinea(int linea)
    {
        // Turns a line number into a point that can be clicked. The cursor sits at the start of
        // the line and its rectangle is in viewport coordinates; the two extra pixels put the
        // point just inside the text.
        QTextCursor cursor(frm.txtArchivos->document()->findBlockByNumber(linea));
        return frm.txtArchivos->cursorRect(cursor).center() + QPoint(2, 0);
    }

    // Cuts at the last slash: "/t/a/x.inf" gives "/t/a". A file directly in the root would give an
    // empty string, so this is meant for paths inside the tree.
    static std::string carpeta(const std::string &ruta) { return ruta.substr(0, ruta.rfind('/')); }
};

TEST_F(CarpetaDelArchivo, DobleClicAbreLaCarpetaDeLaLinea)
{
    const std::string linea = "%PCI\\VEN_1&DEV_2%\n";
    arbol.archivo("a/x.inf", linea);
    // The byte FF is not valid UTF-8. The folder must still be opened under its exact bytes,
    // whatever the box shows for it.
    arbol.archivo("b\xFF/y.inf", linea);
    // A folder name with a line feed makes this path span two lines in the box.
    arbol.archivo("c\nd/z.inf", linea);
    arbol.archivo("e/w.inf", linea);
    const auto listados = buscar();
    ASSERT_EQ(listados.size(), 4u) << frm.txtArchivos->Text();

    AbridorGrabador abridor;
    Textos esperadas;
    // The paths come from the box itself, so the test does not depend on the order in which the
    // files are listed.
    for (const auto &[primera, ruta] : listados) {
        SCOPED_TRACE(ruta);
        const int lineas = 1 + static_cast<int>(std::count(ruta.begin(), ruta.end(), '\n'));
        // Double-clicks every line of every path. The four files take 1 + 1 + 2 + 1 = 5 lines, so
        // five openings are expected, two of them for the same folder.
        for (int l = primera; l < primera + lineas; ++l) {
            QTest::mouseDClick(frm.txtArchivos->viewport(), Qt::LeftButton, {}, puntoDeLinea(l));
            esperadas.push_back(carpeta(ruta));
            // No word was selected in its place.
            EXPECT_FALSE(frm.txtArchivos->textCursor().hasSelection());
        }
    }
    EXPECT_EQ(abridor.rutas(), esperadas);
    // The expected list above was derived from the box's own text, so it is also checked against
    // the folders that were created. Written in sorted order, to match the sorted and deduplicated
    // list below.
    const Textos todas {arbol.ruta("a"), arbol.ruta("b\xFF"), arbol.ruta("c\nd"), arbol.ruta("e")};
    Textos vistas = esperadas;
    std::sort(vistas.begin(), vistas.end());
    vistas.erase(std::unique(vistas.begin(), vistas.end()), vistas.end());
    EXPECT_EQ(vistas, todas);

    // Dragging still selects.
    const QPoint desde = puntoDeLinea(0) - QPoint(40, 0);
    // Press, move and release in separate steps, from the left edge of the first line to the
    // second line. Only the height of desde is used.
    QTest::mousePress(frm.txtArchivos->viewport(), Qt::LeftButton, {}, QPoint(2, desde.y()));
    QTest::mouseMove(frm.txtArchivos->viewport(), puntoDeLinea(1));
    QTest::mouseRelease(frm.txtArchivos->viewport(), Qt::LeftButton, {}, puntoDeLinea(1));
    EXPECT_TRUE(frm.txtArchivos->textCursor().hasSelection());
    // Same list as before the drag: selecting text must not open a folder.
    EXPECT_EQ(abridor.rutas(), esperadas);

    // Below the last line there is no file.
    abridor.urls.clear();
    QTest::mouseDClick(frm.txtArchivos->viewport(), Qt::LeftButton, {},
        QPoint(10, frm.txtArchivos->viewport()->height() - 3));
    EXPECT_EQ(abridor.rutas(), Textos {});

    // A new search forgets the old list.
    arbol.quitar("a");
    arbol.quitar("b\xFF");
    arbol.quitar("c\nd");
    arbol.quitar("e");
    // No file names this vendor, so the new search ends with an empty list.
    frm.txtVen->setText("9");
    QTest::mouseClick(frm.cmdBuscar, Qt::LeftButton);
    EXPECT_EQ(frm.txtArchivos->Text(), "");
    // The first path used to be at this point. If the window still kept the old list, a folder
    // would be opened.
    QTest::mouseDClick(frm.txtArchivos->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(abridor.rutas(), Textos {});
}

TEST_F(CarpetaDelArchivo, MenuAbrirCarpetaConRatonYConTeclado)
{
    const std::string linea = "%PCI\\VEN_1&DEV_2%\n";
    arbol.archivo("a/x.inf", linea);
    arbol.archivo("b/y.inf", linea);
    const auto listados = buscar();
    ASSERT_EQ(listados.size(), 2u);
    AbridorGrabador abridor;

    // With the mouse: the line under the pointer.
    QWidget *vista = frm.txtArchivos->viewport();
    const QPoint punto = puntoDeLinea(1);
    QMenu *menu = menuConRaton(vista, punto);
    ASSERT_NE(menu, nullptr);
    // The box's own entries stay.
    EXPECT_GE(menu->actions().size(), 4);
    QAction *abrir = accion(menu, QStringLiteral("Abrir carpeta"));
    ASSERT_NE(abrir, nullptr);
    EXPECT_TRUE(abrir->isEnabled());
    abrir->trigger();
    cerrar(menu);
    EXPECT_EQ(abridor.rutas(), (Textos {carpeta(listados[1].second)}));

    // From the keyboard (the menu key): the caret's line, wherever the pointer is.
    abridor.urls.clear();
    frm.txtArchivos->setFocus();
    // textCursor returns a copy: moving it has no effect on the box until it is set again.
    QTextCursor cursor = frm.txtArchivos->textCursor();
    cursor.setPosition(0);
    frm.txtArchivos->setTextCursor(cursor);
    QContextMenuEvent teclado(QContextMenuEvent::Keyboard, punto, vista->mapToGlobal(punto));
    // Sent to the text box itself and not to its viewport, unlike the mouse case.
    menu = menuDe(frm.txtArchivos, teclado);
    ASSERT_NE(menu, nullptr);
    abrir = accion(menu, QStringLiteral("Abrir carpeta"));
    ASSERT_NE(abrir, nullptr);
    abrir->trigger();
    cerrar(menu);
    EXPECT_EQ(abridor.rutas(), (Textos {carpeta(listados[0].second)}));

    // Shift+F10 too, at the caret's line.
    abridor.urls.clear();
    frm.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));
    // The caret is moved to the second line, so the answer differs from that of the previous step.
    cursor.setPosition(frm.txtArchivos->document()->findBlockByNumber(1).position());
    frm.txtArchivos->setTextCursor(cursor);
    frm.txtArchivos->setFocus();
    QTest::keyClick(frm.txtArchivos, Qt::Key_F10, Qt::ShiftModifier);
    // No context menu event is built by hand here: the key press itself must have opened the menu.
    menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    abrir = accion(menu, QStringLiteral("Abrir carpeta"));
    ASSERT_NE(abrir, nullptr);
    abrir->trigger();
    cerrar(menu);
    EXPECT_EQ(abridor.rutas(), (Textos {carpeta(listados[1].second)}));

    // Under the last line there is nothing to open.
    abridor.urls.clear();
    menu = menuConRaton(vista, QPoint(10, vista->height() - 3));
    ASSERT_NE(menu, nullptr);
    abrir = accion(menu, QStringLiteral("Abrir carpeta"));
    ASSERT_NE(abrir, nullptr);
    // The entry stays in the menu but is disabled, so the menu looks the same wherever it is
    // opened.
    EXPECT_FALSE(abrir->isEnabled());
    cerrar(menu);
}

TEST(UrlCarpeta, LosBytesDeLaCarpetaTalCual)
{
    // Each file path is paired with the folder expected for it, byte for byte. The "utf8" case has
    // a literal "%20", "#" and "?" in the folder's name: they must not be read as an escape, a
    // fragment or a query.
    const struct
    {
        const char *nombre;
        std::string archivo;
        std::string carpeta;
    } casos[] = {
        {"simple", "/tmp/drv/a.inf", "/tmp/drv"},
        {"noUtf8", "/tmp/b\xFF\xFE/a.inf", "/tmp/b\xFF\xFE"},
        {"utf8", "/tmp/ñandú %20#?/a.inf", "/tmp/ñandú %20#?"},
        {"raiz", "/a.inf", "/"},
        // Inside a pack, the folder that holds the outermost pack.
        {"enPaquete", "/m/drv/Intel/pack.zip//LAN/x64/e1d.inf", "/m/drv/Intel"},
        {"enPaqueteEnLaRaiz", "/pack.7z//e1d.inf", "/"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const QUrl url = plataforma::urlCarpetaDe(caso.archivo);
        EXPECT_TRUE(url.isValid());
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_EQ(plataforma::bytesDeUrl(url), caso.carpeta);
        // Checks the encoded form without going through bytesDeUrl. Decoding once must give the
        // path back, so a literal "%20" in a name has to be encoded as "%2520".
        EXPECT_EQ(QByteArray::fromPercentEncoding(url.toEncoded()).toStdString(),
            "file://" + caso.carpeta);
    }
    char actual[4096];
    ASSERT_NE(getcwd(actual, sizeof actual), nullptr);
    // A relative path is resolved against the current directory, because a file URL needs an
    // absolute one.
    EXPECT_EQ(plataforma::bytesDeUrl(plataforma::urlCarpetaDe("drv/a.inf")),
        std::string(actual) + "/drv");
}

TEST_F(AyudasVentana, SoltarUnaCarpetaEnLaRuta)
{
    arbol.archivo("drv/a.inf", "");
    arbol.carpeta("otra");
    // Sends the two events directly instead of performing a real drag. Both point to datos without
    // owning it, so it has to live until the second has been delivered. Returns whether the enter
    // event was accepted, which is what tells the user that dropping is possible; the drop is sent
    // in either case.
    const auto soltar = [&](QMimeData &datos) {
        const QPoint punto(5, 5);
        QDragEnterEvent entrar(punto, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frm.txtDir, &entrar);
        const bool aceptado = entrar.isAccepted();
        QDropEvent soltado(punto, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frm.txtDir, &soltado);
        return aceptado;
    };
    struct Caso
    {
        const char *nombre;
        QList<QUrl> urls;
        std::string esperada;
    };
    const auto url = [&](const std::string &relativa) {
        return QUrl::fromLocalFile(QString::fromStdString(arbol.ruta(relativa)));
    };
    // A dropped file stands for the folder that holds it. Of several URLs the first local one
    // counts, so the web address is passed over, and a trailing slash is removed.
    const Caso casos[] = {
        {"carpeta", {url("otra")}, arbol.ruta("otra")},
        {"archivo", {url("drv/a.inf")}, arbol.ruta("drv")},
        {"laPrimera", {url("otra"), url("drv/a.inf")}, arbol.ruta("otra")},
        {"laPrimeraLocal", {QUrl(QStringLiteral("https://ejemplo.org/x")), url("drv")},
            arbol.ruta("drv")},
        {"barraFinal", {QUrl::fromLocalFile(QString::fromStdString(arbol.ruta("otra") + "/"))},
            arbol.ruta("otra")},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Text that must be gone afterwards: a dropped folder replaces the contents and is not
        // inserted among them.
        frm.txtDir->setText("antes");
        QMimeData datos;
        datos.setUrls(caso.urls);
        EXPECT_TRUE(soltar(datos));
        EXPECT_EQ(frm.txtDir->Text(), caso.esperada);
    }

    // Plain text is dropped as a text box drops it: inserted where it lands.
    frm.txtDir->setText("antes");
    QMimeData texto;
    texto.setText(QStringLiteral("/x"));
    EXPECT_TRUE(soltar(texto));
    // The position depends on how wide the font draws the old text: dropped in its middle, "/x"
    // may split it. Both parts are therefore searched for instead of comparing the whole text.
    EXPECT_NE(frm.txtDir->Text().find("/x"), std::string::npos) << frm.txtDir->Text();
    EXPECT_NE(frm.txtDir->Text().find("antes"), std::string::npos) << frm.txtDir->Text();
}

} // namespace
