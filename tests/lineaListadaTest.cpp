// SPDX-License-Identifier: MIT
// The matching line as the real window lists it: ANSI lines as Windows shows them, UTF-8
// lines and files with a mark as they are; the command line prints it as the window shows
// it.

#include "soporte/programa.h"
#include "soporte/ventanaReal.h"

#include "util/estado.h"

#include "plataforma/controles_qt.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace {

using LineaListada = prueba::VentanaReal;

TEST_F(LineaListada, AnsiComoWindowsYUtf8ComoEs)
{
    const std::string id = "PCI\\VEN_8086&DEV_1234";
    struct Caso
    {
        const char *carpeta;
        std::string contenido;
        std::string listada;
        std::string marca = {}; // the file's first bytes
    };
    const Caso casos[] = {
        {"1letras", "x = \"Controlador \xD1 \xAE caf\xE9\", " + id + "\r\n",
            "x = \"Controlador \xC3\x91 \xC2\xAE caf\xC3\xA9\", " + id},
        {"2euro", "\x80 " + id + "\r\n", "\xE2\x82\xAC " + id},
        {"3comillas",
            "\x93"
            "Red\x94 \x91x\x92 "
                + id + "\r\n",
            "\xE2\x80\x9CRed\xE2\x80\x9D \xE2\x80\x98x\xE2\x80\x99 " + id},
        {"4sinAsignar", "\x81\x9D " + id + "\r\n", "\xC2\x81\xC2\x9D " + id},
        {"5utf8", "Controlador \xC3\x91 caf\xC3\xA9 " + id + "\r\n",
            "Controlador \xC3\x91 caf\xC3\xA9 " + id},
        {"6marcaUtf8", "caf\xC3\xA9 " + id + "\r\n", "caf\xC3\xA9 " + id, "\xEF\xBB\xBF"},
    };
    std::string esperado;
    for (const auto &caso : casos) {
        arbol.archivo(
            std::string(caso.carpeta) + "/x.inf", caso.marca + "[Version]\r\n" + caso.contenido);
        const std::string entrada = "x.inf: " + caso.listada;
        esperado += esperado.empty() ? entrada : "\r\n" + entrada + "\r\n";
    }

    buscar(arbol.ruta(), "8086", "1234");

    EXPECT_TRUE(mensajes.mensajes.empty());
    EXPECT_EQ(frm.txtResultados->Text(), esperado);
    EXPECT_TRUE(frm.txtResultados->toPlainText().startsWith(
        QStringLiteral("x.inf: x = \"Controlador \u00D1 \u00AE caf\u00E9\", ")));
    EXPECT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(6));
}

// A line that starts with U+FEFF, after the file's own mark, in a UTF-8 and a UTF-16 file:
// the window shows the character, and the command line prints it too. The first file's
// name starts with U+FEFF as well, so the box's text starts with it: shown there too.
TEST_F(LineaListada, MarcaAlPrincipioDeLaLineaComoLaMuestraLaVentana)
{
    const std::string id = "PCI\\VEN_8086&DEV_1234";
    const std::string marca = "\xEF\xBB\xBF";
    const std::string nombres[] = {marca + "x.inf", "x.inf"};
    const std::string rutas[] = {arbol.ruta("1utf8/" + nombres[0]), arbol.ruta("2utf16/x.inf")};
    arbol.archivo("1utf8/" + nombres[0], marca + "[Version]\r\n" + marca + "x = " + id + "\r\n");
    std::string utf16 = "\xFF\xFE\xFF\xFE";
    for (const char c : id + " y\r\n") {
        utf16 += c;
        utf16 += '\0';
    }
    arbol.archivo("2utf16/x.inf", utf16);

    buscar(arbol.ruta(), "8086", "1234");
    ASSERT_TRUE(mensajes.mensajes.empty());
    ASSERT_EQ(frm.lblEstado->Caption(), prueba::rotuloFinal(2));
    // The entries as the box shows them, in order: each file's name, ": ", its line.
    const QStringList entradas
        = frm.txtResultados->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(entradas.size(), 2);
    const std::string mostradas[] = {
        entradas[0].toStdString(),
        entradas[1].toStdString(),
    };
    EXPECT_EQ(mostradas[0], nombres[0] + ": " + marca + "x = " + id);
    EXPECT_EQ(mostradas[1], nombres[1] + ": " + marca + id + " y");

    const auto res = prueba::correrQuelvar({arbol.ruta(), "8086", "1234"});
    EXPECT_EQ(res.estado, 0);
    std::string esperada;
    for (int i = 0; i < 2; ++i)
        esperada += rutas[i] + ":" + mostradas[i].substr(nombres[i].size() + 2) + "\n";
    EXPECT_EQ(res.salida, esperada);
}

} // namespace
