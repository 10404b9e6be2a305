// SPDX-License-Identifier: MIT
// The command line's conversion of bytes to text, without Qt, against Qt's own: the
// decoder the window's controls use (a leading U+FEFF kept) and QString::fromUtf8 (a
// leading byte-order mark dropped).
#include "util/utf8.h"

#include "plataforma/terminal.h"

#include <QString>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using util::MarcaInicial;
using util::utf8Reparado;
using namespace std::string_view_literals;

std::string porElDecodificador(std::string_view bytes)
{
    QStringDecoder decodificador(QStringConverter::Utf8,
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString texto
        = decodificador(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return texto.toStdString();
}

std::string porFromUtf8(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

std::string hex(std::string_view bytes)
{
    static constexpr char cifras[] = "0123456789ABCDEF";
    std::string s;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        s += cifras[b >> 4];
        s += cifras[b & 15];
        s += ' ';
    }
    return s;
}

// Compares one sequence both ways; records at most a few differences, so a fault shows
// its bytes without flooding the output.
class Comparacion
{
public:
    void comparar(std::string_view bytes)
    {
        ++vistas;
        const std::string nuestro = utf8Reparado(bytes);
        const std::string qt = porElDecodificador(bytes);
        if (nuestro != qt)
            anotar("decodificador", bytes, nuestro, qt);
        const std::string sinMarca = utf8Reparado(bytes, MarcaInicial::quitar);
        const std::string qtSinMarca = porFromUtf8(bytes);
        if (sinMarca != qtSinMarca)
            anotar("fromUtf8", bytes, sinMarca, qtSinMarca);
    }

    std::uint64_t vistas = 0;
    std::uint64_t distintas = 0;

private:
    void anotar(const char *contra, std::string_view bytes, const std::string &nuestro,
        const std::string &qt)
    {
        if (++distintas <= 8)
            ADD_FAILURE() << contra << ": bytes " << hex(bytes) << "dan " << hex(nuestro)
                          << "y Qt da " << hex(qt);
    }
};

// The bytes where UTF-8's rules change: ASCII's ends, the continuation bytes' ends and
// the second-byte limits of E0, ED, F0 and F4, the lead bytes that can never start a
// character (C0, C1, F5 to FF) and the first of each lead range.
constexpr std::array<unsigned char, 22> bordes {0x00, 0x41, 0x7F, 0x80, 0x81, 0x8F, 0x90, 0x9F,
    0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFE, 0xFF};

TEST(Utf8Reparado, IgualQueQtEnCadaSecuenciaDeUnoADosYTresBytes)
{
    Comparacion c;
    c.comparar("");
    std::string bytes;
    for (unsigned largo = 1; largo <= 3; ++largo) {
        bytes.assign(largo, '\0');
        for (std::uint32_t n = 0; n < (1u << (8 * largo)); ++n) {
            for (unsigned k = 0; k < largo; ++k)
                bytes[k] = static_cast<char>(n >> (8 * k));
            c.comparar(bytes);
        }
    }
    EXPECT_EQ(c.vistas, 1u + 256u + 65536u + 16777216u);
    EXPECT_EQ(c.distintas, 0u);
}

// Every 4-byte sequence would be 2^32 pairs of Qt conversions, minutes of them: every
// first byte with every border byte after it, and every sequence that a four-byte lead
// (F0 to F4) begins with any second byte.
TEST(Utf8Reparado, IgualQueQtEnCuatroBytesDeCadaPrimeroConLosBordes)
{
    Comparacion c;
    std::string bytes(4, '\0');
    for (unsigned primero = 0; primero < 256; ++primero)
        for (const unsigned char b : bordes)
            for (const unsigned char d : bordes)
                for (const unsigned char e : bordes) {
                    bytes = {static_cast<char>(primero), static_cast<char>(b), static_cast<char>(d),
                        static_cast<char>(e)};
                    c.comparar(bytes);
                }
    for (unsigned primero = 0xF0; primero <= 0xF4; ++primero)
        for (unsigned segundo = 0; segundo < 256; ++segundo)
            for (const unsigned char d : bordes)
                for (const unsigned char e : bordes) {
                    bytes = {static_cast<char>(primero), static_cast<char>(segundo),
                        static_cast<char>(d), static_cast<char>(e)};
                    c.comparar(bytes);
                }
    EXPECT_EQ(c.distintas, 0u);
}

// Longer texts: valid runs between faults, a fault at either end, and the byte-order mark
// at the start, in the middle, twice.
TEST(Utf8Reparado, TextosConFallosEntreTramosValidos)
{
    const std::string_view casos[] = {
        "ruta/á/€/😀.inf",
        "\xEF\xBB\xBF"
        "BOM al principio",
        "\xEF\xBB\xBF\xEF\xBB\xBF"
        "dos marcas",
        "en medio \xEF\xBB\xBF marca",
        "\xEF\xBB"
        "marca cortada",
        "cortado al final \xF0\x9F\x98",
        "\xC3"
        "empieza mal",
        "mezcla \xE2\x82 \xE2\x82\xAC \xED\xA0\x80 \xF4\x90\x80\x80 \xC0\xAF \xFF fin",
        "\xE2\x82\xE2\x82\xAC seguido de uno bueno",
        "nulo \0 en medio"sv,
    };
    for (const std::string_view caso : casos) {
        SCOPED_TRACE(hex(caso));
        EXPECT_EQ(utf8Reparado(caso), porElDecodificador(caso));
        EXPECT_EQ(utf8Reparado(caso, MarcaInicial::quitar), porFromUtf8(caso));
        EXPECT_TRUE(util::esUtf8(utf8Reparado(caso)));
        // What the command line prints is this same text.
        EXPECT_EQ(plataforma::comoLoMuestraUnControl(caso), utf8Reparado(caso));
    }
    // Valid text comes back unchanged, and each bad byte is one U+FFFD of its own.
    EXPECT_EQ(utf8Reparado("ruta/á/€/😀.inf"), "ruta/á/€/😀.inf");
    EXPECT_EQ(utf8Reparado("a\xE0\x80\x80"
                           "b"),
        "a\uFFFD\uFFFD\uFFFD"
        "b");
    EXPECT_EQ(utf8Reparado("\xEF\xBB\xBF"
                           "x",
                  MarcaInicial::quitar),
        "x");
    EXPECT_EQ(utf8Reparado("\xEF\xBB\xBF"
                           "x"),
        "\uFEFF"
        "x");
}

} // namespace
