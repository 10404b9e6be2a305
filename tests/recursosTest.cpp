// SPDX-License-Identifier: MIT
// The program's identity: the version resource as a Windows build compiles it, the icon
// file image by image, the tool that draws it, and what `cmake --install` puts in place.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

const QString fuentes = QStringLiteral(QUELVAR_FUENTES);
const QString recursos = fuentes + QStringLiteral("/resources");

QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Little-endian reads that fail the test instead of running off the end.
class Lector
{
public:
    explicit Lector(QByteArray datos)
        : datos_(std::move(datos))
    { }

    bool cabe(qsizetype pos, qsizetype n) const
    {
        return pos >= 0 && n >= 0 && pos + n <= datos_.size();
    }
    std::uint32_t u8(qsizetype pos) const { return byte(pos); }
    std::uint32_t u16(qsizetype pos) const { return byte(pos) | (byte(pos + 1) << 8); }
    std::uint32_t u32(qsizetype pos) const { return u16(pos) | (u16(pos + 2) << 16); }
    std::uint32_t be32(qsizetype pos) const
    {
        return (byte(pos) << 24) | (byte(pos + 1) << 16) | (byte(pos + 2) << 8) | byte(pos + 3);
    }
    // A zero-terminated UTF-16 string from `pos`; `fin` is left after its terminator.
    QString utf16(qsizetype pos, qsizetype &fin) const
    {
        QString s;
        while (cabe(pos, 2) && u16(pos) != 0) {
            s.append(QChar(static_cast<char16_t>(u16(pos))));
            pos += 2;
        }
        fin = pos + 2;
        return s;
    }
    QByteArray trozo(qsizetype pos, qsizetype n) const
    {
        return cabe(pos, n) ? datos_.mid(pos, n) : QByteArray();
    }
    qsizetype size() const { return datos_.size(); }

private:
    std::uint32_t byte(qsizetype pos) const
    {
        if (!cabe(pos, 1)) {
            ADD_FAILURE() << "lectura fuera del archivo en " << pos;
            return 0;
        }
        return static_cast<unsigned char>(datos_[pos]);
    }
    QByteArray datos_;
};

qsizetype alinear4(qsizetype n)
{
    return (n + 3) & ~qsizetype(3);
}

// One entry of a compiled resource file (.res).
struct Recurso
{
    std::uint32_t tipo = 0;
    std::uint32_t nombre = 0;
    std::uint32_t idioma = 0;
    QByteArray datos;
};

// The entries of a .res file. Types and names here are all numeric (0xFFFF, id).
std::vector<Recurso> leerRes(const QByteArray &res)
{
    const Lector l(res);
    std::vector<Recurso> salida;
    qsizetype pos = 0;
    while (pos + 32 <= l.size()) {
        const qsizetype tamDatos = l.u32(pos);
        const qsizetype tamCabecera = l.u32(pos + 4);
        Recurso r;
        EXPECT_EQ(l.u16(pos + 8), 0xFFFFu);
        r.tipo = l.u16(pos + 10);
        EXPECT_EQ(l.u16(pos + 12), 0xFFFFu);
        r.nombre = l.u16(pos + 14);
        r.idioma = l.u16(pos + 22);
        r.datos = l.trozo(pos + tamCabecera, tamDatos);
        if (tamDatos > 0 || r.tipo != 0)
            salida.push_back(r);
        pos = alinear4(pos + tamCabecera + tamDatos);
    }
    EXPECT_EQ(pos, l.size());
    return salida;
}

// A node of the version information tree: key, value bytes, children.
struct Nodo
{
    QString clave;
    std::uint32_t tipo = 0;
    QByteArray valor;
    std::vector<Nodo> hijos;
};

Nodo leerNodo(const Lector &l, qsizetype pos)
{
    Nodo n;
    const qsizetype largo = l.u16(pos);
    const qsizetype largoValor = l.u16(pos + 2);
    n.tipo = l.u16(pos + 4);
    qsizetype cursor = 0;
    n.clave = l.utf16(pos + 6, cursor);
    cursor = alinear4(cursor);
    // Text values count UTF-16 units, binary ones bytes.
    const qsizetype bytesValor = n.tipo == 1 ? largoValor * 2 : largoValor;
    n.valor = l.trozo(cursor, bytesValor);
    cursor = alinear4(cursor + bytesValor);
    while (cursor < pos + largo) {
        Nodo hijo = leerNodo(l, cursor);
        const qsizetype largoHijo = l.u16(cursor);
        if (largoHijo == 0)
            break;
        n.hijos.push_back(std::move(hijo));
        cursor = alinear4(cursor + largoHijo);
    }
    return n;
}

QString textoUtf16(const QByteArray &valor)
{
    QString s;
    for (qsizetype i = 0; i + 1 < valor.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(
            static_cast<unsigned char>(valor[i]) | (static_cast<unsigned char>(valor[i + 1]) << 8));
        if (c == 0)
            break;
        s.append(QChar(c));
    }
    return s;
}

// Runs a tool to its end; a tool that cannot start fails the test (it is not skipped).
std::optional<QString> ejecutar(const QString &programa, const QStringList &argumentos)
{
    QProcess proceso;
    proceso.setProcessChannelMode(QProcess::MergedChannels);
    proceso.start(programa, argumentos);
    if (!proceso.waitForStarted(30000)) {
        ADD_FAILURE() << "no arranca " << programa.toStdString() << ": "
                      << proceso.errorString().toStdString();
        return std::nullopt;
    }
    if (!proceso.waitForFinished(120000)) {
        proceso.kill();
        proceso.waitForFinished();
        ADD_FAILURE() << programa.toStdString() << " no termina";
        return std::nullopt;
    }
    const QString salida = QString::fromLocal8Bit(proceso.readAll());
    if (proceso.exitStatus() != QProcess::NormalExit || proceso.exitCode() != 0) {
        ADD_FAILURE() << programa.toStdString() << " falla (" << proceso.exitCode()
                      << "): " << salida.toStdString();
        return std::nullopt;
    }
    return salida;
}

// Compiles a resource script as a Windows build does (the Debian cross tools have no
// compiler of their own, so the host's preprocessor serves).
std::optional<QByteArray> compilarRc(const QString &script, const QString &destino)
{
    if (!ejecutar(QStringLiteral("x86_64-w64-mingw32-windres"),
            {QStringLiteral("--preprocessor=cpp"), QStringLiteral("--include-dir=") + recursos,
                QStringLiteral("-i"), script, QStringLiteral("-O"), QStringLiteral("res"),
                QStringLiteral("-o"), destino}))
        return std::nullopt;
    return leer(destino);
}

const Recurso *buscar(
    const std::vector<Recurso> &recursos, std::uint32_t tipo, std::uint32_t nombre)
{
    for (const Recurso &r : recursos)
        if (r.tipo == tipo && r.nombre == nombre)
            return &r;
    return nullptr;
}

constexpr std::uint32_t rtIcono = 3, rtGrupoIconos = 14, rtVersion = 16;
constexpr std::uint32_t espanol = 0x0C0A;

// The nine images, in order: (side in pixels, bits per pixel).
const std::vector<std::pair<int, int>> imagenesEsperadas {
    {48, 4}, {32, 4}, {16, 4}, {48, 8}, {32, 8}, {16, 8}, {48, 32}, {32, 32}, {16, 32}};

// One image of an icon file: its directory entry and its bytes.
struct ImagenIco
{
    int ancho = 0, alto = 0, colores = 0, planos = 0, bits = 0;
    QByteArray datos;
};

std::vector<ImagenIco> leerIco(const QByteArray &ico)
{
    const Lector l(ico);
    std::vector<ImagenIco> imagenes;
    EXPECT_EQ(l.u16(0), 0u);
    EXPECT_EQ(l.u16(2), 1u); // an icon, not a cursor
    const std::uint32_t cuantas = l.u16(4);
    for (std::uint32_t i = 0; i < cuantas; ++i) {
        const qsizetype e = 6 + 16 * qsizetype(i);
        ImagenIco img;
        img.ancho = static_cast<int>(l.u8(e) ? l.u8(e) : 256);
        img.alto = static_cast<int>(l.u8(e + 1) ? l.u8(e + 1) : 256);
        img.colores = static_cast<int>(l.u8(e + 2));
        img.planos = static_cast<int>(l.u16(e + 4));
        img.bits = static_cast<int>(l.u16(e + 6));
        const qsizetype tam = l.u32(e + 8), desde = l.u32(e + 12);
        EXPECT_TRUE(l.cabe(desde, tam)) << "imagen " << i;
        img.datos = l.trozo(desde, tam);
        imagenes.push_back(img);
    }
    return imagenes;
}

// Side and bit count of an image as its own header gives them: a bitmap header (whose
// height counts the colour rows and the mask together) or a PNG's IHDR.
struct Cabecera
{
    int lado = 0;
    int bits = 0;
    bool png = false;
};

Cabecera cabeceraDe(const QByteArray &datos)
{
    const Lector l(datos);
    Cabecera c;
    if (datos.startsWith("\x89PNG\r\n\x1a\n")) {
        c.png = true;
        EXPECT_EQ(datos.mid(12, 4), QByteArray("IHDR"));
        c.lado = static_cast<int>(l.be32(16));
        EXPECT_EQ(l.be32(20), l.be32(16));
        const int profundidad = static_cast<int>(l.u8(24)), tipoColor = static_cast<int>(l.u8(25));
        c.bits = tipoColor == 6 ? 4 * profundidad : tipoColor == 3 ? profundidad : -1;
        return c;
    }
    EXPECT_EQ(l.u32(0), 40u) << "BITMAPINFOHEADER";
    c.lado = static_cast<int>(l.u32(4));
    EXPECT_EQ(l.u32(8), 2 * l.u32(4)) << "alto: filas de color y de máscara";
    EXPECT_EQ(l.u16(12), 1u) << "planos";
    c.bits = static_cast<int>(l.u16(14));
    EXPECT_EQ(l.u32(16), 0u) << "sin compresión";
    return c;
}

// The RGBA of pixel (x, y), top row first, of a 32-bit icon image.
QRgb pixel32(const QByteArray &datos, int lado, int x, int y)
{
    const Lector l(datos);
    const qsizetype p = 40 + (qsizetype(lado - 1 - y) * lado + x) * 4;
    return qRgba(static_cast<int>(l.u8(p + 2)), static_cast<int>(l.u8(p + 1)),
        static_cast<int>(l.u8(p)), static_cast<int>(l.u8(p + 3)));
}

TEST(Recursos, BloqueDeVersionCompiladoYLeido)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const auto res = compilarRc(recursos + QStringLiteral("/quelvar.rc"), tmp.filePath("q.res"));
    ASSERT_TRUE(res.has_value());
    const std::vector<Recurso> entradas = leerRes(*res);
    const Recurso *version = buscar(entradas, rtVersion, 1);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->idioma, espanol);

    const Lector l(version->datos);
    const Nodo raiz = leerNodo(l, 0);
    EXPECT_EQ(raiz.clave, QStringLiteral("VS_VERSION_INFO"));
    ASSERT_EQ(raiz.valor.size(), 52);
    const Lector fijo(raiz.valor);
    // The four numbers of project(VERSION); the strings write them as "1.00.0007": the
    // major, the minor in two digits and the last part in four, the third part being 0.
    const QStringList partes = QStringLiteral(QUELVAR_VERSION).split(QLatin1Char('.'));
    ASSERT_EQ(partes.size(), 4);
    const std::uint32_t v[4]
        = {partes[0].toUInt(), partes[1].toUInt(), partes[2].toUInt(), partes[3].toUInt()};
    ASSERT_EQ(v[2], 0u);
    const std::string textoVersion = QStringLiteral("%1.%2.%3")
                                         .arg(v[0])
                                         .arg(v[1], 2, 10, QLatin1Char('0'))
                                         .arg(v[3], 4, 10, QLatin1Char('0'))
                                         .toStdString();
    struct Campo
    {
        const char *nombre;
        qsizetype pos;
        std::uint32_t valor;
    };
    const Campo campos[] = {
        {"dwSignature", 0, 0xFEEF04BD},
        {"dwFileVersionMS", 8, (v[0] << 16) | v[1]},
        {"dwFileVersionLS", 12, (v[2] << 16) | v[3]},
        {"dwProductVersionMS", 16, (v[0] << 16) | v[1]},
        {"dwProductVersionLS", 20, (v[2] << 16) | v[3]},
        {"dwFileFlagsMask", 24, 0},
        {"dwFileFlags", 28, 0},
        {"dwFileOS", 32, 4},
        {"dwFileType", 36, 1},
        {"dwFileSubtype", 40, 0},
        {"dwFileDateMS", 44, 0},
        {"dwFileDateLS", 48, 0},
    };
    for (const Campo &c : campos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(fijo.u32(c.pos), c.valor);
    }

    ASSERT_EQ(raiz.hijos.size(), 2u);
    const Nodo &cadenas = raiz.hijos[0];
    EXPECT_EQ(cadenas.clave, QStringLiteral("StringFileInfo"));
    ASSERT_EQ(cadenas.hijos.size(), 1u);
    const Nodo &tabla = cadenas.hijos[0];
    EXPECT_EQ(tabla.clave, QStringLiteral("0C0A04B0"));
    const std::vector<std::pair<std::string, std::string>> esperadas {
        {"Comments", "Herramienta para buscar drivers en base a id de hardware"},
        {"CompanyName", "Proyecto quelvar"},
        {"FileDescription",
            "Busca coincidencias de id de hardware en directorios contenedores de drivers"},
        {"ProductName", "quelvar"},
        {"FileVersion", textoVersion},
        {"ProductVersion", textoVersion},
        {"InternalName", "quelvar"},
        {"OriginalFilename", "quelvar.exe"},
    };
    std::vector<std::pair<std::string, std::string>> leidas;
    for (const Nodo &n : tabla.hijos) {
        EXPECT_EQ(n.tipo, 1u) << n.clave.toStdString();
        leidas.emplace_back(n.clave.toStdString(), textoUtf16(n.valor).toStdString());
    }
    EXPECT_EQ(leidas, esperadas);

    const Nodo &variables = raiz.hijos[1];
    EXPECT_EQ(variables.clave, QStringLiteral("VarFileInfo"));
    ASSERT_EQ(variables.hijos.size(), 1u);
    EXPECT_EQ(variables.hijos[0].clave, QStringLiteral("Translation"));
    ASSERT_EQ(variables.hijos[0].valor.size(), 4);
    const Lector traduccion(variables.hijos[0].valor);
    EXPECT_EQ(traduccion.u16(0), espanol);
    EXPECT_EQ(traduccion.u16(2), 1200u);
}

TEST(Recursos, IconoConNueveImagenesSegunSusCabeceras)
{
    const QByteArray ico = leer(recursos + QStringLiteral("/quelvar.ico"));
    ASSERT_FALSE(ico.isEmpty());
    const std::vector<ImagenIco> imagenes = leerIco(ico);
    ASSERT_EQ(imagenes.size(), imagenesEsperadas.size());
    for (std::size_t i = 0; i < imagenes.size(); ++i) {
        const auto [lado, bits] = imagenesEsperadas[i];
        SCOPED_TRACE("imagen " + std::to_string(i + 1));
        const ImagenIco &img = imagenes[i];
        EXPECT_EQ(img.ancho, lado);
        EXPECT_EQ(img.alto, lado);
        const Cabecera c = cabeceraDe(img.datos);
        EXPECT_EQ(c.lado, lado);
        EXPECT_EQ(c.bits, bits);
        if (c.png)
            continue;
        // The whole bitmap is there: header, palette, colour rows, mask rows.
        const auto fila = [](int bitsFila) { return qsizetype((bitsFila + 31) / 32 * 4); };
        const qsizetype paleta = bits <= 8 ? (qsizetype(1) << bits) * 4 : 0;
        EXPECT_EQ(img.datos.size(), 40 + paleta + (fila(lado * bits) + fila(lado)) * lado);
    }
}

// What the icon shows, read from its 48-pixel true-colour image: a blue screen, a brown
// handle before the monitor's lower left corner, a light lens, and transparent corners.
TEST(Recursos, IconoMuestraMonitorYLupa)
{
    const std::vector<ImagenIco> imagenes
        = leerIco(leer(recursos + QStringLiteral("/quelvar.ico")));
    ASSERT_EQ(imagenes.size(), 9u);
    const QByteArray &img = imagenes[6].datos;
    ASSERT_EQ(cabeceraDe(img).bits, 32);
    auto azul = [](QRgb p) { return qBlue(p) > 180 && qRed(p) < 60 && qAlpha(p) == 255; };
    auto marron = [](QRgb p) {
        return qRed(p) > qGreen(p) && qGreen(p) > qBlue(p) && qRed(p) >= 100 && qRed(p) < 220
            && qBlue(p) < 80 && qAlpha(p) == 255;
    };
    EXPECT_TRUE(azul(pixel32(img, 48, 36, 12)));
    EXPECT_TRUE(azul(pixel32(img, 48, 30, 25)));
    EXPECT_TRUE(marron(pixel32(img, 48, 8, 40)));
    const QRgb lente = pixel32(img, 48, 19, 31);
    EXPECT_GT(qRed(lente), 180);
    EXPECT_GT(qBlue(lente), 200);
    EXPECT_EQ(qAlpha(pixel32(img, 48, 0, 0)), 0);
    EXPECT_EQ(qAlpha(pixel32(img, 48, 47, 47)), 0);
    // The paletted images show the same picture: the screen's pixel is a blue entry.
    for (int i : {0, 3}) {
        SCOPED_TRACE(i);
        const Lector l(imagenes[static_cast<std::size_t>(i)].datos);
        const int bits = static_cast<int>(l.u16(14));
        const qsizetype inicioFilas = 40 + (qsizetype(1) << bits) * 4;
        const qsizetype fila = (48 * bits + 31) / 32 * 4;
        const qsizetype byte = inicioFilas + (47 - 12) * fila + 36 * bits / 8;
        const std::uint32_t indice = bits == 8 ? l.u8(byte) : (l.u8(byte) >> 4) & 0xF;
        const qsizetype entrada = 40 + qsizetype(indice) * 4;
        EXPECT_GT(l.u8(entrada), 180u); // blue
        EXPECT_LT(l.u8(entrada + 2), 60u); // red
    }
}

TEST(Recursos, ElProgramaDelIconoLoRehaceIgual)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    ASSERT_TRUE(ejecutar(QStringLiteral(QUELVAR_ICONO), {tmp.path()}).has_value());
    for (const char *nombre : {"quelvar.ico", "quelvar-16.png", "quelvar-32.png", "quelvar-48.png",
             "quelvar-64.png", "quelvar-128.png", "quelvar-256.png", "quelvar.svg"}) {
        SCOPED_TRACE(nombre);
        const QByteArray nuevo = leer(tmp.filePath(QString::fromLatin1(nombre)));
        ASSERT_FALSE(nuevo.isEmpty());
        EXPECT_TRUE(nuevo == leer(recursos + QLatin1Char('/') + QString::fromLatin1(nombre)));
    }
    // A folder it cannot write to is an error, not a silent success.
    QProcess proceso;
    proceso.start(QStringLiteral(QUELVAR_ICONO), {tmp.filePath("no/existe")});
    ASSERT_TRUE(proceso.waitForFinished(30000));
    EXPECT_NE(proceso.exitCode(), 0);
}

// The desktop's PNGs are compressed: below two thirds of their bytes unpacked (4 a pixel;
// stored blocks would take more than all of them), and they read back at their size.
TEST(Recursos, PngComprimidos)
{
    for (int lado : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(lado);
        const QString ruta = recursos + QStringLiteral("/quelvar-%1.png").arg(lado);
        QImage png;
        ASSERT_TRUE(png.load(ruta));
        EXPECT_EQ(png.size(), QSize(lado, lado));
        EXPECT_LT(leer(ruta).size(), lado * lado * 4 * 2 / 3);
    }
}

// The PNGs for the desktop are the icon's true-colour images, pixel for pixel; the
// program's own window icon is the icon file itself.
TEST(Recursos, PngYIconoDeLaVentanaSonLasMismasImagenes)
{
    const QByteArray ico = leer(recursos + QStringLiteral("/quelvar.ico"));
    const std::vector<ImagenIco> imagenes = leerIco(ico);
    ASSERT_EQ(imagenes.size(), 9u);
    for (std::size_t i = 6; i < 9; ++i) {
        const int lado = imagenes[i].ancho;
        SCOPED_TRACE(lado);
        QImage png;
        ASSERT_TRUE(png.load(recursos + QStringLiteral("/quelvar-%1.png").arg(lado)));
        ASSERT_EQ(png.size(), QSize(lado, lado));
        png = png.convertToFormat(QImage::Format_ARGB32);
        int distintos = 0;
        for (int y = 0; y < lado; ++y)
            for (int x = 0; x < lado; ++x)
                distintos += png.pixel(x, y) != pixel32(imagenes[i].datos, lado, x, y);
        EXPECT_EQ(distintos, 0);
    }
    EXPECT_TRUE(leer(QStringLiteral(":/quelvar.ico")) == ico);
}

// The larger desktop images and the scalable one are the same drawing: the scalable image,
// as rsvg draws it, differs from the bitmap of the same size only where edges are smoothed.
TEST(Recursos, ImagenesGrandesYEscalableSonElMismoDibujo)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Premultiplied, so a transparent pixel's colour does not count.
    const auto diferencia = [](QRgb a, QRgb b) {
        const QRgb pa = qPremultiply(a), pb = qPremultiply(b);
        return std::max({std::abs(qRed(pa) - qRed(pb)), std::abs(qGreen(pa) - qGreen(pb)),
            std::abs(qBlue(pa) - qBlue(pb)), std::abs(qAlpha(pa) - qAlpha(pb))});
    };
    for (int lado : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(lado);
        QImage png;
        ASSERT_TRUE(png.load(recursos + QStringLiteral("/quelvar-%1.png").arg(lado)));
        ASSERT_EQ(png.size(), QSize(lado, lado));
        png = png.convertToFormat(QImage::Format_ARGB32);
        const auto en = [&png, lado](double x, double y) {
            return png.pixel(static_cast<int>(x * lado / 48), static_cast<int>(y * lado / 48));
        };
        EXPECT_GT(qBlue(en(36.5, 12.5)), 180);
        EXPECT_LT(qRed(en(36.5, 12.5)), 60);
        EXPECT_GT(qRed(en(8.5, 40.5)), qBlue(en(8.5, 40.5)) + 50);
        EXPECT_EQ(qAlpha(en(0.2, 0.2)), 0);
        EXPECT_EQ(qAlpha(en(47.8, 47.8)), 0);

        // Below 48 pixels the two ways of smoothing edges part too much to compare.
        if (lado < 48)
            continue;
        const QString dibujada = tmp.filePath(QStringLiteral("svg-%1.png").arg(lado));
        ASSERT_TRUE(ejecutar(QStringLiteral("rsvg-convert"),
            {QStringLiteral("-w"), QString::number(lado), QStringLiteral("-h"),
                QString::number(lado), recursos + QStringLiteral("/quelvar.svg"),
                QStringLiteral("-o"), dibujada})
                        .has_value());
        QImage svg;
        ASSERT_TRUE(svg.load(dibujada));
        ASSERT_EQ(svg.size(), QSize(lado, lado));
        svg = svg.convertToFormat(QImage::Format_ARGB32);
        long suma = 0;
        int muyDistintos = 0;
        for (int y = 0; y < lado; ++y) {
            for (int x = 0; x < lado; ++x) {
                const int d = diferencia(png.pixel(x, y), svg.pixel(x, y));
                suma += d;
                muyDistintos += d > 64;
            }
        }
        EXPECT_LT(static_cast<double>(suma) / (lado * lado), 2.0);
        EXPECT_LE(muyDistintos, lado * lado / 100);
    }
}

TEST(Recursos, WindresAceptaUnScriptQueNombraElIcono)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString script = tmp.filePath("icono.rc");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("LANGUAGE 0x0A, 0x03\n1 ICON \"quelvar.ico\"\n");
    f.close();
    const auto res = compilarRc(script, tmp.filePath("icono.res"));
    ASSERT_TRUE(res.has_value());
    const std::vector<Recurso> entradas = leerRes(*res);
    const Recurso *grupo = buscar(entradas, rtGrupoIconos, 1);
    ASSERT_NE(grupo, nullptr);
    EXPECT_EQ(grupo->idioma, espanol);

    // The group lists the nine images in order; each is an icon resource with the same
    // bytes as in the icon file.
    const Lector l(grupo->datos);
    ASSERT_EQ(l.u16(4), 9u);
    const std::vector<ImagenIco> imagenes
        = leerIco(leer(recursos + QStringLiteral("/quelvar.ico")));
    ASSERT_EQ(imagenes.size(), 9u);
    for (std::uint32_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i + 1);
        const qsizetype e = 6 + 14 * qsizetype(i);
        EXPECT_EQ(l.u8(e), static_cast<std::uint32_t>(imagenesEsperadas[i].first));
        EXPECT_EQ(l.u16(e + 6), static_cast<std::uint32_t>(imagenesEsperadas[i].second));
        const Recurso *imagen = buscar(entradas, rtIcono, l.u16(e + 12));
        ASSERT_NE(imagen, nullptr);
        EXPECT_TRUE(imagen->datos == imagenes[i].datos);
    }
    // The program's own script names the same icon.
    const auto completo
        = compilarRc(recursos + QStringLiteral("/quelvar.rc"), tmp.filePath("q.res"));
    ASSERT_TRUE(completo.has_value());
    const std::vector<Recurso> todas = leerRes(*completo);
    const Recurso *grupoPrograma = buscar(todas, rtGrupoIconos, 1);
    ASSERT_NE(grupoPrograma, nullptr);
    EXPECT_TRUE(grupoPrograma->datos == grupo->datos);
    int grupos = 0;
    for (const Recurso &r : todas)
        grupos += r.tipo == rtGrupoIconos;
    EXPECT_EQ(grupos, 1);
}

// What `cmake --install` puts in place for a desktop and a distribution, checked with the
// desktop's and AppStream's own validators.
TEST(Recursos, InstalacionParaElEscritorio)
{
    QTemporaryDir prefijo;
    ASSERT_TRUE(prefijo.isValid());
    ASSERT_TRUE(ejecutar(QStringLiteral(QUELVAR_CMAKE),
        {QStringLiteral("--install"), QStringLiteral(QUELVAR_COMPILACION),
            QStringLiteral("--prefix"), prefijo.path()})
                    .has_value());
    const QDir d(prefijo.path());
    for (const char *nombre : {"bin/quelvar", "bin/quelvar-cli"}) {
        SCOPED_TRACE(nombre);
        const QFileInfo programa(d.filePath(QString::fromLatin1(nombre)));
        EXPECT_TRUE(programa.isFile());
        EXPECT_TRUE(programa.isExecutable());
    }
    for (int lado : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(lado);
        const QString ruta = QStringLiteral("share/icons/hicolor/%1x%1/apps/quelvar.png").arg(lado);
        EXPECT_TRUE(
            leer(d.filePath(ruta)) == leer(recursos + QStringLiteral("/quelvar-%1.png").arg(lado)));
    }
    EXPECT_TRUE(leer(d.filePath("share/icons/hicolor/scalable/apps/quelvar.svg"))
        == leer(recursos + QStringLiteral("/quelvar.svg")));

    const QString id = QStringLiteral(QUELVAR_ID_APLICACION);
    const QString rutaEntrada = d.filePath(QStringLiteral("share/applications/%1.desktop").arg(id));
    const QString entrada = QString::fromUtf8(leer(rutaEntrada));
    QStringList lineas = entrada.split(QLatin1Char('\n'));
    // Comments (the licence line) may come before the group.
    while (!lineas.isEmpty() && lineas.first().startsWith(QLatin1Char('#')))
        lineas.removeFirst();
    ASSERT_FALSE(lineas.isEmpty());
    EXPECT_EQ(lineas.first(), QStringLiteral("[Desktop Entry]"));
    for (const char *linea : {"Type=Application", "Exec=quelvar", "Icon=quelvar", "Name=quelvar",
             "Terminal=false", "Comment=Find the driver package that belongs to a hardware ID",
             "Comment[es]=Herramienta para buscar drivers en base a id de hardware",
             "StartupWMClass=quelvar"}) {
        SCOPED_TRACE(linea);
        EXPECT_TRUE(lineas.contains(QString::fromUtf8(linea)));
    }
    // Only IDs of PCI devices are searched for: nothing promises USB.
    EXPECT_FALSE(entrada.contains(QStringLiteral("USB"), Qt::CaseInsensitive));
    // No error and not even a hint.
    const auto validacion = ejecutar(QStringLiteral("desktop-file-validate"), {rutaEntrada});
    ASSERT_TRUE(validacion.has_value());
    EXPECT_EQ(validacion->toStdString(), "");

    const QString metainfo = d.filePath(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(id));
    const QString datos = QString::fromUtf8(leer(metainfo));
    EXPECT_TRUE(datos.contains(QStringLiteral("<id>%1</id>").arg(id)));
    EXPECT_TRUE(datos.contains(
        QStringLiteral("<release version=\"%1\"").arg(QStringLiteral(QUELVAR_VERSION))));
    EXPECT_TRUE(datos.contains(
        QStringLiteral("<launchable type=\"desktop-id\">%1.desktop</launchable>").arg(id)));
    EXPECT_TRUE(ejecutar(QStringLiteral("appstreamcli"),
        {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo})
                    .has_value());

    // The manual page and each package's documents, compressed as Debian wants: gzip with
    // no name nor time (bytes 4 to 7 zero). quelvar's page is a link to quelvar-cli's.
    EXPECT_EQ(QFileInfo(d.filePath("share/man/man1/quelvar.1.gz")).symLinkTarget(),
        QFileInfo(d.filePath("share/man/man1/quelvar-cli.1.gz")).absoluteFilePath());
    for (const char *nombre : {"share/man/man1/quelvar.1.gz", "share/man/man1/quelvar-cli.1.gz",
             "share/doc/quelvar/changelog.gz", "share/doc/quelvar-cli/changelog.gz"}) {
        SCOPED_TRACE(nombre);
        const QByteArray gz = leer(d.filePath(QString::fromLatin1(nombre)));
        ASSERT_GT(gz.size(), 10);
        EXPECT_TRUE(gz.startsWith("\x1f\x8b\x08"));
        EXPECT_EQ(gz[3], '\0');
        EXPECT_TRUE(gz.mid(4, 4) == QByteArray(4, '\0'));
    }
    const auto manual = ejecutar(QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("gzip -dc \"$1\" | grep -c '^\\.SH'"),
            QStringLiteral("sh"), d.filePath("share/man/man1/quelvar.1.gz")});
    ASSERT_TRUE(manual.has_value());
    EXPECT_GE(manual->trimmed().toInt(), 8);
    for (const char *paquete : {"quelvar", "quelvar-cli"}) {
        SCOPED_TRACE(paquete);
        const QString copyright = QString::fromUtf8(
            leer(d.filePath(QStringLiteral("share/doc/%1/copyright").arg(QLatin1String(paquete)))));
        EXPECT_TRUE(copyright.contains(QStringLiteral("Los autores de quelvar")));
        EXPECT_TRUE(copyright.contains(QStringLiteral("License: Expat")));
    }
}

// A dock finds the window's entry by the window's WM_CLASS: the real program's window, on
// an X server of its own, is of the class the desktop entry names.
TEST(Recursos, ClaseDeLaVentanaComoLaEntrada)
{
    const QString entrada = QString::fromUtf8(
        leer(recursos + QStringLiteral("/%1.desktop").arg(QStringLiteral(QUELVAR_ID_APLICACION))));
    const QString clave = QStringLiteral("\nStartupWMClass=");
    const qsizetype desde = entrada.indexOf(clave);
    ASSERT_GE(desde, 0);
    const QString clase
        = entrada.mid(desde + clave.size()).section(QLatin1Char('\n'), 0, 0).trimmed();
    EXPECT_EQ(clase.toStdString(), "quelvar");

    // Waits (30 s at most) for the window by its title, prints its class, closes it. Under
    // AddressSanitizer the X libraries are not ours to check (see the middle-button paste).
    const QString guion = QStringLiteral(R"(if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0:detect_leaks=0"
fi
QT_QPA_PLATFORM=xcb "$1" & pid=$!
i=0
while :; do
    id=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Busqueda de drivers".*/\1/p' | head -n 1)
    [ -n "$id" ] && break
    i=$((i + 1))
    [ "$i" -lt 300 ] || { kill "$pid"; echo "sin ventana"; exit 1; }
    sleep 0.1
done
xprop -id "$id" WM_CLASS
kill "$pid"
)");
    const auto salida = ejecutar(QStringLiteral("xvfb-run"),
        {QStringLiteral("-a"), QStringLiteral("sh"), QStringLiteral("-c"), guion,
            QStringLiteral("sh"), QStringLiteral(QUELVAR_COMPILACION "/app/quelvar")});
    ASSERT_TRUE(salida.has_value());
    EXPECT_TRUE(salida->contains(QStringLiteral("WM_CLASS(STRING) = \"%1\", \"%1\"").arg(clase)))
        << salida->toStdString();
}

} // namespace
