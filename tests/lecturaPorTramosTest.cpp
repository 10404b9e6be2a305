// SPDX-License-Identifier: MIT
// The reader's buffered fast paths and the scan's runs of lines compared at once, where
// they can go wrong: at the edges of the 64 KiB buffer and of the vector blocks.

#include "soporte/arbol.h"
#include "soporte/ventanaPrueba.h"

#include "util/busqueda.h"
#include "util/estado.h"
#include "util/lineas.h"

#include "plataforma/entrada.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using prueba::Arbol;

namespace {

constexpr std::size_t tamBuffer = plataforma::tamBufferLectura;

// How a run of buffered lines is passed over.
enum class Paso { enteros, parte, alternos };

struct Linea
{
    std::uint64_t inicio; // offset of its first byte in the file
    std::string texto;
};

// The lines of a byte file by the rule: CR LF, LF or a lone CR end a line; a last line
// without terminator is a line.
std::vector<Linea> lineasSegunLaRegla(const std::string &datos)
{
    std::vector<Linea> r;
    std::size_t i = 0;
    while (i < datos.size()) {
        std::size_t j = i;
        while (j < datos.size() && datos[j] != '\r' && datos[j] != '\n')
            ++j;
        r.push_back({i, datos.substr(i, j - i)});
        if (j < datos.size() && datos[j] == '\r' && j + 1 < datos.size() && datos[j + 1] == '\n')
            ++j;
        i = j + 1;
    }
    return r;
}

std::vector<std::string> leerTodo(const std::string &ruta)
{
    plataforma::ArchivoTexto archivo(ruta);
    std::vector<std::string> r;
    while (!archivo.eof())
        r.emplace_back(archivo.leerLinea());
    return r;
}

// Filler lines of at most 40 bytes, then `resto` from offset `en`, at a line's start.
std::string conRellenoHasta(std::size_t en, const std::string &resto)
{
    std::string s;
    while (s.size() + 40 <= en)
        s += std::string(38, '.') + "\r\n";
    const std::size_t falta = en - s.size();
    if (falta == 1)
        s += "\n";
    else if (falta >= 2)
        s += std::string(falta - 2, '-') + "\r\n";
    return s + resto;
}

TEST(LecturaPorTramos, LineasPosicionesYTramosAlrededorDelBordeDelBuffer)
{
    // A terminator, a line start or a long line at every offset near the first and second
    // buffer edges; each line as the rule cuts it, where it starts, and every buffered run
    // holding only whole lines.
    const std::string finales[] = {"\r\n", "\r", "\n", "\r\r\n", "\n\r", "\r\nx\r\ny"};
    Arbol arbol;
    for (const std::size_t borde : {tamBuffer, 2 * tamBuffer - 7}) {
        for (std::size_t d = 0; d <= 5; ++d) {
            for (const auto &fin : finales) {
                const std::string datos = conRellenoHasta(borde - d, "ab" + fin + "cd")
                    + std::string(tamBuffer + 100, 'L') + fin + "ultima";
                SCOPED_TRACE("borde " + std::to_string(borde) + " menos " + std::to_string(d)
                    + ", fin " + std::to_string(fin.size()));
                const auto esperadas = lineasSegunLaRegla(datos);
                const std::string ruta = arbol.archivo("x.inf", datos);

                plataforma::ArchivoTexto archivo(ruta);
                std::size_t n = 0;
                while (!archivo.eof()) {
                    ASSERT_LT(n, esperadas.size());
                    EXPECT_EQ(archivo.posicion(), esperadas[n].inicio);
                    const std::string_view tramo = archivo.lineasCompletas();
                    const std::uint64_t finTramo = archivo.posicion() + tramo.size();
                    if (!tramo.empty()) {
                        EXPECT_TRUE(tramo.back() == '\r' || tramo.back() == '\n');
                        EXPECT_EQ(tramo.substr(0, esperadas[n].texto.size()), esperadas[n].texto);
                    }
                    // Through the last line end buffered, not short of it.
                    const std::string_view resto = archivo.enBuffer().substr(tramo.size());
                    EXPECT_EQ(resto.find_first_of("\r\n"), std::string_view::npos);
                    const std::string_view linea = archivo.leerLinea();
                    ASSERT_EQ(linea, esperadas[n].texto);
                    // A line that starts in the run ends in it.
                    if (esperadas[n].inicio < finTramo) {
                        EXPECT_LT(esperadas[n].inicio + linea.size(), finTramo);
                    }
                    ++n;
                }
                EXPECT_EQ(n, esperadas.size());
            }
        }
    }
}

TEST(LecturaPorTramos, PasarLineasCuentaLasMismasQueLeerlasUnaAUna)
{
    // Random lines and terminators, long runs of bare terminators (more than a byte
    // counter holds) and the buffer's edges: passing over whole runs, or a part of one
    // up to a terminator, then reading on, meets every line the rule cuts, in order.
    std::uint32_t semilla = 2024;
    const auto azar = [&semilla](std::uint32_t n) {
        semilla = semilla * 1103515245u + 12345u;
        return (semilla >> 8) % n;
    };
    std::string datos;
    const char *const finales[] = {"\r\n", "\n", "\r"};
    while (datos.size() < 3 * tamBuffer) {
        if (azar(50) == 0) {
            datos += std::string(5000 + azar(3000), "\n\r"[azar(2)]);
            continue;
        }
        datos += std::string(azar(100), 'a' + static_cast<char>(azar(26)));
        datos += finales[azar(3)];
    }
    datos += "sin final";
    Arbol arbol;
    // And a CR LF split by the buffer's edge, right after a run that ends in its CR; each
    // as bytes and as UTF-16 in both orders, where the edge falls after the same CR.
    const std::string textos[] = {datos, conRellenoHasta(tamBuffer - 1, "\r\nA\r\n\r\nB"),
        conRellenoHasta(tamBuffer / 2 - 2, "\r\nA\r\n\r\nB")};
    for (const auto &texto : textos) {
        const auto esperadas = lineasSegunLaRegla(texto);
        for (const auto forma : prueba::formas) {
            // Where a line of the text starts in the file.
            const auto enArchivo = [forma](std::uint64_t inicio) {
                return forma == prueba::Forma::bytes ? inicio : 2 + 2 * inicio;
            };
            for (const auto modo : {Paso::enteros, Paso::parte, Paso::alternos}) {
                SCOPED_TRACE("modo " + std::to_string(static_cast<int>(modo)) + ", forma "
                    + prueba::nombre(forma) + ", " + std::to_string(texto.size()) + " bytes");
                plataforma::ArchivoTexto archivo(
                    arbol.archivo("p.inf", prueba::guardado(texto, forma)));
                std::size_t n = 0;
                while (!archivo.eof()) {
                    const std::string_view tramo = archivo.lineasCompletas();
                    // Passes over whole runs, over a part of each, or over every other one.
                    std::size_t parte = tramo.size();
                    if (modo == Paso::parte && parte > 0) {
                        parte = util::inicioDeLinea(
                            tramo, azar(static_cast<std::uint32_t>(parte)), archivo.codificacion());
                    }
                    if (parte > 0 && (modo != Paso::alternos || azar(2) == 0)) {
                        std::size_t dentro = 0;
                        const std::uint64_t desde = archivo.posicion();
                        while (n + dentro < esperadas.size()
                            && enArchivo(esperadas[n + dentro].inicio) < desde + parte)
                            ++dentro;
                        ASSERT_EQ(
                            util::contarLineas(tramo.substr(0, parte), archivo.codificacion()),
                            dentro);
                        archivo.consumir(parte);
                        n += dentro;
                        continue;
                    }
                    ASSERT_LT(n, esperadas.size());
                    ASSERT_EQ(archivo.leerLinea(), esperadas[n].texto);
                    ++n;
                }
                EXPECT_EQ(n, esperadas.size());
            }
        }
    }
}

// `texto` (ASCII, with \u escapes given as units) as UTF-16LE with its mark.
std::string utf16le(const std::vector<std::uint16_t> &unidades)
{
    std::string s = "\xFF\xFE";
    for (const auto u : unidades) {
        s += static_cast<char>(u & 0xFF);
        s += static_cast<char>(u >> 8);
    }
    return s;
}

std::vector<std::uint16_t> unidades(const std::string &ascii)
{
    return {ascii.begin(), ascii.end()};
}

TEST(LecturaPorTramos, Utf16ConUnaUnidadEspecialEnCadaPosicionDelBloque)
{
    // The copy eight and sixteen units at a time stops at the first unit that is not
    // plain ASCII; each such unit at every offset of the first 40 gives its own UTF-8.
    struct Especial
    {
        const char *nombre;
        std::vector<std::uint16_t> unidades;
        std::vector<std::string> partes; // the line split as the unit splits it
    };
    const Especial especiales[] = {
        {"e con tilde", {0x00E9}, {"\xC3\xA9"}},
        {"primera no ASCII", {0x0080}, {"\xC2\x80"}},
        {"ultima ASCII", {0x007F}, {"\x7F"}},
        {"nul", {0x0000}, {std::string(1, '\0')}},
        {"euro", {0x20AC}, {"\xE2\x82\xAC"}},
        {"par sustituto", {0xD83D, 0xDE00}, {"\xF0\x9F\x98\x80"}},
        {"alto solo", {0xD83D}, {"\xEF\xBF\xBD"}},
        {"bajo solo", {0xDE00}, {"\xEF\xBF\xBD"}},
        {"CR", {0x000D}, {"", ""}},
        {"LF", {0x000A}, {"", ""}},
        {"CR LF", {0x000D, 0x000A}, {"", ""}},
    };
    Arbol arbol;
    const std::string antes = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    for (const auto &e : especiales) {
        for (std::size_t p = 0; p <= 40; ++p) {
            SCOPED_TRACE(std::string(e.nombre) + " en " + std::to_string(p));
            auto u = unidades(antes.substr(0, p));
            u.insert(u.end(), e.unidades.begin(), e.unidades.end());
            const auto cola = unidades("tail-of-the-line-long-enough");
            u.insert(u.end(), cola.begin(), cola.end());
            std::vector<std::string> esperadas;
            if (e.partes.size() == 2) {
                esperadas = {antes.substr(0, p), "tail-of-the-line-long-enough"};
            } else {
                esperadas = {antes.substr(0, p) + e.partes[0] + "tail-of-the-line-long-enough"};
            }
            EXPECT_EQ(leerTodo(arbol.archivo("u.inf", utf16le(u))), esperadas);
        }
    }
}

TEST(LecturaPorTramos, Utf16AlBordeDelBufferNoPierdeNiRepiteUnidades)
{
    // Where one unit is read ahead and put back, the buffer may have been refilled in
    // between: a lone high surrogate, a CR and a pair split by the buffer's edge.
    Arbol arbol;
    struct Caso
    {
        const char *nombre;
        std::vector<std::uint16_t> borde; // starts at the last unit of the first buffer
        std::vector<std::string> esperadas; // lines after the filler line
    };
    const Caso casos[] = {
        {"alto solo y luego texto", {0xD83D, 'a', 'b'},
            {"\xEF\xBF\xBD"
             "ab"}},
        {"par partido", {0xD83D, 0xDE00, 'a'},
            {"\xF0\x9F\x98\x80"
             "a"}},
        {"CR y luego texto", {'\r', 'a', 'b'}, {"", "ab"}},
        {"CR LF partido", {'\r', '\n', 'a'}, {"", "a"}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The mark and 32766 units of filler: the next unit is the last of the buffer.
        std::vector<std::uint16_t> u(tamBuffer / 2 - 2, 'x');
        u.insert(u.end(), c.borde.begin(), c.borde.end());
        std::vector<std::string> esperadas = {std::string(tamBuffer / 2 - 2, 'x')};
        if (c.borde.front() != '\r')
            esperadas.front() += c.esperadas.front();
        else
            esperadas.push_back(c.esperadas.back());
        const auto vistas = leerTodo(arbol.archivo("b.inf", utf16le(u)));
        ASSERT_EQ(vistas.size(), esperadas.size());
        EXPECT_EQ(vistas, esperadas);
    }
    // An odd last byte right after a CR is a line of its own.
    EXPECT_EQ(leerTodo(arbol.archivo("impar.inf",
                  std::string("\xFF\xFE"
                              "a\0\r\0x",
                      7))),
        (std::vector<std::string> {"a", "\xEF\xBF\xBD"}));
}

class TramosDelMotor : public ::testing::Test
{
protected:
    void SetUp() override { prueba::reiniciarEstado(); }

    void buscar(const std::string &ven = "ABCD")
    {
        prueba::reiniciarEstado();
        ventana.txtResultados.setText({});
        ventana.txtArchivos.setText({});
        ventana.bomba.llamadas = 0;
        auto vista = ventana.vista();
        util::buscarEnDirectorio(vista, ven, "12EF", "1A2B3C4D", arbol.ruta(), util::verdadero);
    }

    Arbol arbol;
    prueba::VentanaPrueba ventana;
};

TEST_F(TramosDelMotor, LaPrimeraLineaConElPatronSeaDondeSeaRespectoDelBuffer)
{
    // The pattern at every offset near the buffer's edges, alone or after a near miss in
    // the same run, in a byte file and in UTF-16 of both orders: the line recorded is
    // always the first one that holds it, and the pump runs once per line.
    const std::string patron = "VEN_ABCD&DEV_12EF&SUBSYS_1A2B3C4D";
    const std::string casi = "VEN_ABCD&DEV_12EF&SUBSYS_1A2B3C4E";
    int casos = 0;
    for (const auto forma : prueba::formas)
        for (const std::size_t bordeArchivo : {tamBuffer, 2 * tamBuffer - 4}) {
            // The same edge as an offset in the text, before it is stored as UTF-16.
            const std::size_t borde
                = forma == prueba::Forma::bytes ? bordeArchivo : bordeArchivo / 2 - 1;
            for (std::size_t atras = 0; atras <= patron.size() + 3; atras += 3) {
                for (const bool conCasi : {false, true}) {
                    const std::string linea = "%D% = I, PCI\\" + patron + "&REV_01";
                    const std::string antes = conCasi ? "x " + casi + "\r\n" : std::string();
                    const std::string datos = conRellenoHasta(borde - atras - antes.size(),
                        antes + linea + "\r\nvEn_abcd&dev_12ef&subsys_1a2b3c4d\r\nfin");
                    const std::string ruta = arbol.archivo("a.inf", prueba::guardado(datos, forma));
                    SCOPED_TRACE(std::string("forma ") + prueba::nombre(forma) + ", borde "
                        + std::to_string(borde) + " menos " + std::to_string(atras)
                        + (conCasi ? " tras un casi" : ""));
                    buscar();
                    EXPECT_EQ(ventana.txtResultados.Text(), "a.inf: " + linea);
                    EXPECT_EQ(ventana.txtArchivos.Text(), ruta);
                    EXPECT_EQ(util::numCoincidencias, 1);
                    EXPECT_EQ(ventana.bomba.llamadas,
                        static_cast<long>(lineasSegunLaRegla(datos).size()));
                    ++casos;
                }
            }
        }
    EXPECT_EQ(casos, 3 * 2 * 13 * 2);
}

TEST_F(TramosDelMotor, PatronNoAsciiEnUtf16SeComparaLineaALinea)
{
    // Outside ASCII a pattern has no byte-for-byte image in UTF-16: the decoded lines are
    // compared one by one, and the one that holds it is still found.
    auto unidadesDe = [](const std::string &ascii) {
        return std::vector<std::uint16_t>(ascii.begin(), ascii.end());
    };
    std::vector<std::uint16_t> u = unidadesDe("uno VEN_NBCD&DEV_12EF&SUBSYS_1A2B3C4D\r\nx VEN_");
    u.push_back(0x00D1);
    const auto resto = unidadesDe("BCD&DEV_12EF&SUBSYS_1A2B3C4D\r\nfin");
    u.insert(u.end(), resto.begin(), resto.end());
    arbol.archivo("c.inf", utf16le(u));
    buscar("\xC3\x91"
           "BCD");
    EXPECT_EQ(ventana.txtResultados.Text(),
        "c.inf: x VEN_\xC3\x91"
        "BCD&DEV_12EF&SUBSYS_1A2B3C4D");
    EXPECT_EQ(ventana.bomba.llamadas, 3);
}

TEST_F(TramosDelMotor, SinLineaQueLoTengaNoHayCoincidenciaAunqueElTramoLoJunte)
{
    // The run is compared as one text: a pattern cut by a line break, with either
    // terminator, or by the buffer's edge inside a long line that does not hold it whole,
    // must not be a match; in the same file, a later line that holds it is.
    const std::string mitad1 = "VEN_ABCD&DEV_12", mitad2 = "EF&SUBSYS_1A2B3C4D";
    for (const char *fin : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(std::string("fin de ") + std::to_string(std::string(fin).size()));
        arbol.archivo("b.inf",
            conRellenoHasta(tamBuffer - 8, mitad1 + fin + mitad2 + fin) + "1 " + mitad1 + fin
                + mitad2 + fin + "2 " + mitad1 + mitad2 + fin);
        buscar();
        EXPECT_EQ(ventana.txtResultados.Text(), "b.inf: 2 " + mitad1 + mitad2);
        EXPECT_EQ(util::numCoincidencias, 1);
    }
}

} // namespace
