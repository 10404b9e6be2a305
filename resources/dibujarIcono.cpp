// SPDX-License-Identifier: MIT
// Draws quelvar's icon: a monitor with a blue screen and, in front of its lower left
// corner, a magnifying glass with a brown handle. Writes DESTINO/quelvar.ico (nine images:
// 48, 32 and 16 pixels at 4, 8 and 32 bits per pixel, in that order), and for the Linux
// desktop DESTINO/quelvar-<n>.png (16, 32, 48, 64, 128 and 256 pixels, true colour) and
// DESTINO/quelvar.svg (the same shapes, scalable).
//
// Usage: quelvar_icono DESTINO
//
// Only the standard library and zlib: the output is the same bit for bit wherever Debian's
// zlib is, so the committed files can be checked against a fresh run.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

namespace {

// One sample of the drawing: its colour and the entry of the 16-colour palette that
// stands for the same part of the picture (the 16 colours have no brown, say).
struct Muestra
{
    double r = 0, g = 0, b = 0, a = 0;
    int indice16 = -1;
};

using Bytes = std::vector<std::uint8_t>;

// One image of the icon, colours in 0..255 with straight (not premultiplied) alpha.
struct Imagen
{
    int lado = 0;
    std::vector<std::array<std::uint8_t, 4>> pixeles; // r, g, b, a; top row first
    std::vector<int> indices16; // the 16-colour entry most samples of a pixel ask for; -1 none
};

// The drawing lives on a 48 by 48 grid, as a list of shapes; later shapes lie over earlier
// ones. The same list is sampled for the bitmaps and written out as the scalable image.

// A half-plane: the points p with (p - origen) . normal compared with `limite`, strictly
// (<) or not (>=) as `estricto` says; `mayor` turns the comparison round (> or >=).
struct Semiplano
{
    double ox, oy, nx, ny, limite;
    bool mayor;
    bool estricto;
};

struct Figura
{
    std::vector<Semiplano> lados; // all must hold
    // Optionally, a ring about (cx, cy): radio0 < r < radio1 (radio0 < 0: a disc).
    bool redonda = false;
    double cx = 0, cy = 0, radio0 = -1, radio1 = 0;
    // Its colour; with a vertical gradient, `color` at y1 and color + delta at y0.
    double r, g, b;
    int indice16;
    bool degradado = false;
    double dr = 0, dg = 0, db = 0, y0 = 0, alto = 1;
};

Semiplano desde(double x0, bool enX) // x >= x0 (or y >= x0)
{
    return {0, 0, enX ? 1.0 : 0.0, enX ? 0.0 : 1.0, x0, true, false};
}
Semiplano hasta(double x1, bool enX) // x < x1 (or y < x1)
{
    return {0, 0, enX ? 1.0 : 0.0, enX ? 0.0 : 1.0, x1, false, true};
}

Figura rectangulo(
    double x0, double y0, double x1, double y1, double r, double g, double b, int indice16)
{
    Figura f;
    f.lados = {desde(x0, true), hasta(x1, true), desde(y0, false), hasta(y1, false)};
    f.r = r;
    f.g = g;
    f.b = b;
    f.indice16 = indice16;
    return f;
}

// The handle's axis runs from the lens's centre towards (3, 45); `a` is the distance along
// it, `d` the signed distance across it.
constexpr double lupaX = 17, lupaY = 29;
constexpr double ejeX = -0.6585, ejeY = 0.7526; // unit vector along the handle

Figura mango(double a0, double a1, double d0, double d1, double r, double g, double b, int indice16)
{
    Figura f;
    f.lados = {{lupaX, lupaY, ejeX, ejeY, a0, true, true},
        {lupaX, lupaY, ejeX, ejeY, a1, false, true}, {lupaX, lupaY, ejeY, -ejeX, d0, true, true},
        {lupaX, lupaY, ejeY, -ejeX, d1, false, true}};
    f.r = r;
    f.g = g;
    f.b = b;
    f.indice16 = indice16;
    return f;
}

Figura circulo(double radio0, double radio1, double r, double g, double b, int indice16)
{
    Figura f;
    f.redonda = true;
    f.cx = lupaX;
    f.cy = lupaY;
    f.radio0 = radio0;
    f.radio1 = radio1;
    f.r = r;
    f.g = g;
    f.b = b;
    f.indice16 = indice16;
    return f;
}

const std::vector<Figura> &dibujo()
{
    static const std::vector<Figura> figuras = [] {
        std::vector<Figura> f;
        // Stand: the foot and the neck.
        f.push_back(rectangulo(13, 40, 39, 44, 64, 64, 64, 0));
        f.push_back(rectangulo(14, 40.8, 38, 43.2, 160, 160, 160, 7));
        f.push_back(rectangulo(21, 34, 31, 41, 64, 64, 64, 0));
        f.push_back(rectangulo(22, 34, 30, 40.8, 128, 128, 128, 8));
        // Casing with its outline, then the blue screen with a lighter band of glare.
        f.push_back(rectangulo(4, 3, 47, 36, 48, 48, 48, 0));
        f.push_back(rectangulo(5, 4, 46, 35, 192, 192, 192, 7));
        f.push_back(rectangulo(8, 7, 43, 31, 0, 0, 96, 4));
        Figura pantalla = rectangulo(9, 8, 42, 30, 0, 40, 200, 12);
        pantalla.degradado = true;
        pantalla.dr = 0;
        pantalla.dg = 40;
        pantalla.db = 55;
        pantalla.y0 = 8;
        pantalla.alto = 22;
        f.push_back(pantalla);
        Figura brillo = rectangulo(9, 8, 42, 30, 80, 150, 255, 14);
        brillo.lados.push_back({9, 8, 1, 1, 12, false, true});
        brillo.lados.push_back({9, 8, 1, 1, 7, true, true});
        f.push_back(brillo);
        // Magnifying glass: handle down to the left, then the rim and the lens.
        f.push_back(mango(7.5, 22, -3.6, 3.6, 60, 30, 10, 0));
        f.push_back(mango(8, 21.5, -2.6, 2.6, 140, 80, 30, 1));
        f.push_back(mango(8, 21.5, 0, 0.9, 190, 120, 60, 1));
        f.push_back(circulo(-1, 10, 32, 32, 32, 0));
        f.push_back(circulo(-1, 9, 168, 168, 176, 8));
        f.push_back(circulo(-1, 7, 200, 235, 250, 15));
        Figura reflejo = circulo(3.5, 5.2, 255, 255, 255, 14);
        reflejo.lados
            = {{lupaX, lupaY, 1, 0, -1, false, true}, {lupaX, lupaY, 0, 1, -1, false, true}};
        f.push_back(reflejo);
        return f;
    }();
    return figuras;
}

bool cumple(const Semiplano &s, double x, double y)
{
    const double v = (x - s.ox) * s.nx + (y - s.oy) * s.ny;
    if (s.mayor)
        return s.estricto ? v > s.limite : v >= s.limite;
    return s.estricto ? v < s.limite : v <= s.limite;
}

bool dentro(const Figura &f, double x, double y)
{
    for (const Semiplano &s : f.lados)
        if (!cumple(s, x, y))
            return false;
    if (!f.redonda)
        return true;
    const double hx = x - f.cx, hy = y - f.cy;
    const double r = std::sqrt(hx * hx + hy * hy);
    return r < f.radio1 && (f.radio0 < 0 || r > f.radio0);
}

Muestra colorEn(double x, double y)
{
    Muestra c;
    for (const Figura &f : dibujo()) {
        if (!dentro(f, x, y))
            continue;
        if (!f.degradado) {
            c = {f.r, f.g, f.b, 255, f.indice16};
            continue;
        }
        const double t = (y - f.y0) / f.alto;
        c = {f.r + f.dr * (1 - t), f.g + f.dg * (1 - t), f.b + f.db * (1 - t), 255, f.indice16};
    }
    return c;
}

// Each pixel is the average of 8 by 8 samples, so edges come out smooth at every size.
Imagen dibujar(int lado)
{
    constexpr int muestras = 8;
    Imagen img;
    img.lado = lado;
    const double escala = 48.0 / lado;
    for (int py = 0; py < lado; ++py) {
        for (int px = 0; px < lado; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            std::array<int, 17> votos {};
            for (int sy = 0; sy < muestras; ++sy) {
                for (int sx = 0; sx < muestras; ++sx) {
                    const Muestra c = colorEn((px + (sx + 0.5) / muestras) * escala,
                        (py + (sy + 0.5) / muestras) * escala);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                    ++votos[static_cast<std::size_t>(c.indice16 + 1)];
                }
            }
            std::array<std::uint8_t, 4> p {0, 0, 0, 0};
            if (a > 0) {
                p = {static_cast<std::uint8_t>(std::lround(r / a)),
                    static_cast<std::uint8_t>(std::lround(g / a)),
                    static_cast<std::uint8_t>(std::lround(b / a)),
                    static_cast<std::uint8_t>(std::lround(a / (muestras * muestras)))};
            }
            img.pixeles.push_back(p);
            img.indices16.push_back(
                static_cast<int>(std::max_element(votos.begin(), votos.end()) - votos.begin()) - 1);
        }
    }
    return img;
}

// The sixteen colours of the classic 4-bit palette.
std::vector<std::array<std::uint8_t, 3>> paleta16()
{
    return {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128},
        {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
        {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
}

// 256 colours: the sixteen above, a 6x6x6 colour cube and 24 greys.
std::vector<std::array<std::uint8_t, 3>> paleta256()
{
    auto p = paleta16();
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p.push_back({static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                    static_cast<std::uint8_t>(b * 51)});
    for (int i = 0; i < 24; ++i)
        p.push_back({static_cast<std::uint8_t>(8 + i * 10), static_cast<std::uint8_t>(8 + i * 10),
            static_cast<std::uint8_t>(8 + i * 10)});
    return p;
}

int masCercano(const std::vector<std::array<std::uint8_t, 3>> &paleta, int r, int g, int b)
{
    int mejor = 0;
    long distanciaMejor = -1;
    for (std::size_t i = 0; i < paleta.size(); ++i) {
        const long dr = r - paleta[i][0], dg = g - paleta[i][1], db = b - paleta[i][2];
        const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (distanciaMejor < 0 || d < distanciaMejor) {
            distanciaMejor = d;
            mejor = static_cast<int>(i);
        }
    }
    return mejor;
}

void le16(Bytes &b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void le32(Bytes &b, std::uint32_t v)
{
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}

void be32(Bytes &b, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> s));
}

int filaAlineada(int bits)
{
    return (bits + 31) / 32 * 4;
}

// One icon image as a device-independent bitmap: header, palette, colour rows and the
// 1-bit transparency mask, both bottom-up.
Bytes bitmapIcono(const Imagen &img, int bitsPorPixel)
{
    const int n = img.lado;
    const auto paleta = bitsPorPixel == 4 ? paleta16()
        : bitsPorPixel == 8               ? paleta256()
                                          : decltype(paleta16()) {};
    const int filaColor = filaAlineada(n * bitsPorPixel);
    const int filaMascara = filaAlineada(n);
    Bytes b;
    le32(b, 40);
    le32(b, static_cast<std::uint32_t>(n));
    le32(b, static_cast<std::uint32_t>(2 * n)); // colour rows and mask rows together
    le16(b, 1);
    le16(b, static_cast<std::uint32_t>(bitsPorPixel));
    le32(b, 0);
    le32(b, static_cast<std::uint32_t>((filaColor + filaMascara) * n));
    le32(b, 0);
    le32(b, 0);
    le32(b, 0);
    le32(b, 0);
    for (const auto &c : paleta) {
        b.push_back(c[2]);
        b.push_back(c[1]);
        b.push_back(c[0]);
        b.push_back(0);
    }
    // In the paletted images a pixel is either opaque or transparent.
    auto opaco = [&img, bitsPorPixel](int x, int y) {
        const auto i = static_cast<std::size_t>(y * img.lado + x);
        return bitsPorPixel == 4 ? img.indices16[i] >= 0 : img.pixeles[i][3] >= 128;
    };
    for (int y = n - 1; y >= 0; --y) {
        Bytes fila(static_cast<std::size_t>(filaColor), 0);
        for (int x = 0; x < n; ++x) {
            const auto &p = img.pixeles[static_cast<std::size_t>(y * n + x)];
            if (bitsPorPixel == 32) {
                fila[static_cast<std::size_t>(4 * x)] = p[2];
                fila[static_cast<std::size_t>(4 * x + 1)] = p[1];
                fila[static_cast<std::size_t>(4 * x + 2)] = p[0];
                fila[static_cast<std::size_t>(4 * x + 3)] = p[3];
                continue;
            }
            const int indice = !opaco(x, y) ? 0
                : bitsPorPixel == 4         ? img.indices16[static_cast<std::size_t>(y * n + x)]
                                            : masCercano(paleta, p[0], p[1], p[2]);
            if (bitsPorPixel == 8) {
                fila[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(indice);
            } else {
                fila[static_cast<std::size_t>(x / 2)]
                    |= static_cast<std::uint8_t>(x % 2 ? indice : indice << 4);
            }
        }
        b.insert(b.end(), fila.begin(), fila.end());
    }
    for (int y = n - 1; y >= 0; --y) {
        Bytes fila(static_cast<std::size_t>(filaMascara), 0);
        for (int x = 0; x < n; ++x) {
            const auto &p = img.pixeles[static_cast<std::size_t>(y * n + x)];
            const bool transparente = bitsPorPixel == 32 ? p[3] == 0 : !opaco(x, y);
            if (transparente)
                fila[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        b.insert(b.end(), fila.begin(), fila.end());
    }
    return b;
}

Bytes archivoIco(const std::vector<Imagen> &imagenes, const std::vector<int> &bits)
{
    std::vector<Bytes> cuerpos;
    for (std::size_t i = 0; i < imagenes.size(); ++i)
        cuerpos.push_back(bitmapIcono(imagenes[i], bits[i]));
    Bytes b;
    le16(b, 0);
    le16(b, 1);
    le16(b, static_cast<std::uint32_t>(cuerpos.size()));
    std::uint32_t desplazamiento = 6 + 16 * static_cast<std::uint32_t>(cuerpos.size());
    for (std::size_t i = 0; i < cuerpos.size(); ++i) {
        b.push_back(static_cast<std::uint8_t>(imagenes[i].lado));
        b.push_back(static_cast<std::uint8_t>(imagenes[i].lado));
        b.push_back(bits[i] == 4 ? 16 : 0);
        b.push_back(0);
        le16(b, 1);
        le16(b, static_cast<std::uint32_t>(bits[i]));
        le32(b, static_cast<std::uint32_t>(cuerpos[i].size()));
        le32(b, desplazamiento);
        desplazamiento += static_cast<std::uint32_t>(cuerpos[i].size());
    }
    for (const auto &c : cuerpos)
        b.insert(b.end(), c.begin(), c.end());
    return b;
}

void trozo(Bytes &png, const char *tipo, const Bytes &datos)
{
    be32(png, static_cast<std::uint32_t>(datos.size()));
    const std::size_t inicio = png.size();
    png.insert(png.end(), tipo, tipo + 4);
    png.insert(png.end(), datos.begin(), datos.end());
    be32(png,
        static_cast<std::uint32_t>(
            ::crc32(0, png.data() + inicio, static_cast<uInt>(png.size() - inicio))));
}

// PNG's filter for a row: 0 none, 1 left, 2 up, 3 average, 4 Paeth; `bpp` bytes a pixel.
std::uint8_t predecir(int filtro, std::uint8_t a, std::uint8_t b, std::uint8_t c)
{
    switch (filtro) {
    case 1:
        return a;
    case 2:
        return b;
    case 3:
        return static_cast<std::uint8_t>((a + b) / 2);
    case 4: {
        const int p = a + b - c;
        const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }
    default:
        return 0;
    }
}

// A PNG with the image's RGBA rows, each with the filter that leaves the smallest sum of
// differences (the usual guess at what deflates best), deflated.
Bytes archivoPng(const Imagen &img)
{
    constexpr std::size_t bpp = 4;
    const std::size_t ancho = static_cast<std::size_t>(img.lado) * bpp;
    std::vector<std::uint8_t> previa(ancho, 0), fila(ancho);
    Bytes crudo;
    for (int y = 0; y < img.lado; ++y) {
        for (int x = 0; x < img.lado; ++x) {
            const auto &p = img.pixeles[static_cast<std::size_t>(y * img.lado + x)];
            std::copy(p.begin(), p.end(), fila.begin() + static_cast<long>(x) * bpp);
        }
        Bytes mejor;
        long mejorSuma = -1;
        for (int filtro = 0; filtro <= 4; ++filtro) {
            Bytes filtrada {static_cast<std::uint8_t>(filtro)};
            long suma = 0;
            for (std::size_t i = 0; i < ancho; ++i) {
                const std::uint8_t a = i >= bpp ? fila[i - bpp] : 0;
                const std::uint8_t c = i >= bpp ? previa[i - bpp] : 0;
                const auto v
                    = static_cast<std::uint8_t>(fila[i] - predecir(filtro, a, previa[i], c));
                filtrada.push_back(v);
                suma += v < 128 ? v : 256 - v;
            }
            if (mejorSuma < 0 || suma < mejorSuma) {
                mejorSuma = suma;
                mejor = std::move(filtrada);
            }
        }
        crudo.insert(crudo.end(), mejor.begin(), mejor.end());
        previa = fila;
    }
    // zlib at its highest level: the same bytes for the same zlib, which Debian fixes.
    uLongf largo = compressBound(static_cast<uLong>(crudo.size()));
    Bytes zlib(largo);
    if (compress2(zlib.data(), &largo, crudo.data(), static_cast<uLong>(crudo.size()), 9) != Z_OK) {
        std::cerr << "quelvar_icono: zlib no pudo comprimir la imagen\n";
        std::exit(1);
    }
    zlib.resize(largo);

    Bytes png {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    be32(ihdr, static_cast<std::uint32_t>(img.lado));
    be32(ihdr, static_cast<std::uint32_t>(img.lado));
    ihdr.insert(
        ihdr.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, adaptive filters, no interlace
    trozo(png, "IHDR", ihdr);
    trozo(png, "IDAT", zlib);
    trozo(png, "IEND", {});
    return png;
}

// A number for the scalable image: at most four decimals, no trailing zeros.
std::string numero(double v)
{
    char texto[32];
    std::snprintf(texto, sizeof texto, "%.4f", std::fabs(v) < 5e-5 ? 0.0 : v);
    std::string s = texto;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

std::string colorSvg(double r, double g, double b)
{
    char texto[8];
    std::snprintf(texto, sizeof texto, "#%02x%02x%02x", static_cast<int>(std::lround(r)),
        static_cast<int>(std::lround(g)), static_cast<int>(std::lround(b)));
    return texto;
}

struct Punto
{
    double x, y;
};

// The polygon where all the half-planes hold, cut out of a square larger than the drawing
// (Sutherland-Hodgman). Which side a point on the edge falls does not matter here.
std::vector<Punto> poligono(const std::vector<Semiplano> &lados)
{
    std::vector<Punto> p {{-8, -8}, {56, -8}, {56, 56}, {-8, 56}};
    for (const Semiplano &s : lados) {
        // Signed so that the kept side is positive.
        auto valor = [&s](const Punto &q) {
            const double v = (q.x - s.ox) * s.nx + (q.y - s.oy) * s.ny - s.limite;
            return s.mayor ? v : -v;
        };
        std::vector<Punto> cortado;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const Punto &a = p[i], &b = p[(i + 1) % p.size()];
            const double va = valor(a), vb = valor(b);
            if (va >= 0)
                cortado.push_back(a);
            if ((va >= 0) != (vb >= 0)) {
                const double t = va / (va - vb);
                cortado.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
            }
        }
        p = cortado;
    }
    return p;
}

std::string trazo(const std::vector<Punto> &p)
{
    std::string d;
    for (std::size_t i = 0; i < p.size(); ++i)
        d += (i == 0 ? "M" : " L") + numero(p[i].x) + " " + numero(p[i].y);
    return d + " Z";
}

std::string trazoCirculo(double cx, double cy, double r)
{
    const std::string radio = numero(r) + " " + numero(r) + " 0 1 0 ";
    return "M" + numero(cx - r) + " " + numero(cy) + " A" + radio + numero(cx + r) + " "
        + numero(cy) + " A" + radio + numero(cx - r) + " " + numero(cy) + " Z";
}

// The same shapes as the bitmaps, as a scalable image on the 48 by 48 grid.
std::string archivoSvg()
{
    std::string cuerpo, definiciones;
    int numeroFigura = 0;
    for (const Figura &f : dibujo()) {
        ++numeroFigura;
        std::string relleno = colorSvg(f.r, f.g, f.b);
        if (f.degradado) {
            const std::string id = "degradado" + std::to_string(numeroFigura);
            definiciones += "<linearGradient id=\"" + id
                + "\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" + numero(f.y0)
                + "\" x2=\"0\" y2=\"" + numero(f.y0 + f.alto)
                + "\"><stop offset=\"0\" stop-color=\""
                + colorSvg(f.r + f.dr, f.g + f.dg, f.b + f.db)
                + "\"/><stop offset=\"1\" stop-color=\"" + relleno + "\"/></linearGradient>\n";
            relleno = "url(#" + id + ")";
        }
        if (!f.redonda) {
            cuerpo += "<path d=\"" + trazo(poligono(f.lados)) + "\" fill=\"" + relleno + "\"/>\n";
            continue;
        }
        std::string d = trazoCirculo(f.cx, f.cy, f.radio1);
        if (f.radio0 >= 0)
            d += " " + trazoCirculo(f.cx, f.cy, f.radio0);
        std::string recorte;
        if (!f.lados.empty()) {
            const std::string id = "recorte" + std::to_string(numeroFigura);
            definiciones += "<clipPath id=\"" + id + "\"><path d=\"" + trazo(poligono(f.lados))
                + "\"/></clipPath>\n";
            recorte = " clip-path=\"url(#" + id + ")\"";
        }
        cuerpo += "<path d=\"" + d + "\" fill=\"" + relleno + "\" fill-rule=\"evenodd\"" + recorte
            + "/>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" "
           "viewBox=\"0 0 48 48\">\n"
           "<title>quelvar</title>\n"
           "<defs>\n"
        + definiciones + "</defs>\n" + cuerpo + "</svg>\n";
}

bool escribir(const std::string &ruta, const Bytes &datos)
{
    std::ofstream f(ruta, std::ios::binary);
    f.write(
        reinterpret_cast<const char *>(datos.data()), static_cast<std::streamsize>(datos.size()));
    return static_cast<bool>(f);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "uso: quelvar_icono DESTINO\n";
        return 2;
    }
    const std::string destino = argv[1];
    const std::array<int, 3> lados {48, 32, 16};
    std::vector<Imagen> imagenes;
    std::vector<int> bits;
    for (int b : {4, 8, 32}) {
        for (int lado : lados) {
            imagenes.push_back(dibujar(lado));
            bits.push_back(b);
        }
    }
    bool bien = escribir(destino + "/quelvar.ico", archivoIco(imagenes, bits));
    // For the desktop: the icon's own true-colour images, larger ones drawn from the same
    // shapes, and the shapes themselves as a scalable image.
    std::vector<Imagen> png(imagenes.begin() + 6, imagenes.end());
    for (int lado : {64, 128, 256})
        png.push_back(dibujar(lado));
    for (const Imagen &img : png)
        bien = escribir(destino + "/quelvar-" + std::to_string(img.lado) + ".png", archivoPng(img))
            && bien;
    const std::string svg = archivoSvg();
    bien = escribir(destino + "/quelvar.svg", Bytes(svg.begin(), svg.end())) && bien;
    if (!bien) {
        std::cerr << "quelvar_icono: no se pudo escribir en " << destino << "\n";
        return 1;
    }
    return 0;
}
