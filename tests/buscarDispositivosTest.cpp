// SPDX-License-Identifier: MIT
// The devices dialog's own search, through the real window and dialog: the walk of the
// window's folder for every device, its columns, Cancelar, the window's messages, the
// candidates list, the export and USB rows.

#include "soporte/arbol.h"
#include "soporte/dispositivosPrueba.h"
#include "soporte/presentador.h"
#include "soporte/programa.h"
#include "soporte/ventanaPrueba.h"

#include "arranque.h"
#include "dlgDispositivos.h"
#include "frmBusqueda.h"

#include "util/estado.h"

#include "plataforma/controles_qt.h"
#include "plataforma/dialogoGuardar.h"
#include "plataforma/lectorBytes.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using Textos = std::vector<std::string>;

// Fixture for a window already set to search the test collection. A test makes its
// GanchoDialogoDispositivos first and then triggers the menu action; the callback works on the
// open dialog and leaves what it saw in local variables, which the test checks once trigger() has
// returned.
class BuscarDispositivos : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prueba::reiniciarEstado();
        // This fills the tree as well as describing the computer: the "col" folder searched below,
        // and the "sys" and "proc" folders the export test uses, come from no other call here. It
        // must run before a dialog is opened.
        frm.setOrigenesDispositivos(prueba::equipoConColeccion(arbol));
        frm.txtDir->setText(arbol.ruta("col"));
        mostrarVentana(frm);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test sends clicks or
        // keys to a window that never became active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));
    }

    // The search columns of each row, by the row's hardware ID.
    static std::map<std::string, std::string> columnas(const DlgDispositivos &d)
    {
        std::map<std::string, std::string> r;
        const auto ids = d.filasVisibles();
        const auto busqueda = d.filasBusqueda();
        // The two lists are paired by position, so they must have the same order and length. The
        // key is the text before the first " | ", or the whole text when there is none. Rows with
        // the same ID would merge into one entry, so the checks for 9 entries also show that the
        // IDs differ.
        for (std::size_t i = 0; i < ids.size(); ++i)
            r[ids[i].substr(0, ids[i].find(" | "))] = busqueda[i];
        return r;
    }

    // Finds a row by the exact text of its first column and makes it the current one; callers rely
    // on that selection to switch the dialog's buttons. The index returned is for the column asked
    // for, so its rectangle can be clicked.
    static QModelIndex fila(DlgDispositivos &d, const std::string &id, int columna = 0)
    {
        QTreeView *vista = d.vista();
        for (int f = 0; f < vista->model()->rowCount(); ++f) {
            const QModelIndex indice = vista->model()->index(f, 0);
            if (indice.data().toString().toStdString() == id) {
                vista->setCurrentIndex(indice);
                return vista->model()->index(f, columna);
            }
        }
        // ADD_FAILURE records the failure without returning, which the ASSERT macros cannot do in
        // a function that returns a value. The caller goes on with an invalid index.
        ADD_FAILURE() << "no row " << id;
        return {};
    }

    // Runs one search to its end. The checks right after the click need a walk that is still going
    // when the click returns, so they also show that the search does not block the dialog.
    static void buscarYEsperar(DlgDispositivos &d)
    {
        QTest::mouseClick(d.buscar(), Qt::LeftButton);
        EXPECT_TRUE(d.buscando());
        EXPECT_TRUE(d.progreso()->isVisible());
        EXPECT_TRUE(d.cancelarBusqueda()->isVisible());
        EXPECT_FALSE(d.buscar()->isEnabled());
        // The wait keeps the event loop running while it polls, for up to 30 seconds, so the
        // search can report its end to the dialog.
        QTRY_VERIFY_WITH_TIMEOUT(!d.buscando(), 30000);
        EXPECT_FALSE(d.progreso()->isVisible());
        EXPECT_FALSE(d.cancelarBusqueda()->isVisible());
    }

    std::string r(const std::string &relativa) const { return arbol.ruta(relativa); }

    // Declared before the window, so it is destroyed after it: the window never outlives the tree
    // its folder box points to.
    prueba::Arbol arbol;
    FrmBusqueda frm;
};

// Four empty columns (package, version, date and state) joined by three separators. Adding a state
// at the end gives a row with only that column filled: " |  |  | sin candidato".
const std::string vacias = " |  |  | ";

TEST_F(BuscarDispositivos, LlenaPaqueteVersionFechaYEstado)
{
    const std::string resultadosAntes = frm.txtResultados->Text();
    const std::string estadoAntes = frm.lblEstado->Caption();
    std::map<std::string, std::string> antes, despues;
    std::string cierre;
    GanchoDialogoDispositivos gancho([&](DlgDispositivos &d) {
        EXPECT_EQ(d.buscar()->text(), QStringLiteral("Buscar controladores en la ruta"));
        EXPECT_TRUE(d.buscar()->isEnabled());
        EXPECT_FALSE(d.exportar()->isEnabled());
        EXPECT_FALSE(d.progreso()->isVisible());
        antes = columnas(d);
        buscarYEsperar(d);
        despues = columnas(d);
        cierre = d.estadoBusqueda()->text().toStdString();
        EXPECT_TRUE(d.exportar()->isEnabled());
    });
    frm.accionDispositivos()->trigger();
    // Without this check a callback that never ran would leave `antes` empty, and the loop below
    // would pass having compared nothing.
    ASSERT_EQ(gancho.veces(), 1);
    for (const auto &[id, texto] : antes)
        EXPECT_EQ(texto, vacias) << id;
    EXPECT_EQ(despues,
        (std::map<std::string, std::string> {
            {"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0892&SUBSYS_1458A002",
                r("col/audio/hda.inf") + " | 6.0.9.1 | 2022-09-10 | candidato"},
            {"PCI\\VEN_10EC&DEV_8168&SUBSYS_E0001458",
                r("col/rtl/rtl.inf") + " | 10.40.0.0 | 2020-05-06 | solo compatible"},
            {"PCI\\VEN_1AF4&DEV_1041&SUBSYS_11001AF4&REV_01", " |  |  | otra arquitectura"},
            {"PCI\\VEN_8086&DEV_1237&SUBSYS_00000000&REV_02", " |  |  | sin candidato"},
            {"PCI\\VEN_8086&DEV_1502&SUBSYS_00011043&REV_04",
                r("col/red/e1.inf") + " | 12.19.1.37 | 2021-03-04 | candidato"},
            {"USB\\VID_046D&PID_C52B&REV_1201",
                r("col/usb/usb.inf") + " | 22.10.0.3 | 2023-11-12 | candidato"},
            {"USB\\VID_8087&PID_0A2B&REV_0001", " |  |  | sin candidato"},
            {"USB\\VID_8087&PID_0A2B&REV_0001&MI_00",
                r("col/usb/usb.inf") + " | 22.10.0.3 | 2023-11-12 | candidato"},
            {"USB\\VID_8087&PID_0A2B&REV_0001&MI_01",
                r("col/usb/usb.inf") + " | 22.10.0.3 | 2023-11-12 | solo compatible"},
        }));
    // A row that is "solo compatible" counts as having a candidate: 4 "candidato" and 2 "solo
    // compatible" make the 6. The 3 without are the two "sin candidato" rows and the "otra
    // arquitectura" one.
    EXPECT_EQ(cierre, "9 dispositivos, 6 con candidato, 3 sin candidato");
    // The main search's state is left as it was.
    EXPECT_EQ(frm.txtResultados->Text(), resultadosAntes);
    EXPECT_EQ(frm.lblEstado->Caption(), estadoAntes);
    EXPECT_EQ(util::numCoincidencias, 0);
    EXPECT_TRUE(frm.cmdBuscar->isEnabled());
}

// The subfolders are walked as the window's check box says.
TEST_F(BuscarDispositivos, SinSubcarpetasComoLaVentana)
{
    // Each package found in the previous test lies in a subfolder (audio, red, rtl, usb), so a
    // walk of "col" alone finds none. The "otra arquitectura" row becomes "sin candidato" too.
    frm.chkSubdirs->setValue(0);
    std::map<std::string, std::string> despues;
    GanchoDialogoDispositivos gancho([&](DlgDispositivos &d) {
        buscarYEsperar(d);
        despues = columnas(d);
        EXPECT_EQ(d.estadoBusqueda()->text().toStdString(),
            "9 dispositivos, 0 con candidato, 9 sin candidato");
    });
    frm.accionDispositivos()->trigger();
    ASSERT_EQ(despues.size(), 9u);
    for (const auto &[id, texto] : despues)
        EXPECT_EQ(texto, vacias + "sin candidato") << id;
}

// Cancelar in the dialog ends the walk: no row is filled, the dialog stays open, and a
// later search fills them.
TEST_F(BuscarDispositivos, CancelarDejaLasFilasVacias)
{
    std::map<std::string, std::string> cancelado, luego;
    std::string estado;
    GanchoDialogoDispositivos gancho([&](DlgDispositivos &d) {
        QTest::mouseClick(d.buscar(), Qt::LeftButton);
        // An ASSERT inside the callback leaves only the callback, not the test. The size check
        // after trigger() then stops the test, because `cancelado` is still empty.
        ASSERT_TRUE(d.cancelarBusqueda()->isVisible());
        EXPECT_EQ(d.cancelarBusqueda()->text(), QStringLiteral("Cancelar"));
        QTest::mouseClick(d.cancelarBusqueda(), Qt::LeftButton);
        // Checked with no wait after the click: cancelling has to end the search by the time the
        // click returns.
        EXPECT_FALSE(d.buscando());
        EXPECT_TRUE(d.isVisible());
        cancelado = columnas(d);
        estado = d.estadoBusqueda()->text().toStdString();
        EXPECT_TRUE(d.buscar()->isEnabled());
        EXPECT_FALSE(d.exportar()->isEnabled());
        EXPECT_FALSE(d.verCandidatos()->isEnabled());
        // The second search runs in the same dialog, so anything the cancelled one left behind
        // would show in its rows or its buttons.
        buscarYEsperar(d);
        luego = columnas(d);
    });
    frm.accionDispositivos()->trigger();
    ASSERT_EQ(cancelado.size(), 9u);
    for (const auto &[id, texto] : cancelado)
        EXPECT_EQ(texto, vacias) << id;
    EXPECT_EQ(estado, "Búsqueda cancelada");
    EXPECT_EQ(luego["PCI\\VEN_8086&DEV_1502&SUBSYS_00011043&REV_04"],
        r("col/red/e1.inf") + " | 12.19.1.37 | 2021-03-04 | candidato");
}

// An empty or missing folder gets the window's own message, and no walk.
TEST_F(BuscarDispositivos, CarpetaVaciaOQueNoExisteConLosMensajesDeLaVentana)
{
    struct Caso
    {
        const char *nombre;
        std::string carpeta;
        std::string mensaje;
    };
    const Caso casos[] = {
        {"vacía", "",
            "D'ohhhh|48|ingresa ruta de directorio válida, VEN y DEV del driver a buscar"},
        {"no existe", r("no/existe"),
            "D'ohhh|48|la ruta ingresada no es válida. Directorio no existe"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        frm.txtDir->setText(c.carpeta);
        // A new recorder for each case, so the comparison with a one-item list means exactly one
        // message: none, or a second one, fails.
        prueba::PresentadorGrabador presentador;
        // Starts as true so that the check after trigger() fails if the callback never runs.
        bool buscando = true;
        GanchoDialogoDispositivos gancho([&](DlgDispositivos &d) {
            QTest::mouseClick(d.buscar(), Qt::LeftButton);
            buscando = d.buscando();
        });
        frm.accionDispositivos()->trigger();
        EXPECT_FALSE(buscando);
        EXPECT_EQ(prueba::resumen(presentador.mensajes), Textos {c.mensaje});
    }
}

TEST_F(BuscarDispositivos, NoBuscaMientrasBuscaLaVentana)
{
    // The state the window keeps while its own search runs.
    frm.cmdBuscar->setEnabled(false);
    bool habilitado = true;
    GanchoDialogoDispositivos gancho([&](DlgDispositivos &d) {
        habilitado = d.buscar()->isEnabled();
        QTest::mouseClick(d.buscar(), Qt::LeftButton);
        EXPECT_FALSE(d.buscando());
    });
    frm.accionDispositivos()->trigger();
    EXPECT_FALSE(habilitado);
}

// "Ver candidatos..." and a double-click on a search column list the row's candidates as
// --explicar writes them, best first; a double-click there chooses nothing.
TEST_F(BuscarDispositivos, VerCandidatosComoExplicar)
{
    std::vector<Textos> listas;
    // Called for each candidates dialog that opens, so `listas` gets one entry per opening: first
    // the button's, then the double-click's.
    const auto alCandidatos = [&](DlgCandidatos &c) {
        Textos t;
        for (int i = 0; i < c.lista()->count(); ++i)
            t.push_back(c.lista()->item(i)->text().toStdString());
        listas.push_back(t);
    };
    GanchoDialogoDispositivos gancho(
        [&](DlgDispositivos &d) {
            EXPECT_FALSE(d.verCandidatos()->isEnabled());
            buscarYEsperar(d);
            fila(d, "PCI\\VEN_8086&DEV_1502&SUBSYS_00011043&REV_04");
            ASSERT_TRUE(d.verCandidatos()->isEnabled());
            QTest::mouseClick(d.verCandidatos(), Qt::LeftButton);
            const QModelIndex paquete = fila(d, "PCI\\VEN_10EC&DEV_8168&SUBSYS_E0001458", 4);
            // visualRect gives viewport coordinates, so the mouse events go to the viewport and
            // not to the view itself.
            const QPoint punto = d.vista()->visualRect(paquete).center();
            QTest::mouseClick(d.vista()->viewport(), Qt::LeftButton, {}, punto);
            QTest::mouseDClick(d.vista()->viewport(), Qt::LeftButton, {}, punto);
            EXPECT_TRUE(d.isVisible());
        },
        alCandidatos);
    frm.accionDispositivos()->trigger();
    // Accepting a row fills this box, as the USB test shows with "8086". Still empty, it tells
    // that the double-click on the package column opened the list and did not choose the device.
    EXPECT_EQ(frm.txtVen->Text(), "");
    ASSERT_EQ(listas.size(), 2u);

    // The same device given by hand: its four hardware IDs and seven compatible IDs, each group
    // from the most specific to the most general.
    const auto explicar = prueba::correrQuelvar({"--explicar", "--id",
        "PCI\\VEN_8086&DEV_1502&SUBSYS_00011043&REV_04", "--id",
        "PCI\\VEN_8086&DEV_1502&SUBSYS_00011043", "--id", "PCI\\VEN_8086&DEV_1502&CC_020000",
        "--id", "PCI\\VEN_8086&DEV_1502&CC_0200", "--compatible", "PCI\\VEN_8086&DEV_1502&REV_04",
        "--compatible", "PCI\\VEN_8086&DEV_1502", "--compatible", "PCI\\VEN_8086&CC_020000",
        "--compatible", "PCI\\VEN_8086&CC_0200", "--compatible", "PCI\\VEN_8086", "--compatible",
        "PCI\\CC_020000", "--compatible", "PCI\\CC_0200", r("col")});
    EXPECT_EQ(explicar.estado, 0);
    std::string unidos;
    for (const auto &bloque : listas[0])
        unidos += (unidos.empty() ? "" : "\n\n") + bloque;
    // The program puts a blank line between candidates and one newline at the end, while list
    // items carry neither. Two items A and B are therefore compared as "A\n\nB\n".
    EXPECT_EQ(unidos + "\n", explicar.salida);
    ASSERT_EQ(listas[0].size(), 2u);
    EXPECT_TRUE(listas[0][0].starts_with("0x??FF0001  Windows elegiría este\n")) << listas[0][0];

    // This device is "solo compatible" in the first test, and its rank is worse than the one
    // above: FF2002 against FF0001, where Windows prefers the lower number.
    ASSERT_EQ(listas[1].size(), 1u);
    EXPECT_TRUE(listas[1][0].starts_with("0x??FF2002  Windows elegiría este\n")) << listas[1][0];
    EXPECT_NE(listas[1][0].find(r("col/rtl/rtl.inf") + ":"), std::string::npos);
}

// A USB row cannot fill the three boxes: Aceptar is off on it, saying how USB devices are
// searched, and Enter or a double-click on it chooses nothing.
TEST_F(BuscarDispositivos, FilaUsbSinAceptar)
{
    GanchoDialogoDispositivos gancho([&](DlgDispositivos &d) {
        QPushButton *aceptar = d.botones()->button(QDialogButtonBox::Ok);
        const QModelIndex usb = fila(d, "USB\\VID_046D&PID_C52B&REV_1201");
        EXPECT_FALSE(aceptar->isEnabled());
        // The tooltip must quote the search button's caption, which the first test checks word for
        // word; a new caption has to change in both places.
        EXPECT_NE(aceptar->toolTip().indexOf(QStringLiteral("Buscar controladores en la ruta")), -1)
            << aceptar->toolTip().toStdString();
        EXPECT_EQ(usb.data(Qt::ToolTipRole).toString(), aceptar->toolTip());
        QTest::keyClick(d.vista(), Qt::Key_Return);
        const QPoint punto = d.vista()->visualRect(usb).center();
        QTest::mouseDClick(d.vista()->viewport(), Qt::LeftButton, {}, punto);
        EXPECT_TRUE(d.isVisible());

        // Moving to a PCI row must undo both effects of the USB row, the disabled button and its
        // tooltip.
        fila(d, "PCI\\VEN_8086&DEV_1502&SUBSYS_00011043&REV_04");
        EXPECT_TRUE(aceptar->isEnabled());
        EXPECT_EQ(aceptar->toolTip(), QString());
        QTest::mouseClick(aceptar, Qt::LeftButton);
    });
    frm.accionDispositivos()->trigger();
    EXPECT_EQ(gancho.veces(), 1);
    EXPECT_EQ(frm.txtVen->Text(), "8086");
    EXPECT_EQ(frm.txtDev->Text(), "1502");
}

// "Exportar..." writes, where the save dialog says, what --dispositivos --csv writes for
// the same computer and folder; cancelling the save dialog writes nothing.
TEST_F(BuscarDispositivos, ExportarComoCsv)
{
    const std::string destino = r("informe.csv");
    int preguntas = 0;
    plataforma::SolicitudGuardar pedida;
    GanchoDialogoDispositivos gancho([&](DlgDispositivos &d) {
        buscarYEsperar(d);
        {
            // The block ends this hook's life before the next one is made, so the second click
            // gets the other answer. An empty optional stands for a cancelled save dialog.
            plataforma::GanchoDialogoGuardar cancelar([&](const plataforma::SolicitudGuardar &) {
                ++preguntas;
                return std::optional<std::string>();
            });
            QTest::mouseClick(d.exportar(), Qt::LeftButton);
        }
        plataforma::GanchoDialogoGuardar guardar([&](const plataforma::SolicitudGuardar &s) {
            ++preguntas;
            pedida = s;
            return std::optional(destino);
        });
        // Has to stay between the two clicks: here only the cancelled export has run, and the next
        // one creates the file.
        EXPECT_FALSE(std::filesystem::exists(destino));
        QTest::mouseClick(d.exportar(), Qt::LeftButton);
    });
    frm.accionDispositivos()->trigger();
    EXPECT_EQ(preguntas, 2);
    EXPECT_EQ(pedida.nombre, "dispositivos.csv");
    EXPECT_NE(pedida.filtro.find("*.csv"), std::string::npos);

    // Points the command at the tree's own sys and proc folders, so it describes the computer the
    // window was given and not the one running the tests. Both are unset right after the run, to
    // keep them from later tests.
    setenv("QUELVAR_SYSFS", r("sys").c_str(), 1);
    setenv("QUELVAR_PROCFS", r("proc").c_str(), 1);
    const auto csv = prueba::correrQuelvar({"--dispositivos", "--csv", r("col")});
    unsetenv("QUELVAR_SYSFS");
    unsetenv("QUELVAR_PROCFS");
    EXPECT_EQ(csv.estado, 0);
    // Compares all the bytes, so row order, quoting and line ends must match too.
    EXPECT_EQ(plataforma::LectorBytes(destino).todo(), csv.salida);
}

// A file that cannot be written is said in a message box.
TEST_F(BuscarDispositivos, ExportarDondeNoSePuede)
{
    prueba::PresentadorGrabador presentador;
    GanchoDialogoDispositivos gancho([&](DlgDispositivos &d) {
        buscarYEsperar(d);
        plataforma::GanchoDialogoGuardar guardar([&](const plataforma::SolicitudGuardar &) {
            // The file's parent folder does not exist, so it cannot be created there.
            return std::optional(r("no/existe/x.csv"));
        });
        QTest::mouseClick(d.exportar(), Qt::LeftButton);
    });
    frm.accionDispositivos()->trigger();
    // Must be fatal: the checks below read the first message, which would be out of range in an
    // empty list.
    ASSERT_EQ(presentador.mensajes.size(), 1u);
    EXPECT_EQ(presentador.mensajes[0].titulo, "Exportar");
    EXPECT_TRUE(
        presentador.mensajes[0].texto.starts_with("No se pudo escribir " + r("no/existe/x.csv")))
        << presentador.mensajes[0].texto;
}

} // namespace
