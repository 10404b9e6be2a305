// SPDX-License-Identifier: MIT
// The scan of one file: its opening, what it hands back (the first matching line as listed, the
// line count), the pump calls it makes and where it gives a file up, checked against the
// plain reference where a table of cases would only restate it.

#include "soporte/arbol.h"
#include "soporte/referencia.h"

#include "util/escaneo.h"

#include "plataforma/entrada.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::size_t tamBuffer = plataforma::tamBufferLectura;
const std::string patron = "VEN_ABCD&DEV_12EF&SUBSYS_1A2B3C4D";

// Counts pump calls; gives the file up from its `limite`-th question on, when it has one.
class ReceptorContado final : public util::ReceptorEscaneo
{
public:
    explicit ReceptorContado(long limite = -1, bool abrir = true)
        : limite_(limite)
        , abrir_(abrir)
    { }
    bool abrir() override
    {
        ++aperturas;
        return abrir_;
    }
    void bombear(std::size_t veces) override { bombeos += veces; }
    bool abandonar() override
    {
        ++preguntas;
        return limite_ >= 0 && preguntas > limite_;
    }

    std::uint64_t bombeos = 0;
    long preguntas = 0;
    int aperturas = 0;

private:
    long limite_;
    bool abrir_;
};

struct Visto
{
    util::ResultadoEscaneo resultado;
    std::uint64_t bombeos = 0;
    long preguntas = 0;
};

Visto escanear(
    const std::string &ruta, const std::string &buscado, bool buscar = true, long limite = -1)
{
    const util::PatronBuscado p(buscado);
    ReceptorContado receptor(limite);
    auto resultado = util::escanearArchivo(util::ArchivoEnDisco(ruta), p, buscar, receptor);
    return {std::move(resultado), receptor.bombeos, receptor.preguntas};
}

// The scan of `datos` as the reference has it, compared whole.
void comoLaReferencia(prueba::Arbol &arbol, const std::string &datos, bool buscar = true)
{
    const auto esperado = referencia::escanear(datos, patron, buscar);
    const auto visto = escanear(arbol.archivo("x.inf", datos), patron, buscar);
    EXPECT_FALSE(visto.resultado.error);
    EXPECT_FALSE(visto.resultado.abandonado);
    EXPECT_EQ(visto.resultado.linea, esperado.linea);
    EXPECT_EQ(visto.resultado.lineas, esperado.lineas);
    EXPECT_EQ(visto.bombeos, esperado.bombeos);
}

TEST(Escaneo, PatronPartidoPorElBordeDeCadaBufferEnUnaLineaLarga)
{
    // One line of several buffers with the pattern across the first, second or third
    // buffer's edge at every offset, after a near miss in the same line; in bytes and in
    // UTF-16 of both orders. Then a shorter line that holds it whole, never listed first.
    prueba::Arbol arbol;
    const std::string casi = "VEN_ABCD&DEV_12EF&SUBSYS_1A2B3C4E";
    for (const auto forma : prueba::formas) {
        for (const std::size_t bordes : {1, 2, 3}) {
            const std::size_t borde
                = forma == prueba::Forma::bytes ? bordes * tamBuffer : bordes * tamBuffer / 2 - 1;
            for (std::size_t atras = 0; atras <= patron.size(); ++atras) {
                SCOPED_TRACE(std::string("forma ") + prueba::nombre(forma) + ", borde "
                    + std::to_string(bordes) + " menos " + std::to_string(atras));
                const std::string linea = casi + std::string(borde - atras - casi.size(), 'x')
                    + patron + std::string(100, 'y');
                const std::string texto = linea + "\r\notra " + patron + "\r\n";
                const std::string datos = prueba::guardado(texto, forma);
                comoLaReferencia(arbol, datos);
                const auto visto = escanear(arbol.ruta("x.inf"), patron);
                ASSERT_TRUE(visto.resultado.linea);
                EXPECT_EQ(*visto.resultado.linea, linea.substr(0, 4096) + "\xE2\x80\xA6");
            }
        }
    }
}

TEST(Escaneo, UnaBombaPorLineaYOtraPorCadaBufferEnteroDeUnaLineaLarga)
{
    // Lines of ordinary length pump once each; a line pumps once more for every whole
    // buffer's worth of its bytes, wherever it starts. Looking or not looking for the
    // pattern pumps the same.
    struct Caso
    {
        const char *nombre;
        std::size_t largo;
        std::uint64_t bombeos; // of the long line, after one short line
    };
    const Caso casos[] = {
        {"corta", 10, 1},
        {"un buffer menos uno", tamBuffer - 1, 1},
        {"un buffer", tamBuffer, 2},
        {"un buffer mas uno", tamBuffer + 1, 2},
        {"dos buffers", 2 * tamBuffer, 3},
        {"tres buffers y pico", 3 * tamBuffer + 17, 4},
    };
    prueba::Arbol arbol;
    for (const auto &caso : casos) {
        for (const std::size_t antes : {std::size_t {0}, std::size_t {7}, tamBuffer - 3}) {
            for (const bool buscar : {true, false}) {
                SCOPED_TRACE(std::string(caso.nombre) + " tras " + std::to_string(antes)
                    + (buscar ? "" : ", sin buscar"));
                const std::string datos = std::string(antes, 'a') + "\n"
                    + std::string(caso.largo, 'L') + "\r\n" + patron + "\r\n";
                const auto visto = escanear(arbol.archivo("x.inf", datos), patron, buscar);
                EXPECT_EQ(visto.resultado.lineas, 3u);
                EXPECT_EQ(visto.bombeos, caso.bombeos + 2);
                EXPECT_EQ(visto.resultado.linea.has_value(), buscar);
                comoLaReferencia(arbol, datos, buscar);
            }
        }
    }
}

TEST(Escaneo, LineaListadaComoLaMuestraWindows)
{
    // A file without a mark: a line whose kept part is valid UTF-8 is UTF-8, any other is
    // code page 1252. With a mark, the file's own encoding.
    struct Caso
    {
        const char *nombre;
        std::string contenido; // the matching line's bytes
        std::string listada;
        std::string marca = {}; // the file's first bytes
    };
    const std::string id = "VEN_ABCD&DEV_12EF&SUBSYS_1A2B3C4D";
    const Caso casos[] = {
        {"letras de 1252", "x = \"Controlador \xD1 \xAE caf\xE9\", PCI\\" + id,
            "x = \"Controlador \xC3\x91 \xC2\xAE caf\xC3\xA9\", PCI\\" + id},
        {"euro en 0x80", "\x80 10 " + id, "\xE2\x82\xAC 10 " + id},
        {"comillas tipograficas", "\x93" + id + "\x94 \x91x\x92 \x96 \x97",
            "\xE2\x80\x9C" + id
                + "\xE2\x80\x9D \xE2\x80\x98x\xE2\x80\x99 \xE2\x80\x93 \xE2\x80\x94"},
        {"los cinco sin asignar", "\x81\x8D\x8F\x90\x9D " + id,
            "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D " + id},
        {"utf8 valido", "caf\xC3\xA9 \xE2\x82\xAC " + id, "caf\xC3\xA9 \xE2\x82\xAC " + id},
        {"utf8 con un byte suelto es 1252", "caf\xC3\xA9 \xE9 " + id,
            "caf\xC3\x83\xC2\xA9 \xC3\xA9 " + id},
        {"sobrelargo no es utf8", "\xC0\xAF " + id, "\xC3\x80\xC2\xAF " + id},
        {"marca utf8 se queda como esta", "\xE9 " + id, "\xE9 " + id, "\xEF\xBB\xBF"},
    };
    prueba::Arbol arbol;
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const std::string datos = caso.marca + "antes\r\n" + caso.contenido + "\r\n";
        const auto visto = escanear(arbol.archivo("x.inf", datos), id);
        ASSERT_TRUE(visto.resultado.linea);
        EXPECT_EQ(*visto.resultado.linea, caso.listada);
        EXPECT_EQ(referencia::escanear(datos, id, true).linea, caso.listada);
    }
    // In UTF-16, what the file holds.
    const auto u16 = escanear(arbol.archivo("u.inf",
                                  std::string("\xFF\xFE\xE9\0 \0", 6)
                                      + prueba::guardado(id, prueba::Forma::utf16le).substr(2)),
        id);
    ASSERT_TRUE(u16.resultado.linea);
    EXPECT_EQ(*u16.resultado.linea, "\xC3\xA9 " + id);
}

TEST(Escaneo, LineaLargaSeCortaEnCaracterEnteroSeaUtf8O1252)
{
    // The cut keeps at most 4096 bytes of the listed text and never splits a character:
    // in UTF-8 the one it falls in is left out; in 1252 each byte may give two or three.
    const std::string id = "VEN_ABCD&DEV_12EF";
    struct Caso
    {
        const char *nombre;
        std::string linea;
        std::string listada;
    };
    const Caso casos[] = {
        {"utf8 cortado dentro de la enie",
            id + std::string(4096 - id.size() - 1, '-') + "\xC3\xB1" + std::string(5000, 'x'),
            id + std::string(4096 - id.size() - 1, '-') + "\xE2\x80\xA6"},
        {"1252 de dos bytes cada uno", id + std::string(5000, '\xE9'),
            id +
                [&] {
                    std::string r;
                    for (std::size_t i = 0; i < (4096 - id.size()) / 2; ++i)
                        r += "\xC3\xA9";
                    return r;
                }()
                + "\xE2\x80\xA6"},
        {"1252 el euro de tres no cabe",
            id + std::string(4096 - id.size() - 2, 'a') + "\x80" + "zz",
            id + std::string(4096 - id.size() - 2, 'a') + "\xE2\x80\xA6"},
        {"1252 justo 4096", id + std::string(4096 - id.size() - 3, 'a') + "\x80",
            id + std::string(4096 - id.size() - 3, 'a') + "\xE2\x82\xAC"},
    };
    prueba::Arbol arbol;
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const std::string datos = caso.linea + "\r\n";
        const auto visto = escanear(arbol.archivo("x.inf", datos), id);
        ASSERT_TRUE(visto.resultado.linea);
        EXPECT_EQ(*visto.resultado.linea, caso.listada);
        EXPECT_EQ(referencia::escanear(datos, id, true).linea, caso.listada);
    }
}

// The scan opens the file itself, once the receptor allows it, and closes it before it
// returns; what keeps it from opening comes back in the result like any other error.
TEST(Escaneo, LaAperturaEsDelEscaneoYSuErrorVaEnElResultado)
{
    prueba::Arbol arbol;
    const std::string hay = arbol.archivo("x.inf", patron + "\r\n");
    arbol.fifo("f.inf");
    struct Caso
    {
        const char *nombre;
        std::string ruta;
        bool permitida;
        int error;
        bool abandonado;
        std::uint64_t abiertos;
    };
    const Caso casos[] = {
        {"se lee", hay, true, 0, false, 1},
        {"el receptor no deja abrirlo", hay, false, 0, true, 0},
        {"no existe", arbol.ruta("no.inf"), true, plataforma::errArchivoNoEncontrado, false, 0},
        {"no es un archivo", arbol.ruta("f.inf"), true, plataforma::errAccesoRuta, false, 0},
    };
    const util::PatronBuscado p(patron);
    const auto descriptores = [] {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator("/proc/self/fd"))
            ++n;
        return n;
    };
    const std::size_t descriptoresAntes = descriptores();
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const auto antes = plataforma::ArchivoTexto::contadores();
        ReceptorContado receptor(-1, caso.permitida);
        const auto r = util::escanearArchivo(util::ArchivoEnDisco(caso.ruta), p, true, receptor);
        const auto despues = plataforma::ArchivoTexto::contadores();
        EXPECT_EQ(receptor.aperturas, 1);
        EXPECT_EQ(r.abandonado, caso.abandonado);
        EXPECT_EQ(r.error ? r.error->numero() : 0, caso.error);
        EXPECT_EQ(r.linea.has_value(), caso.error == 0 && !caso.abandonado);
        EXPECT_EQ(despues.archivosAbiertos - antes.archivosAbiertos, caso.abiertos);
        // Closed again before the scan returns.
        EXPECT_EQ(descriptores(), descriptoresAntes);
    }
}

TEST(Escaneo, AbandonadoSePreguntaAntesDeCadaLecturaYLoHalladoSeQueda)
{
    // Given up at its first question, nothing is read; inside a long line whose match is
    // at its end, the match is not found; after a match, it is kept; and a line of several
    // buffers is asked about at least once per buffer.
    prueba::Arbol arbol;
    const std::string larga = std::string(5 * tamBuffer, 'x') + patron + "\r\n";
    const std::string ruta = arbol.archivo("x.inf", larga);
    {
        SCOPED_TRACE("a la primera");
        const auto visto = escanear(ruta, patron, true, 0);
        EXPECT_TRUE(visto.resultado.abandonado);
        EXPECT_EQ(visto.resultado.lineas, 0u);
        EXPECT_EQ(visto.bombeos, 0u);
        EXPECT_FALSE(visto.resultado.linea);
    }
    {
        SCOPED_TRACE("dentro de la linea larga");
        const auto visto = escanear(ruta, patron, true, 3);
        EXPECT_TRUE(visto.resultado.abandonado);
        EXPECT_FALSE(visto.resultado.linea);
        EXPECT_FALSE(visto.resultado.error);
    }
    {
        SCOPED_TRACE("sin abandonar");
        const auto visto = escanear(ruta, patron);
        EXPECT_FALSE(visto.resultado.abandonado);
        EXPECT_TRUE(visto.resultado.linea);
        EXPECT_GE(visto.preguntas, 5);
    }
    {
        SCOPED_TRACE("tras la coincidencia");
        const auto visto
            = escanear(arbol.archivo("y.inf", patron + "\r\n" + larga), patron, true, 4);
        EXPECT_TRUE(visto.resultado.abandonado);
        ASSERT_TRUE(visto.resultado.linea);
        EXPECT_EQ(*visto.resultado.linea, patron);
    }
}

TEST(Escaneo, LineasYBombeosComoLaReferenciaEnArchivosVariados)
{
    // Short and long lines of every terminator mixed, in bytes, with a UTF-8 mark and in
    // UTF-16; the pattern in lower case, early, late or nowhere.
    std::uint32_t semilla = 77;
    const auto azar = [&semilla](std::uint32_t n) {
        semilla = semilla * 1103515245u + 12345u;
        return (semilla >> 8) % n;
    };
    prueba::Arbol arbol;
    const char *const finales[] = {"\r\n", "\n", "\r"};
    for (int vuelta = 0; vuelta < 24; ++vuelta) {
        std::string texto;
        while (texto.size() < 4 * tamBuffer) {
            const std::uint32_t tipo = azar(40);
            if (tipo == 0)
                texto += std::string(tamBuffer + azar(2 * tamBuffer), 'q');
            else if (tipo == 1 && vuelta % 3 != 0)
                texto += "x vEn_abcd&dev_12ef&subsys_1a2b3c4d " + std::to_string(vuelta);
            else
                texto += std::string(azar(90), static_cast<char>('a' + azar(26)));
            texto += finales[azar(3)];
        }
        const int forma = vuelta % 4;
        const std::string datos = forma == 0 ? texto
            : forma == 1
            ? "\xEF\xBB\xBF" + texto
            : prueba::guardado(texto, forma == 3 ? prueba::Forma::utf16be : prueba::Forma::utf16le);
        SCOPED_TRACE("vuelta " + std::to_string(vuelta));
        comoLaReferencia(arbol, datos);
    }
}

} // namespace
