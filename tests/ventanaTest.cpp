// SPDX-License-Identifier: MIT
#include "soporte/arbol.h"
#include "soporte/presentador.h"
#include "soporte/ventanaPrueba.h"

#include "arranque.h"
#include "frmBusqueda.h"

#include "plataforma/controles_qt.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plataforma::CajaResultadosQt;
using plataforma::EtiquetaQt;

// Twips to pixels at 96 dots per inch.
constexpr int px(int twips)
{
    // An inch is 1440 twips, so a pixel at 96 dots per inch is 15 of them: 5415 gives 361. The
    // division drops any remainder; the sizes used in these tests are all multiples of 15.
    return twips / 15;
}

// QFontInfo names the font that was matched, not the one asked for, so a system that answers Arial
// with Liberation Sans passes and one that falls back to another family does not.
bool esArialOSuGemela(const QFont &fuente)
{
    const QString familia = QFontInfo(fuente).family();
    return familia == QLatin1String("Arial") || familia == QLatin1String("Liberation Sans");
}

// Each test gets a fresh form. Tests that need focus, visibility or painted pixels call mostrar()
// first; the others read the properties of the form as built.
class Ventana : public ::testing::Test
{
protected:
    // The search state is global and outlives the form, so without this a test would start with
    // whatever an earlier one left. The members are already built when it runs.
    void SetUp() override { prueba::reiniciarEstado(); }

    // Shows the window as the program does and waits until it has the keyboard.
    void mostrar()
    {
        // A failed ASSERT leaves this helper, not the test that called it: the failure is recorded
        // and the test goes on.
        mostrarVentana(frm);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));
    }

    // Presses Tab `pasos` times and returns the focused widgets, the starting one included, so 9
    // steps give 10 entries. Each key goes to whichever widget has the focus at that moment, so
    // the window must be active before the call.
    std::vector<QWidget *> recorrerConTab(int pasos)
    {
        std::vector<QWidget *> visitados {QApplication::focusWidget()};
        for (int i = 0; i < pasos; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visitados.push_back(QApplication::focusWidget());
        }
        return visitados;
    }

    // Declared before the form so that it is built first and destroyed last: the recorder is there
    // for the form's whole life.
    prueba::PresentadorGrabador mensajes;
    FrmBusqueda frm {{}, prueba::entregaSiempre};
};

// Equal minimum and maximum sizes are what make the window fixed. The height of 305 px is just
// where the lowest control ends: Label3 at 4320 + 255 = 4575 twips.
TEST_F(Ventana, EsFijaConCierreYSinMinimizarNiMaximizar)
{
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Busqueda de drivers"));
    EXPECT_EQ(frm.size(), QSize(782, 305));
    EXPECT_EQ(frm.minimumSize(), QSize(782, 305));
    EXPECT_EQ(frm.maximumSize(), QSize(782, 305));
    const Qt::WindowFlags banderas = frm.windowFlags();
    EXPECT_TRUE(banderas & Qt::Window);
    EXPECT_TRUE(banderas & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(banderas & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(banderas & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(banderas & Qt::WindowMaximizeButtonHint);

    // Checked again once shown, because showing a window is when the window system may resize it
    // or change its state.
    mostrar();
    EXPECT_EQ(frm.size(), QSize(782, 305));
    EXPECT_FALSE(frm.isMinimized());
    EXPECT_FALSE(frm.isMaximized());
    // A resize request from outside does not change it.
    frm.resize(900, 400);
    EXPECT_EQ(frm.size(), QSize(782, 305));
}

// Position, parent, visibility and text of the controls, against a table in twips.
TEST_F(Ventana, CadaControlEnSuLugarYConSuTexto)
{
    struct Caso
    {
        const char *nombre;
        QWidget *control;
        // The expected parent. left and top count from its corner, not from the window's, so a
        // control moved to another frame needs new numbers as well.
        QWidget *dentro;
        int left, top, width, height;
        QString caption; // empty: a text box, which starts empty
    };
    const QString vacio;
    const Caso casos[] = {
        {"Frame1", frm.Frame1, &frm, 120, 120, 5655, 2655, "Parametros de busqueda"},
        {"Label4", frm.Label4, frm.Frame1, 240, 360, 975, 255, "Ruta:"},
        {"txtDir", frm.txtDir, frm.Frame1, 1320, 360, 3015, 330, vacio},
        {"cmdExaminar", frm.cmdExaminar, frm.Frame1, 4440, 360, 1095, 375, "Examinar..."},
        {"chkSubdirs", frm.chkSubdirs, frm.Frame1, 1320, 720, 2055, 255, "Incluir subdirectorios"},
        {"Label1", frm.Label1, frm.Frame1, 120, 1080, 1095, 255, "VEN ID:"},
        {"txtVen", frm.txtVen, frm.Frame1, 1320, 1080, 1455, 330, vacio},
        {"Label2", frm.Label2, frm.Frame1, 2760, 1080, 1095, 255, "DEV ID:"},
        {"txtDev", frm.txtDev, frm.Frame1, 3960, 1080, 1575, 330, vacio},
        {"Label7", frm.Label7, frm.Frame1, 120, 1560, 1095, 255, "Subsys ID"},
        {"txtsubsys", frm.txtsubsys, frm.Frame1, 1320, 1560, 1455, 330, vacio},
        {"Label8", frm.Label8, frm.Frame1, 2760, 1560, 1095, 255, "REV:"},
        {"txtrev", frm.txtrev, frm.Frame1, 3960, 1560, 1575, 330, vacio},
        {"cmdDetener", frm.cmdDetener, frm.Frame1, 1080, 2160, 2175, 375, "Detener"},
        {"cmdBuscar", frm.cmdBuscar, frm.Frame1, 3360, 2160, 2175, 375, "Comenzar busqueda"},
        {"Frame3", frm.Frame3, &frm, 120, 2880, 5655, 1335, "Estado"},
        {"lblEstado", frm.lblEstado, frm.Frame3, 120, 240, 5415, 975,
            "Esperando para iniciar busqueda"},
        {"Label3", frm.Label3, &frm, 120, 4320, 5655, 255,
            "Version 1.0 beta  -  Sept 2012  -  contacto@quelvar.example"},
        {"Frame2", frm.Frame2, &frm, 6000, 120, 5655, 4335, "Resultados"},
        {"Label5", frm.Label5, frm.Frame2, 120, 360, 2895, 255, "Coincidencias:"},
        {"txtResultados", frm.txtResultados, frm.Frame2, 120, 600, 5415, 1575, vacio},
        {"Label6", frm.Label6, frm.Frame2, 120, 2400, 2895, 255, "Archivos:"},
        {"txtArchivos", frm.txtArchivos, frm.Frame2, 120, 2640, 5415, 1575, vacio},
    };
    // isVisible() is true for a child when its ancestors are shown too, so the window has to be up
    // before the loop.
    mostrar();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(c.control->parentWidget(), c.dentro);
        // Both sides are relative to the parent. txtDir, for example, is 1320, 360, 3015, 330 in
        // twips and must be at 88, 24 with a size of 201 by 22 px.
        EXPECT_EQ(c.control->geometry(), QRect(px(c.left), px(c.top), px(c.width), px(c.height)));
        EXPECT_TRUE(c.control->isVisible());
        QString texto;
        // The widget classes have no common call for their text, so the control's type picks the
        // getter. The types tried do not derive from one another, so their order does not matter.
        // Any other type fails outright, since its empty text could pass for an empty box.
        if (auto *e = qobject_cast<QLabel *>(c.control))
            texto = e->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(c.control))
            texto = b->text();
        else if (auto *g = qobject_cast<QGroupBox *>(c.control))
            texto = g->title();
        else if (auto *l = qobject_cast<QLineEdit *>(c.control))
            texto = l->text();
        else if (auto *p = qobject_cast<QPlainTextEdit *>(c.control))
            texto = p->toPlainText();
        else
            ADD_FAILURE() << "control de tipo inesperado";
        EXPECT_EQ(texto, c.caption);
        // No caption holds an access key.
        EXPECT_FALSE(texto.contains(QLatin1Char('&')));
    }
    // The Label3 footer: the version line, then a contact address.
    EXPECT_TRUE(
        frm.Label3->text().startsWith(QStringLiteral("Version 1.0 beta  -  Sept 2012  -  ")));
}

// Captions start at the top of their labels, which shows when a label is taller than its text.
TEST_F(Ventana, AlineacionDeEtiquetasDesdeArriba)
{
    struct Caso
    {
        const char *nombre;
        EtiquetaQt *etiqueta;
        Qt::Alignment horizontal;
    };
    const Caso casos[] = {
        {"Label4", frm.Label4, Qt::AlignRight},
        {"Label1", frm.Label1, Qt::AlignRight},
        {"Label2", frm.Label2, Qt::AlignRight},
        {"Label7", frm.Label7, Qt::AlignRight},
        {"Label8", frm.Label8, Qt::AlignRight},
        {"lblEstado", frm.lblEstado, Qt::AlignHCenter},
        {"Label3", frm.Label3, Qt::AlignHCenter},
        {"Label5", frm.Label5, Qt::AlignLeft},
        {"Label6", frm.Label6, Qt::AlignLeft},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // alignment() packs both directions into one value, so each is masked out before it is
        // compared.
        EXPECT_EQ(c.etiqueta->alignment() & Qt::AlignHorizontal_Mask, c.horizontal);
        EXPECT_EQ(c.etiqueta->alignment() & Qt::AlignVertical_Mask, Qt::AlignTop);
        // Without its own background a label would show its parent's colour behind the text.
        EXPECT_TRUE(c.etiqueta->autoFillBackground());
    }
    for (auto *caja : {frm.txtDir, frm.txtVen, frm.txtDev, frm.txtsubsys, frm.txtrev}) {
        SCOPED_TRACE(caja->accessibleName().toStdString());
        EXPECT_EQ(caja->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    }
}

TEST_F(Ventana, FuentesArialConSusTamanos)
{
    // Stops here if the base font is another family, since the checks below would then fail for
    // that same reason.
    ASSERT_TRUE(esArialOSuGemela(frm.font())) << QFontInfo(frm.font()).family().toStdString();
    EXPECT_DOUBLE_EQ(frm.font().pointSizeF(), 9.0);
    EXPECT_EQ(QFontInfo(frm.font()).weight(), QFont::Normal);

    EXPECT_TRUE(esArialOSuGemela(frm.lblEstado->font()));
    // The fractional sizes are whole pixels at 96 dots per inch: 9.75 points are 13 px and 8.25
    // points are 11 px, as 9 points are 12.
    EXPECT_DOUBLE_EQ(frm.lblEstado->font().pointSizeF(), 9.75);
    EXPECT_EQ(QFontInfo(frm.lblEstado->font()).weight(), QFont::Bold);

    EXPECT_TRUE(esArialOSuGemela(frm.Label3->font()));
    EXPECT_DOUBLE_EQ(frm.Label3->font().pointSizeF(), 8.25);
    EXPECT_EQ(QFontInfo(frm.Label3->font()).weight(), QFont::Normal);

    // Every other control takes the window's font.
    const std::vector<QWidget *> resto {frm.Frame1, frm.Label4, frm.txtDir, frm.cmdExaminar,
        frm.chkSubdirs, frm.Label1, frm.txtVen, frm.Label2, frm.txtDev, frm.Label7, frm.txtsubsys,
        frm.Label8, frm.txtrev, frm.cmdDetener, frm.cmdBuscar, frm.Frame3, frm.Frame2, frm.Label5,
        frm.txtResultados, frm.Label6, frm.txtArchivos};
    // Comparing QFont values checks the font requested, size and weight included, so a control
    // given a font of its own is caught even if it would be drawn alike.
    for (QWidget *w : resto) {
        SCOPED_TRACE(w->accessibleName().toStdString() + " " + w->metaObject()->className());
        EXPECT_EQ(w->font(), frm.font());
    }
}

// The fixed sizes were laid out for Arial's widths, which Liberation Sans (what the package
// depends on, and what fontconfig gives for Arial) shares: each button's and the check
// box's caption fits the room the style leaves it, at the fixed geometry. A wider font
// cuts them short: with DejaVu Sans "Incluir subdirectorios" takes 126 px of 117.
TEST_F(Ventana, RotulosCabenConLiberationSans)
{
    mostrar();
    struct Caso
    {
        const char *nombre;
        QAbstractButton *boton;
        // Which rectangle the style is asked for: a check box loses room to its indicator, a push
        // button to its frame.
        QStyle::SubElement contenido;
    };
    const Caso casos[] = {
        {"chkSubdirs", frm.chkSubdirs, QStyle::SE_CheckBoxContents},
        {"cmdExaminar", frm.cmdExaminar, QStyle::SE_PushButtonContents},
        {"cmdDetener", frm.cmdDetener, QStyle::SE_PushButtonContents},
        {"cmdBuscar", frm.cmdBuscar, QStyle::SE_PushButtonContents},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The font actually drawn with, not only the one asked for.
        ASSERT_EQ(QFontInfo(c.boton->font()).family().toStdString(), "Liberation Sans");
        QStyleOptionButton opcion;
        // Copies the control's real rectangle, state and font metrics, so the style answers for
        // the size on screen. The caption is not part of what it copies and is set apart.
        opcion.initFrom(c.boton);
        opcion.text = c.boton->text();
        // The room left for the caption. The check box is 2055 twips, 137 px, wide; with 117 px
        // left for text, 20 go to the indicator and its gap.
        const QRect sitio = c.boton->style()->subElementRect(c.contenido, &opcion, c.boton);
        const int ancho = QFontMetrics(c.boton->font()).horizontalAdvance(c.boton->text());
        // An empty rectangle from the style is reported as such, apart from a caption that is too
        // wide.
        EXPECT_GT(sitio.width(), 0);
        EXPECT_LE(ancho, sitio.width()) << ancho << " px en " << sitio.width() << " px";
    }
}

// The status label at start, as pixels: teal all round, white bold text on the first line
// only (the caption is laid out from the top, not centred vertically), centred across.
TEST_F(Ventana, EstadoBlancoSobreVerdeAzuladoDesdeArriba)
{
    mostrar();
    // RGB32 keeps every pixel opaque, so whole values can be compared with qRgb().
    const QImage img = frm.lblEstado->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // 5415 by 975 twips. A screen scale other than 1 would give a larger image, and the pixel
    // positions below would no longer mean the same, so the test stops here.
    ASSERT_EQ(img.size(), QSize(361, 65));
    const QRgb verdeAzulado = qRgb(0, 128, 128);
    EXPECT_EQ(img.pixel(0, 0), verdeAzulado);
    EXPECT_EQ(img.pixel(img.width() - 1, img.height() - 1), verdeAzulado);
    EXPECT_EQ(img.pixel(img.width() / 2, img.height() - 5), verdeAzulado);

    // Rows from this one down belong to the second line, where no white may appear.
    const int alturaLinea = QFontMetrics(frm.lblEstado->font()).height();
    // The edges start outside the image, each on the far side, so the first white pixel sets both.
    // With white from column 100 to 259 the margins are 100 and 361 - 1 - 259 = 101, a difference
    // of 1.
    int blancos = 0, blancosAbajo = 0, izquierda = img.width(), derecha = -1;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (p == qRgb(255, 255, 255)) {
                ++blancos;
                if (y >= alturaLinea)
                    ++blancosAbajo;
                izquierda = std::min(izquierda, x);
                derecha = std::max(derecha, x);
            } else if (p != verdeAzulado) {
                // Anti-aliased edges blend the two colours: green and blue move together.
                EXPECT_LE(qRed(p), qGreen(p));
                // Between teal and white, red goes from 0 to 255 while green and blue go from 128
                // to 255. Halfway that is about 128, 192, 192: red stays at or below green, and
                // green does not fall under 128.
                EXPECT_GE(qGreen(p), 128);
                // Leaves room for rounding in the blend. Subpixel text rendering would tint the
                // edges and push green and blue further apart.
                EXPECT_LE(std::abs(qGreen(p) - qBlue(p)), 2);
            }
        }
    }
    // Guards the two checks after it, as an image with no text at all would also have no white
    // below the first line.
    EXPECT_GT(blancos, 50);
    EXPECT_EQ(blancosAbajo, 0);
    // Centred across: the margins left and right of the text differ by a pixel or two.
    EXPECT_LE(std::abs(izquierda - (img.width() - 1 - derecha)), 3);
}

// Long text changes neither the label's size nor the caption it gives back; what changes is how
// much of it is painted.
TEST_F(Ventana, EtiquetaPartePalabrasLargasYCortaLoQueNoCabe)
{
    mostrar();
    const int alturaLinea = QFontMetrics(frm.lblEstado->font()).height();
    // Returns the rows with at least one white pixel, from top to bottom, so back() is the lowest
    // row the text reaches. grab() paints the label anew, so the event loop need not run after
    // setCaption().
    auto filasConBlanco = [this]() {
        const QImage img = frm.lblEstado->grab().toImage().convertToFormat(QImage::Format_RGB32);
        std::vector<int> filas;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                if (img.pixel(x, y) == qRgb(255, 255, 255)) {
                    filas.push_back(y);
                    break;
                }
            }
        }
        return filas;
    };
    // A path with no blanks in it, far wider than the label, runs onto the next lines.
    frm.lblEstado->setCaption("Buscando en /" + std::string(120, 'x'));
    const auto filas = filasConBlanco();
    ASSERT_FALSE(filas.empty());
    // A row at twice the line height or lower lies on the third line, so the text has wrapped at
    // least twice.
    EXPECT_GE(filas.back(), 2 * alturaLinea);
    // Far more lines than fit: the rectangle stays as it was and the text is cut.
    std::string muchas;
    // Forty lines in a label 65 px high would have less than 2 px each, so they cannot fit in any
    // readable font.
    for (int i = 0; i < 40; ++i)
        muchas += "linea " + std::to_string(i) + "\r\n";
    frm.lblEstado->setCaption(muchas);
    EXPECT_EQ(frm.lblEstado->geometry(), QRect(px(120), px(240), px(5415), px(975)));
    EXPECT_FALSE(filasConBlanco().empty());
    // Caption() gives back the whole text with its CR LF pairs, although most of it is not
    // painted.
    EXPECT_EQ(frm.lblEstado->Caption(), muchas);
}

// What the user finds before touching anything: a search can be started but not stopped, and
// subfolders are included.
TEST_F(Ventana, EstadoInicial)
{
    mostrar();
    for (auto *caja : {frm.txtDir, frm.txtVen, frm.txtDev, frm.txtsubsys, frm.txtrev})
        EXPECT_TRUE(caja->text().isEmpty());
    EXPECT_TRUE(frm.txtResultados->toPlainText().isEmpty());
    EXPECT_TRUE(frm.txtArchivos->toPlainText().isEmpty());
    EXPECT_EQ(frm.chkSubdirs->Value(), 1);
    EXPECT_TRUE(frm.cmdBuscar->isEnabled());
    EXPECT_TRUE(frm.cmdExaminar->isEnabled());
    EXPECT_FALSE(frm.cmdDetener->isEnabled());
    EXPECT_FALSE(frm.txtrev->isEnabled());
    EXPECT_FALSE(frm.Label8->isEnabled());
    EXPECT_EQ(frm.lblEstado->Caption(), "Esperando para iniciar busqueda");
    // Colours are held as blue, green, red from the high byte down: 0x808000 is blue 128, green
    // 128, red 0, the teal that the pixel test reads as qRgb(0, 128, 128).
    EXPECT_EQ(frm.lblEstado->BackColor(), 0x808000u);
    EXPECT_EQ(frm.lblEstado->ForeColor(), 0xFFFFFFu);
    EXPECT_FALSE(frm.controlBoton->isActive());
    EXPECT_EQ(frm.controlBoton->interval(), 500);
    EXPECT_EQ(QApplication::focusWidget(), frm.txtDir);
    // A default or auto-default button would be pressed by Enter from another control, which
    // EnterYEscapeNoHacenNada rules out.
    for (auto *boton : {frm.cmdBuscar, frm.cmdDetener, frm.cmdExaminar}) {
        EXPECT_FALSE(boton->isDefault());
        EXPECT_FALSE(boton->autoDefault());
    }
    // The greyed REV row takes no input.
    frm.txtrev->setFocus();
    // The keys are sent straight to the box, whether or not setFocus() took effect, so it is the
    // disabled state that must turn them away.
    QTest::keyClicks(frm.txtrev, "12");
    EXPECT_TRUE(frm.txtrev->text().isEmpty());
}

TEST_F(Ventana, TabRecorreLosControlesEnOrden)
{
    mostrar();
    // Nine stops and the return to the first. cmdDetener and txtrev are disabled and Tab passes
    // over them.
    const std::vector<QWidget *> esperado {frm.txtDir, frm.chkSubdirs, frm.txtVen, frm.txtDev,
        frm.txtsubsys, frm.cmdBuscar, frm.txtResultados, frm.txtArchivos, frm.cmdExaminar,
        frm.txtDir};
    EXPECT_EQ(recorrerConTab(9), esperado);

    // While enabled, Detener comes after Comenzar busqueda.
    frm.cmdDetener->setEnabled(true);
    // One stop more, hence ten steps. The walk starts at txtDir because the previous one ended
    // there.
    const std::vector<QWidget *> conDetener {frm.txtDir, frm.chkSubdirs, frm.txtVen, frm.txtDev,
        frm.txtsubsys, frm.cmdBuscar, frm.cmdDetener, frm.txtResultados, frm.txtArchivos,
        frm.cmdExaminar, frm.txtDir};
    EXPECT_EQ(recorrerConTab(10), conDetener);

    // Shift+Tab walks back the same way.
    frm.cmdDetener->setEnabled(false);
    // The focus is on txtDir again, so one step back wraps round to the last stop.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), frm.cmdExaminar);
    // Shift+Tab can arrive as Tab with the modifier or as the Backtab key; both must walk
    // backwards.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), frm.txtArchivos);
}

// Enter and Escape in every control that takes the focus start nothing and change nothing,
// even with a search ready to find a match.
TEST_F(Ventana, EnterYEscapeNoHacenNada)
{
    prueba::Arbol arbol;
    // This file holds the IDs typed below, so a search started by mistake would fill the result
    // boxes and change the status text.
    arbol.archivo("a.inf", "PCI\\VEN_8086&DEV_1234\r\n");
    frm.txtDir->setText(arbol.ruta());
    frm.txtVen->setText("8086");
    frm.txtDev->setText("1234");
    mostrar();
    // The boxes and the check box that are enabled at start. The push buttons are not in this
    // list.
    const std::vector<QWidget *> controles {frm.txtDir, frm.chkSubdirs, frm.txtVen, frm.txtDev,
        frm.txtsubsys, frm.txtResultados, frm.txtArchivos};
    for (QWidget *w : controles) {
        SCOPED_TRACE(w->accessibleName().toStdString());
        w->setFocus();
        // Return is the main key and Enter the one on the keypad; Qt gives them different codes.
        for (Qt::Key tecla : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(w, tecla);
        // The focus must stay too: a key that moved on to the next control would count as doing
        // something.
        EXPECT_EQ(QApplication::focusWidget(), w);
    }
    EXPECT_TRUE(mensajes.mensajes.empty());
    EXPECT_EQ(frm.lblEstado->Caption(), "Esperando para iniciar busqueda");
    EXPECT_TRUE(frm.txtResultados->Text().empty());
    EXPECT_TRUE(frm.txtArchivos->Text().empty());
    EXPECT_EQ(frm.chkSubdirs->Value(), 1);
    EXPECT_EQ(frm.txtDir->Text(), arbol.ruta());
    EXPECT_FALSE(frm.cmdDetener->isEnabled());
    EXPECT_TRUE(frm.isVisible());
}

TEST_F(Ventana, CajasBloqueadasSeleccionanYCopianPeroNoCambian)
{
    mostrar();
    const std::string texto = "a.inf: PCI\\VEN_8086&DEV_1234\r\nb.inf: PCI\\VEN_8086&DEV_5678\r\n";
    for (CajaResultadosQt *caja : {frm.txtResultados, frm.txtArchivos}) {
        SCOPED_TRACE(caja->accessibleName().toStdString());
        caja->setText(texto);
        caja->setFocus();
        // textCursor() returns a copy, so moving it has no effect until setTextCursor() hands it
        // back. The caret goes to the start to give the arrow keys below a known origin.
        QTextCursor inicio = caja->textCursor();
        inicio.setPosition(0);
        caja->setTextCursor(inicio);

        QTest::keyClicks(caja, "xyz");
        for (Qt::Key tecla : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return})
            QTest::keyClick(caja, tecla);
        // On the second box the clipboard still holds the line copied from the first, so a paste
        // that got through would change the text.
        QTest::keyClick(caja, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(caja, Qt::Key_X, Qt::ControlModifier);
        // Text() keeps the CR LF it was given, while the widget's own text has a single line feed
        // per line; both must be untouched.
        EXPECT_EQ(caja->Text(), texto);
        EXPECT_EQ(caja->toPlainText(),
            QStringLiteral("a.inf: PCI\\VEN_8086&DEV_1234\nb.inf: PCI\\VEN_8086&DEV_5678\n"));

        // The caret is there and moves with the keys.
        EXPECT_TRUE(caja->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        // The keys that were turned away must not have moved the caret either.
        EXPECT_EQ(caja->textCursor().position(), 0);
        QTest::keyClick(caja, Qt::Key_Right);
        EXPECT_EQ(caja->textCursor().position(), 1);
        QTest::keyClick(caja, Qt::Key_Down);
        EXPECT_EQ(caja->textCursor().blockNumber(), 1);
        // Home and then Shift+End select the second line without its line break, which is why the
        // text compared has none.
        QTest::keyClick(caja, Qt::Key_Home);
        QTest::keyClick(caja, Qt::Key_End, Qt::ShiftModifier);
        EXPECT_EQ(
            caja->textCursor().selectedText(), QStringLiteral("b.inf: PCI\\VEN_8086&DEV_5678"));

        // Emptied first so that the text read back can come from this copy alone, and not from the
        // box before.
        QApplication::clipboard()->clear();
        QTest::keyClick(caja, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(
            QApplication::clipboard()->text(), QStringLiteral("b.inf: PCI\\VEN_8086&DEV_5678"));
        QTest::keyClick(caja, Qt::Key_A, Qt::ControlModifier);
        // Sizes are compared and not texts: selectedText() marks each line break with U+2029 where
        // toPlainText() has a line feed, one character in both.
        EXPECT_EQ(caja->textCursor().selectedText().size(), caja->toPlainText().size());
    }
}

TEST_F(Ventana, TextoLargoSinBarrasDeDesplazamiento)
{
    mostrar();
    std::string largo;
    // 200 lines of over 150 characters overflow the box both ways, so scroll bars would show if
    // they were allowed.
    for (int i = 0; i < 200; ++i)
        largo += "archivo" + std::to_string(i) + ".inf: " + std::string(150, 'A') + "\r\n";
    for (CajaResultadosQt *caja : {frm.txtResultados, frm.txtArchivos}) {
        SCOPED_TRACE(caja->accessibleName().toStdString());
        caja->setText(largo);
        // Lets pending layout and paint events run, since a scroll bar could appear as late as
        // that.
        QApplication::processEvents();
        EXPECT_FALSE(caja->verticalScrollBar()->isVisible());
        EXPECT_FALSE(caja->horizontalScrollBar()->isVisible());
        // The policy is checked besides visibility: with bars shown as needed, a shorter text
        // would hide them and prove nothing.
        EXPECT_EQ(caja->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(caja->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Long lines wrap within the box: nothing lies right of its width.
        EXPECT_EQ(caja->horizontalScrollBar()->maximum(), 0);
        // The end is reached with the caret, and the view follows it.
        caja->setFocus();
        QTest::keyClick(caja, Qt::Key_End, Qt::ControlModifier);
        // With no bars to drag, a value above 0 shows that the view scrolled down after the caret.
        EXPECT_GT(caja->verticalScrollBar()->value(), 0);
        EXPECT_EQ(caja->geometry().size(), QSize(px(5415), px(1575)));
    }
}

TEST_F(Ventana, CajasDeTextoSinLimiteDeLargo)
{
    mostrar();
    // Longer than QLineEdit's default limit of 32767 characters, so a box left at that default
    // would cut the text.
    const std::string largo(40000, 'x');
    for (auto *caja : {frm.txtDir, frm.txtVen, frm.txtDev, frm.txtsubsys}) {
        SCOPED_TRACE(caja->accessibleName().toStdString());
        caja->setText(largo);
        EXPECT_EQ(caja->Text().size(), largo.size());
        caja->setFocus();
        // false means without selecting: the letters typed next are added at the end and replace
        // nothing.
        caja->end(false);
        QTest::keyClicks(caja, "yz");
        EXPECT_EQ(caja->Text(), largo + "yz");
    }
}

// Some boxes and labels overlap by a pixel. txtVen ends at 1320 + 1455 = 2775 twips, pixel 185,
// and Label2 starts at pixel 184. The box has to be on top there, or the label's background would
// cover its edge.
TEST_F(Ventana, CajaSobreLaEtiquetaQueLaTapa)
{
    mostrar();
    struct Caso
    {
        const char *nombre;
        QWidget *caja;
        QWidget *etiqueta;
    };
    const Caso casos[] = {
        {"txtVen y Label2", frm.txtVen, frm.Label2},
        {"txtsubsys y Label8", frm.txtsubsys, frm.Label8},
        {"txtResultados y Label5", frm.txtResultados, frm.Label5},
        {"txtArchivos y Label6", frm.txtArchivos, frm.Label6},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The two are children of the same frame, so their rectangles share an origin and can be
        // intersected directly.
        const QRect comun = c.caja->geometry().intersected(c.etiqueta->geometry());
        // If the layout no longer overlaps there is no common point to ask about, so the test
        // stops.
        ASSERT_FALSE(comun.isEmpty());
        // childAt() gives the topmost visible child at a point, which tells the stacking order
        // without reading pixels.
        QWidget *arriba = c.caja->parentWidget()->childAt(comun.center());
        ASSERT_NE(arriba, nullptr);
        // A multi-line box is covered by its own viewport widget, so the answer may be a
        // descendant of the box.
        EXPECT_TRUE(arriba == c.caja || c.caja->isAncestorOf(arriba));
    }
}

// Text boxes have no caption of their own, so they must carry the words of the label beside them;
// buttons and the check box go by their captions.
TEST_F(Ventana, NombresAccesibles)
{
    struct Caso
    {
        QWidget *control;
        const char *nombre;
    };
    const Caso casos[] = {
        {frm.txtDir, "Ruta:"},
        {frm.txtVen, "VEN ID:"},
        {frm.txtDev, "DEV ID:"},
        {frm.txtsubsys, "Subsys ID"},
        {frm.txtrev, "REV:"},
        {frm.txtResultados, "Coincidencias:"},
        {frm.txtArchivos, "Archivos:"},
        {frm.cmdExaminar, "Examinar..."},
        {frm.cmdDetener, "Detener"},
        {frm.cmdBuscar, "Comenzar busqueda"},
        {frm.chkSubdirs, "Incluir subdirectorios"},
    };
    mostrar();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(c.control->accessibleName(), QString::fromUtf8(c.nombre));
        // Asks through the interface that assistive tools use, besides the property, as that is
        // the name they get to read.
        QAccessibleInterface *interfaz = QAccessible::queryAccessibleInterface(c.control);
        ASSERT_NE(interfaz, nullptr);
        EXPECT_EQ(interfaz->text(QAccessible::Name), QString::fromUtf8(c.nombre));
    }
}

TEST_F(Ventana, ArrancaCentradaConElFocoEnLaRuta)
{
    mostrar();
    // The area left free by panels and docks, which can be smaller than the screen and off its
    // centre.
    const QRect pantalla = frm.screen()->availableGeometry();
    // A pixel of slack, because the centre of an even width or height falls between two pixels and
    // is rounded.
    EXPECT_LE(std::abs(frm.geometry().center().x() - pantalla.center().x()), 1);
    EXPECT_LE(std::abs(frm.geometry().center().y() - pantalla.center().y()), 1);
    EXPECT_EQ(QApplication::focusWidget(), frm.txtDir);
    EXPECT_TRUE(frm.isVisible());
}

TEST_F(Ventana, CerrarLaVentanaTerminaElPrograma)
{
    mostrar();
    // The window is the program's last one, and closing it is what ends the event loop.
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
    EXPECT_TRUE(frm.testAttribute(Qt::WA_QuitOnClose));
    // close() answers true when the form accepts the event; a form that refused would stay open
    // and keep the program running.
    EXPECT_TRUE(frm.close());
    EXPECT_FALSE(frm.isVisible());
}

// Start-up: the program's name, version, icon and Qt's Spanish texts.
TEST(Arranque, IdiomaNombreVersionEIcono)
{
    // Must come first, as everything below reads what it sets. It acts on the application shared
    // by the whole test process, so the settings stay after this test.
    ASSERT_TRUE(prepararAplicacion(*qApp));
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("quelvar"));
    EXPECT_EQ(QApplication::applicationVersion(), QStringLiteral(QUELVAR_VERSION));
    // The desktop entry and AppStream data go by the application ID.
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral(QUELVAR_ID_APLICACION));
    // A QLocale built with no arguments is the process's default, so this holds whatever language
    // the system uses.
    EXPECT_EQ(QLocale().language(), QLocale::Spanish);
    EXPECT_EQ(QLocale().territory(), QLocale::Spain);

    // The platform's own texts come out in Spanish: the message box's button.
    QMessageBox caja;
    // A standard button takes its text when it is added, so the translations must already be
    // installed.
    QPushButton *aceptar = caja.addButton(QMessageBox::Ok);
    // The text may carry an access key mark, which depends on the style and the platform, so it is
    // removed before comparing.
    EXPECT_EQ(aceptar->text().remove(QLatin1Char('&')), QStringLiteral("Aceptar"));

    const QIcon icono = QApplication::windowIcon();
    ASSERT_FALSE(icono.isNull());
    for (int lado : {16, 32, 48}) {
        SCOPED_TRACE(lado);
        // availableSizes() lists what the icon really holds; a pixmap scaled down from a larger
        // image would pass the next check without it.
        EXPECT_TRUE(icono.availableSizes().contains(QSize(lado, lado)));
        EXPECT_EQ(icono.pixmap(lado, lado).size(), QSize(lado, lado));
    }
    FrmBusqueda frm {{}, prueba::entregaSiempre};
    // Equal cache keys mean the form shares the application's icon and does not load another that
    // looks the same. The form is built after the icon is set.
    EXPECT_EQ(frm.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
}

} // namespace
