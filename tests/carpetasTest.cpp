// SPDX-License-Identifier: MIT
#include "soporte/arbol.h"

#include "util/carpetas.h"
#include "util/estado.h"

#include "plataforma/dialogoCarpetas_qt.h"

#include <QLabel>
#include <QTreeView>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The rule depends on length in characters. Zero or one stays as it is, two gain a final "/"
// unless they end in one, three never change, and four or more lose one final "/". So "ab" gives
// "ab/", "ab/" stays, "abc/" gives "abc", and "/tmp//" loses only its last separator.
TEST(NormalizarRuta, AgregaOQuitaUnSoloSeparadorSegunElLargo)
{
    struct Caso
    {
        const char *nombre;
        std::string ruta;
        std::string esperada;
    };
    // The accented rows tell characters from bytes: "/ñ/" is four bytes but three characters, so
    // its separator stays. A backslash is an ordinary character, so "a\" has two and gains "/".
    const std::vector<Caso> casos = {
        {"Vacia", "", ""},
        {"UnCaracter", "a", "a"},
        {"SoloSeparador", "/", "/"},
        {"DosCaracteresGananSeparador", "ab", "ab/"},
        {"LetraYDosPuntosGananSeparador", "C:", "C:/"},
        {"DosSeparadoresSinCambio", "//", "//"},
        {"DosConSeparadorFinalSinCambio", "a/", "a/"},
        {"TresConSeparadorFinalSinCambio", "ab/", "ab/"},
        {"TresSinSeparadorSinCambio", "abc", "abc"},
        {"CuatroPierdenElSeparador", "abc/", "abc"},
        {"RutaLargaPierdeElSeparador", "/tmp/drivers/", "/tmp/drivers"},
        {"DosSeparadoresFinalesPierdenUno", "/tmp//", "/tmp/"},
        {"RutaSinSeparadorFinalSinCambio", "/tmp/drivers", "/tmp/drivers"},
        {"BarraInversaEsUnCaracterMas", "a\\", "a\\/"},
        {"BarraInversaFinalNoSeQuita", "/tmp\\", "/tmp\\"},
        {"LargoEnCaracteresNoEnBytes", "\xC3\xB1x", "\xC3\xB1x/"},
        {"TresCaracteresDeCuatroBytesSinCambio", "/\xC3\xB1/", "/\xC3\xB1/"},
        {"UnCaracterDeDosBytesSinCambio", "\xC3\xB1", "\xC3\xB1"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_EQ(util::normalizarRuta(caso.ruta), caso.esperada);
    }
}

// Links are followed: one to a folder exists, one whose target is absent does not. A final
// separator on a folder makes no difference, and a path below a regular file counts as absent.
TEST(ExisteRuta, CualquierObjetoExistenteCuenta)
{
    prueba::Arbol arbol;
    const auto archivo = arbol.archivo("a/x.inf", "x");
    arbol.enlace("roto", arbol.ruta("no-esta"));
    arbol.enlace("aCarpeta", arbol.ruta("a"));
    struct Caso
    {
        const char *nombre;
        std::string ruta;
        std::int16_t esperado;
    };
    const std::vector<Caso> casos = {
        {"Vacia", "", util::falso},
        {"Carpeta", arbol.ruta("a"), util::verdadero},
        {"CarpetaConSeparadorFinal", arbol.ruta("a") + "/", util::verdadero},
        {"Archivo", archivo, util::verdadero},
        {"Raiz", "/", util::verdadero},
        {"EnlaceACarpeta", arbol.ruta("aCarpeta"), util::verdadero},
        {"EnlaceRoto", arbol.ruta("roto"), util::falso},
        {"Falta", arbol.ruta("no-esta"), util::falso},
        {"BajoUnArchivo", archivo + "/y", util::falso},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_EQ(util::existeRuta(caso.ruta), caso.esperado);
    }
}

// Success gives either the directory or the normal attribute. A missing path and a null pointer
// both give INVALID_FILE_ATTRIBUTES.
TEST(GetFileAttributesA, DistingueCarpetasArchivosYFallos)
{
    prueba::Arbol arbol;
    const auto archivo = arbol.archivo("x.inf", "x");
    EXPECT_EQ(
        plataforma::GetFileAttributesA(arbol.ruta().c_str()), plataforma::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(plataforma::GetFileAttributesA(archivo.c_str()), plataforma::FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(plataforma::GetFileAttributesA(arbol.ruta("no").c_str()),
        plataforma::INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(plataforma::GetFileAttributesA(nullptr), plataforma::INVALID_FILE_ATTRIBUTES);
}

// The callback selects the start path only for the message that says the dialog exists,
// and answers 0 to everything.
TEST(CallbackCarpeta, SoloElMensajeDeInicioSelecciona)
{
    prueba::Arbol arbol;
    const std::string ruta = arbol.carpeta("drivers/intel");
    // The callback receives the address of a std::string, not of its characters, so ruta must
    // outlive every call below.
    const auto lpData = reinterpret_cast<plataforma::LPARAM>(&ruta);

    plataforma::DialogoCarpetas dialogo(nullptr, plataforma::BROWSEINFO {});
    // These messages go first, while nothing is selected. After BFFM_INITIALIZED the selection
    // would no longer be empty, and the check could not tell which message had set it.
    for (const std::uint32_t mensaje : {0u, 2u, 3u, 4u, 1126u, 0x400u}) {
        SCOPED_TRACE(mensaje);
        EXPECT_EQ(util::callbackCarpeta(dialogo.handle(), mensaje, 0, lpData), 0);
        EXPECT_EQ(dialogo.seleccionada(), "");
    }
    EXPECT_EQ(util::callbackCarpeta(dialogo.handle(), plataforma::BFFM_INITIALIZED, 0, lpData), 0);
    EXPECT_EQ(dialogo.seleccionada(), ruta);
}

// The handle may be another widget or null even with the right message; the callback must still
// answer 0.
TEST(CallbackCarpeta, UnaVentanaQueNoEsElDialogoNoSeToca)
{
    const std::string ruta = "/";
    QWidget otra;
    EXPECT_EQ(util::callbackCarpeta(&otra, plataforma::BFFM_INITIALIZED, 0,
                  reinterpret_cast<plataforma::LPARAM>(&ruta)),
        0);
    EXPECT_EQ(util::callbackCarpeta(nullptr, plataforma::BFFM_INITIALIZED, 0,
                  reinterpret_cast<plataforma::LPARAM>(&ruta)),
        0);
}

// What seleccionarCarpeta hands the dialog, and what it gives back, seen from inside the
// real dialog.
class SeleccionarCarpeta : public ::testing::Test
{
protected:
    // What the hook saw while the dialog was open. The title and the start path are copied into
    // strings because solicitud holds only pointers to them, which need not stay valid once the
    // call returns.
    struct Visto
    {
        plataforma::BROWSEINFO solicitud;
        std::string titulo;
        std::string lParam;
        std::string seleccionInicial;
        std::string instruccion;
    };

    // Opens the dialog through seleccionarCarpeta; `accion` then acts on it.
    std::string abrir(const std::string &rutaInicial,
        const std::function<void(plataforma::DialogoCarpetas &)> &accion = {})
    {
        // The hook runs inside seleccionarCarpeta, so visto is complete only after abrir returns.
        plataforma::GanchoDialogoCarpetas gancho([&](plataforma::DialogoCarpetas &d) {
            visto.solicitud = d.solicitud();
            visto.titulo = d.solicitud().lpszTitle ? d.solicitud().lpszTitle : "";
            visto.lParam = *reinterpret_cast<const std::string *>(d.solicitud().lParam);
            // Read before accion runs, since accion may select another folder.
            visto.seleccionInicial = d.seleccionada();
            visto.instruccion = d.instruccion()->text().toStdString();
            // With no action the dialog is not accepted and the result is an empty string, even
            // when a start path was preselected.
            if (accion)
                accion(d);
        });
        auto resultado = util::seleccionarCarpeta("Seleccionar carpeta", rutaInicial);
        // Shows that the hook really ran; otherwise visto would keep its defaults and the checks
        // for empty values would pass for nothing.
        EXPECT_EQ(gancho.veces(), 1);
        return resultado;
    }

    prueba::Arbol arbol;
    Visto visto;
};

TEST_F(SeleccionarCarpeta, SinCallbackCuandoLaRutaInicialNoExiste)
{
    // The path is normalized even though it does not exist: lParam carries it without the final
    // "/", while lpfn stays null.
    const auto resultado = abrir(arbol.ruta("no-esta/"));

    EXPECT_EQ(resultado, "");
    EXPECT_EQ(visto.solicitud.lpfn, nullptr);
    EXPECT_EQ(visto.lParam, arbol.ruta("no-esta"));
    EXPECT_EQ(visto.seleccionInicial, "");
    EXPECT_EQ(visto.solicitud.ulFlags, plataforma::BIF_RETURNONLYFSDIRS);
    EXPECT_EQ(visto.solicitud.pidlRoot, nullptr);
    EXPECT_NE(visto.solicitud.pszDisplayName, nullptr);
    EXPECT_EQ(visto.titulo, "Seleccionar carpeta");
    EXPECT_EQ(visto.instruccion, "Seleccionar carpeta");
    EXPECT_EQ(plataforma::listasElementosVivas(), 0);
}

TEST_F(SeleccionarCarpeta, LaRutaInicialNormalizadaQuedaSeleccionada)
{
    arbol.carpeta("drivers/intel");

    const auto resultado = abrir(arbol.ruta("drivers/"));

    EXPECT_EQ(resultado, "");
    EXPECT_EQ(visto.solicitud.lpfn, &util::callbackCarpeta);
    EXPECT_EQ(visto.lParam, arbol.ruta("drivers"));
    EXPECT_EQ(visto.seleccionInicial, arbol.ruta("drivers"));
}

// Existence alone decides whether the callback is installed, and a file exists. The dialog then
// leaves the selection empty.
TEST_F(SeleccionarCarpeta, UnArchivoExistenteInstalaElCallbackPeroNoSeSelecciona)
{
    const auto archivo = arbol.archivo("x.inf", "x");

    abrir(archivo);

    EXPECT_EQ(visto.solicitud.lpfn, &util::callbackCarpeta);
    EXPECT_EQ(visto.seleccionInicial, "");
}

TEST_F(SeleccionarCarpeta, DevuelveLaRutaConfirmadaYLiberaLaLista)
{
    // The literal is split because a hex escape takes every hex digit that follows: joined, the
    // "a" of "and" would become part of \xB1.
    const auto elegida = arbol.carpeta("con espacio/\xC3\xB1"
                                       "and\xC3\xBA");

    const auto resultado = abrir("/", [&](plataforma::DialogoCarpetas &d) {
        d.seleccionar(elegida);
        d.accept();
    });

    EXPECT_EQ(visto.seleccionInicial, "/");
    EXPECT_EQ(resultado, elegida);
    // The item list returned by an accepted dialog must be released, or this count stays above
    // zero.
    EXPECT_EQ(plataforma::listasElementosVivas(), 0);
}

// A path that does not fit the 260-byte buffer gives nothing, as the path call fails.
TEST_F(SeleccionarCarpeta, UnaRutaQueNoCabeEnElBufferNoDevuelveNada)
{
    std::string relativa;
    // Adds 40-character folder names until the full path is at least 10 bytes over MAX_PATH, so no
    // single name is long, only the whole.
    while (arbol.ruta(relativa).size() < plataforma::MAX_PATH + 10)
        relativa += (relativa.empty() ? "" : "/") + std::string(40, 'd');
    const auto larga = arbol.carpeta(relativa);

    const auto resultado = abrir("/", [&](plataforma::DialogoCarpetas &d) {
        d.seleccionar(larga);
        // Proves that the dialog did select the long path, so the empty result comes from the
        // conversion and not from a failed selection.
        ASSERT_EQ(d.seleccionada(), larga);
        d.accept();
    });

    EXPECT_EQ(resultado, "");
    // The list is released on the failure path too.
    EXPECT_EQ(plataforma::listasElementosVivas(), 0);
}

TEST(SHGetPathFromIDList, EscribeLaRutaConSuNulSoloSiCabe)
{
    char buffer[plataforma::MAX_PATH];
    // Filled with a visible mark so that any write to the first byte, even a lone terminator,
    // would show after the failed call.
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    EXPECT_EQ(plataforma::SHGetPathFromIDList(nullptr, buffer), 0);
    EXPECT_EQ(buffer[0], 'x');
}

} // namespace
