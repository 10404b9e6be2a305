// SPDX-License-Identifier: MIT
#include "soporte/arbol.h"
#include "soporte/sinPrivilegios.h"

#include "plataforma/entrada.h"
#include "plataforma/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

using plataforma::ArchivoTexto;
using prueba::Arbol;

namespace {

// Checks how ArchivoTexto cuts a file into lines and turns UTF-16 into UTF-8, how TablaArchivos
// hands out file numbers, and which error number each failure raises. Most tests write a small
// file with prueba::Arbol, read it to the end through lineas and compare the result with a table;
// failures go through errorDe, which turns the exception into its number as text. The buffer size
// is needed here because several cases place a line ending exactly where one buffer stops and the
// next begins.
constexpr std::size_t tamBuffer = plataforma::tamBufferLectura;

std::vector<std::string> lineas(const std::string &ruta)
{
    ArchivoTexto archivo(ruta);
    std::vector<std::string> r;
    // eof() is asked before each read, so it must already be true for an empty file, which then
    // gives no lines at all, not one empty line.
    while (!archivo.eof())
        r.emplace_back(archivo.leerLinea());
    return r;
}

// "numero" of the error that `accion` raises, or "sin error".
template <typename Accion> std::string errorDe(Accion accion)
{
    // Another type of exception is not caught, so it fails the test instead of passing for a
    // number.
    try {
        accion();
    } catch (const plataforma::ErrorEjecucion &e) {
        return std::to_string(e.numero());
    }
    return "sin error";
}

// UTF-16 units stored in the given order, after the matching byte-order mark.
std::string utf16(std::initializer_list<std::uint16_t> unidades, bool bigEndian)
{
    std::string r = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const auto u : unidades) {
        // Splits the unit into bytes: 0x20AC gives 20 and AC, stored as AC 20 in little-endian
        // order and as 20 AC in big-endian.
        const char alto = static_cast<char>(u >> 8);
        const char bajo = static_cast<char>(u & 0xFF);
        r += bigEndian ? alto : bajo;
        r += bigEndian ? bajo : alto;
    }
    return r;
}

using Lineas = std::vector<std::string>;

TEST(Entrada, CortaLineasDeBytes)
{
    // One byte short of the buffer, so a '\r' appended to it is the last byte of the first read
    // and its '\n', if there is one, arrives with the next.
    const std::string largo(tamBuffer - 1, 'x');
    // Needs more than three buffers, so the line must be put together from several reads.
    const std::string muyLargo(3 * tamBuffer + 17, 'z');
    struct Caso
    {
        const char *nombre;
        std::string contenido;
        Lineas esperadas;
    };
    // "\r\n" counts as one ending but "\n\r" as two, and an ending at the end of the file adds no
    // empty line. The UTF-8 mark is removed only when its three bytes are there. Literals are
    // split after "\xBF" because a following 'a' would be read as one more hexadecimal digit.
    const Caso casos[] = {
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"lf", "a\nb\n", {"a", "b"}},
        {"cr solo", "a\rb\r", {"a", "b"}},
        {"mezcla", "a\r\n\nb\rc\n\r\nd", {"a", "", "b", "c", "", "d"}},
        {"lf cr son dos", "a\n\rb", {"a", "", "b"}},
        {"sin terminador final", "a\r\nb", {"a", "b"}},
        {"vacio", "", {}},
        {"solo crlf", "\r\n", {""}},
        {"dos cr", "\r\r", {"", ""}},
        {"blancos y tabuladores", "  \tVEN_1\t \r\n", {"  \tVEN_1\t "}},
        {"bytes nulos y altos", std::string("a\0b\xFF\x80\r\n", 7),
            {std::string("a\0b\xFF\x80", 5)}},
        {"cr lf partido por el buffer", largo + "\r\ny", {largo, "y"}},
        {"cr al final del buffer sin lf", largo + "\ry", {largo, "y"}},
        {"cr al final del buffer y del archivo", largo + "\r", {largo}},
        {"lf justo despues del buffer", std::string(tamBuffer, 'x') + "\ny",
            {std::string(tamBuffer, 'x'), "y"}},
        {"linea mas larga que el buffer", muyLargo + "\r\nq", {muyLargo, "q"}},
        {"marca utf8 quitada",
            "\xEF\xBB\xBF"
            "a\r\nb",
            {"a", "b"}},
        {"marca utf8 sola", "\xEF\xBB\xBF", {}},
        {"marca utf8 incompleta", "\xEF\xBB", {"\xEF\xBB"}},
        {"un byte FF", "\xFF", {"\xFF"}},
    };
    Arbol arbol;
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_EQ(lineas(arbol.archivo("f.inf", caso.contenido)), caso.esperadas);
    }
}

TEST(Entrada, DecodificaUtf16ConMarca)
{
    // A file of 64 KiB holds the mark and 32767 units: the unit at this index is the
    // last one in the first buffer.
    const std::size_t ultimaDelBuffer = tamBuffer / 2 - 2;
    // Starts with the mark alone, whose 2 bytes count toward the first buffer.
    std::string largoLe = utf16({}, false);
    std::string largoBe = utf16({}, true);
    for (std::size_t i = 0; i < ultimaDelBuffer; ++i) {
        // The length is given because the zero byte would otherwise end the string.
        largoLe += std::string("x\0", 2);
        largoBe += std::string("\0x", 2);
    }
    const std::string xs(ultimaDelBuffer, 'x');
    struct Caso
    {
        const char *nombre;
        std::string contenido;
        Lineas esperadas;
    };
    // A surrogate without its partner and an odd byte at the end each become U+FFFD (EF BF BD),
    // and the text goes on. The pair D83D DE00 becomes one character of four bytes. A lone high
    // surrogate must not swallow the '\r' after it, which still ends the line. The last three
    // cases put that '\r' in the final unit of the first buffer.
    const Caso casos[] = {
        {"le crlf", utf16({'a', '\r', '\n', 'b'}, false), {"a", "b"}},
        {"be crlf", utf16({'a', '\r', '\n', 'b'}, true), {"a", "b"}},
        {"le cr y lf solos", utf16({'a', '\r', 'b', '\n', 'c', '\r'}, false), {"a", "b", "c"}},
        {"be lineas vacias", utf16({'\r', '\n', '\n', 'z'}, true), {"", "", "z"}},
        {"solo la marca", utf16({}, false), {}},
        {"no ascii", utf16({0x00F1, 0x20AC}, false), {"\xC3\xB1\xE2\x82\xAC"}},
        {"par sustituto", utf16({0xD83D, 0xDE00, 'a'}, true),
            {"\xF0\x9F\x98\x80"
             "a"}},
        {"alto solitario", utf16({0xD83D, 'a'}, false),
            {"\xEF\xBF\xBD"
             "a"}},
        {"alto solitario ante cr", utf16({0xD83D, '\r', 'a'}, false), {"\xEF\xBF\xBD", "a"}},
        {"alto al final", utf16({'a', 0xD83D}, true), {"a\xEF\xBF\xBD"}},
        {"bajo solitario", utf16({0xDE00, 'b'}, false),
            {"\xEF\xBF\xBD"
             "b"}},
        {"byte impar al final", utf16({'a'}, false) + "q", {"a\xEF\xBF\xBD"}},
        {"byte impar tras crlf", utf16({'a', '\r', '\n'}, true) + "q", {"a", "\xEF\xBF\xBD"}},
        {"nulo dentro", utf16({'a', 0, 'b'}, false), {std::string("a\0b", 3)}},
        {"le cr lf partido por el buffer", largoLe + std::string("\r\0\n\0y\0", 6), {xs, "y"}},
        {"be cr lf partido por el buffer", largoBe + std::string("\0\r\0\n\0y", 6), {xs, "y"}},
        {"le cr al final del buffer sin lf", largoLe + std::string("\r\0y\0", 4), {xs, "y"}},
    };
    Arbol arbol;
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_EQ(lineas(arbol.archivo("f.inf", caso.contenido)), caso.esperadas);
    }
}

TEST(Entrada, DiceLaCodificacionQueVio)
{
    Arbol arbol;
    struct Caso
    {
        const char *nombre;
        std::string contenido;
        ArchivoTexto::Codificacion codificacion;
    };
    // Both bytes of a UTF-16 mark are needed: FF followed by 'x' is plain bytes. The mark alone is
    // enough to decide, even with no text after it, and an empty file counts as bytes.
    const Caso casos[] = {
        {"bytes", "VEN_1", ArchivoTexto::Codificacion::bytes},
        {"vacio", "", ArchivoTexto::Codificacion::bytes},
        {"utf8", "\xEF\xBB\xBFx", ArchivoTexto::Codificacion::utf8ConMarca},
        {"le", "\xFF\xFE", ArchivoTexto::Codificacion::utf16le},
        {"be", "\xFE\xFFx", ArchivoTexto::Codificacion::utf16be},
        {"marca a medias", "\xFFx", ArchivoTexto::Codificacion::bytes},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_EQ(
            ArchivoTexto(arbol.archivo("f.inf", caso.contenido)).codificacion(), caso.codificacion);
    }
}

TEST(Entrada, TablaDeArchivosNumeradosYSusErrores)
{
    Arbol arbol;
    const auto uno = arbol.archivo("uno.inf", "u1\r\nu2");
    const auto dos = arbol.archivo("dos.inf", "d1");
    plataforma::TablaArchivos tabla;

    // The first number is opened before the second is asked for, which is what makes the two
    // differ.
    const int a = tabla.FreeFile();
    tabla.Open(a, uno);
    const int b = tabla.FreeFile();
    EXPECT_NE(a, b);
    tabla.Open(b, dos);
    EXPECT_EQ(tabla.LineInput(a), "u1");
    EXPECT_EQ(tabla.LineInput(b), "d1");
    // dos.inf has one line without an ending, so a single read reaches its end, while the other
    // file keeps its own position.
    EXPECT_TRUE(tabla.Eof(b));
    EXPECT_FALSE(tabla.Eof(a));
    // Opening a number already in use is refused and leaves its file alone: the later read from it
    // still gives "u2".
    EXPECT_EQ(errorDe([&] { tabla.Open(a, dos); }), "55");
    tabla.Close(b);
    // Closing a number twice, or one that was never opened, does nothing and raises no error.
    tabla.Close(b);
    tabla.Close(999);
    // A closed number can be handed out again.
    EXPECT_EQ(tabla.FreeFile(), b);
    // Error 52 covers both a number with no open file and, below, 0, which is outside the range.
    EXPECT_EQ(errorDe([&] { tabla.LineInput(b); }), "52");
    EXPECT_EQ(errorDe([&] { tabla.Open(0, uno); }), "52");
    EXPECT_EQ(tabla.LineInput(a), "u2");
    EXPECT_TRUE(tabla.Eof(a));

    // Opens each number from the first free one up to maxArchivos. The file still open must have a
    // lower number, or opening it again would raise 55.
    for (int n = tabla.FreeFile(); n <= plataforma::TablaArchivos::maxArchivos; ++n)
        tabla.Open(n, dos);
    EXPECT_EQ(errorDe([&] { tabla.FreeFile(); }), "67");
}

TEST(Entrada, AbrirLoQueNoEsUnArchivoNoSeCuelga)
{
    Arbol arbol;
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so the
    // refusal has to come without that wait.
    const auto tubo = arbol.fifo("tubo.inf");
    arbol.carpeta("carpeta.inf");
    EXPECT_EQ(errorDe([&] { ArchivoTexto f(tubo); }), "75");
    EXPECT_EQ(errorDe([&] { ArchivoTexto f(arbol.ruta("carpeta.inf")); }), "75");
    EXPECT_EQ(errorDe([&] { ArchivoTexto f("/dev/null"); }), "75");
    EXPECT_EQ(errorDe([&] { ArchivoTexto f(arbol.ruta("no.inf")); }), "53");
    // A missing folder in the path gives the same number as a missing file.
    EXPECT_EQ(errorDe([&] { ArchivoTexto f(arbol.ruta("no/x.inf")); }), "53");
}

TEST(Entrada, ArchivoSinPermisoEsError70)
{
    Arbol arbol;
    const auto cerrado = arbol.archivo("cerrado.inf", "x");
    const auto abierto = arbol.archivo("abierto.inf", "VEN_1\r\n");
    // The tree is opened to other users first, and then just this file is closed again.
    prueba::abrirParaTodos(arbol.ruta());
    arbol.permisos("cerrado.inf", 0600);

    const auto resultado = prueba::ejecutarSinPrivilegios([&] {
        // Reading abierto.inf in the same run shows that the tree can be reached, so the 70 comes
        // from the mode of the other file.
        return std::vector<std::string> {
            errorDe([&] { ArchivoTexto f(cerrado); }), lineas(abierto).at(0)};
    });

    ASSERT_TRUE(resultado.completo) << resultado.fallo;
    EXPECT_EQ(resultado.observaciones, (std::vector<std::string> {"70", "VEN_1"}));
}

} // namespace

namespace {

TEST(Entrada, ElErrorGuardaElErrnoYLaRutaJuntoAlNumero)
{
    // What the boxes show stays the number and its description; the system's errno and the
    // path ride along for whoever needs them.
    Arbol arbol;
    struct Caso
    {
        const char *nombre;
        std::string ruta;
        int numero;
        int errnoSistema;
    };
    // The second path goes through a regular file as if it were a folder, which the system reports
    // as ENOTDIR, yet the number is still 53. The pipe is refused for what it is and not by a
    // failed system call, so its errno is 0.
    const Caso casos[] = {
        {"no esta", arbol.ruta("no.inf"), 53, ENOENT},
        {"carpeta en el camino que no lo es", arbol.archivo("f", "x") + "/y.inf", 53, ENOTDIR},
        {"fifo", arbol.fifo("tubo.inf"), 75, 0},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        try {
            ArchivoTexto archivo(caso.ruta);
            // The constructor itself opens the file, so getting this far means that no error was
            // raised.
            ADD_FAILURE() << "abrio";
        } catch (const plataforma::ErrorEjecucion &e) {
            EXPECT_EQ(e.numero(), caso.numero);
            EXPECT_EQ(e.errnoSistema(), caso.errnoSistema);
            EXPECT_EQ(e.ruta(), caso.ruta);
            // The description depends on the number alone; neither the errno nor the path may leak
            // into it.
            EXPECT_EQ(e.descripcion(), plataforma::errorNumero(caso.numero).descripcion());
        }
    }
}

} // namespace
