// SPDX-License-Identifier: MIT
// Draws quelvar's icon: a monitor with a blue screen and, in front of its lower left
// corner, a magnifying glass with a brown handle. Writes DESTINO/quelvar.ico (nine images:
// 48, 32 and 16 pixels at 4, 8 and 32 bits per pixel, in that order), and for the Linux
// desktop DESTINO/quelvar-<n>.png (16, 32, 48, 64, 128 and 256 pixels, true colour) and
// DESTINO/quelvar.svg (the same shapes, scalable).
//
// Usage: quelvar_icono DESTINO
//
// Only the standard library: the output is the same bit for bit on every machine, so the
// committed files can be checked against a fresh run.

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

std::uint32_t crc32(const Bytes &datos, std::size_t desde)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = desde; i < datos.size(); ++i) {
        crc ^= datos[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void trozo(Bytes &png, const char *tipo, const Bytes &datos)
{
    be32(png, static_cast<std::uint32_t>(datos.size()));
    const std::size_t inicio = png.size();
    png.insert(png.end(), tipo, tipo + 4);
    png.insert(png.end(), datos.begin(), datos.end());
    be32(png, crc32(png, inicio));
}

// Deflate (RFC 1951) of the filtered rows in one block with its own Huffman codes: LZ77
// over a 32 KiB window by hash chains, each match tried against the next position's
// before it is taken. Every choice is a fixed function of the input, so the same image
// gives the same bytes on every machine.
class Bits
{
public:
    // The `n` low bits of `valor`, least significant first, as deflate packs them.
    void poner(std::uint32_t valor, int n)
    {
        acumulado_ |= static_cast<std::uint64_t>(valor) << cuenta_;
        cuenta_ += n;
        while (cuenta_ >= 8) {
            bytes_.push_back(static_cast<std::uint8_t>(acumulado_ & 0xFF));
            acumulado_ >>= 8;
            cuenta_ -= 8;
        }
    }
    // A Huffman code, whose bits go most significant first.
    void codigo(std::uint32_t codigo, int largo)
    {
        std::uint32_t invertido = 0;
        for (int i = 0; i < largo; ++i)
            invertido |= ((codigo >> i) & 1u) << (largo - 1 - i);
        poner(invertido, largo);
    }
    Bytes terminar()
    {
        if (cuenta_ > 0)
            bytes_.push_back(static_cast<std::uint8_t>(acumulado_ & 0xFF));
        acumulado_ = 0;
        cuenta_ = 0;
        return std::move(bytes_);
    }

private:
    Bytes bytes_;
    std::uint64_t acumulado_ = 0;
    int cuenta_ = 0;
};

// Code lengths of at most `maximo` bits for the symbols of `frecuencias` (0 for a symbol
// never used). While the tree is too deep, the counts are halved, which flattens it. A
// lone symbol gets a partner, so the code is always complete.
std::vector<int> longitudesHuffman(const std::vector<std::uint32_t> &frecuencias, int maximo)
{
    std::vector<std::uint64_t> f(frecuencias.begin(), frecuencias.end());
    std::vector<int> largos(f.size(), 0);
    int usados = 0;
    for (std::uint64_t x : f)
        usados += x > 0;
    if (usados == 0)
        return largos;
    if (usados == 1) {
        for (std::size_t i = 0; i < f.size(); ++i)
            if (f[i] > 0 || i == (f[0] > 0 ? 1u : 0u))
                largos[i] = 1;
        return largos;
    }
    for (;;) {
        struct Nodo
        {
            std::uint64_t peso;
            int hijo0, hijo1; // -1 for a leaf
        };
        std::vector<Nodo> nodos;
        std::vector<int> simbolo;
        // (weight, order made): ties go to the node made first.
        std::vector<std::pair<std::uint64_t, int>> cola;
        for (std::size_t i = 0; i < f.size(); ++i) {
            if (f[i] == 0)
                continue;
            cola.push_back({f[i], static_cast<int>(nodos.size())});
            nodos.push_back({f[i], -1, -1});
            simbolo.push_back(static_cast<int>(i));
        }
        const auto mayor = [](const auto &a, const auto &b) { return a > b; };
        std::make_heap(cola.begin(), cola.end(), mayor);
        while (cola.size() > 1) {
            std::pop_heap(cola.begin(), cola.end(), mayor);
            const auto a = cola.back();
            cola.pop_back();
            std::pop_heap(cola.begin(), cola.end(), mayor);
            const auto b = cola.back();
            cola.pop_back();
            cola.push_back({a.first + b.first, static_cast<int>(nodos.size())});
            std::push_heap(cola.begin(), cola.end(), mayor);
            nodos.push_back({a.first + b.first, a.second, b.second});
        }
        // Depths from the root, the last node made.
        std::vector<int> profundidad(nodos.size(), 0);
        int masHondo = 0;
        for (std::size_t i = nodos.size(); i-- > 0;) {
            const Nodo &n = nodos[i];
            if (n.hijo0 < 0) {
                largos[static_cast<std::size_t>(simbolo[i])] = profundidad[i];
                masHondo = std::max(masHondo, profundidad[i]);
                continue;
            }
            profundidad[static_cast<std::size_t>(n.hijo0)] = profundidad[i] + 1;
            profundidad[static_cast<std::size_t>(n.hijo1)] = profundidad[i] + 1;
        }
        if (masHondo <= maximo)
            return largos;
        for (std::uint64_t &x : f)
            if (x > 0)
                x = (x + 1) / 2;
    }
}

// The canonical codes for `largos` (RFC 1951, 3.2.2).
std::vector<std::uint32_t> codigosCanonicos(const std::vector<int> &largos)
{
    int maximo = 0;
    for (int l : largos)
        maximo = std::max(maximo, l);
    std::vector<std::uint32_t> cuantos(static_cast<std::size_t>(maximo) + 1, 0);
    for (int l : largos)
        if (l > 0)
            ++cuantos[static_cast<std::size_t>(l)];
    std::vector<std::uint32_t> siguiente(static_cast<std::size_t>(maximo) + 2, 0);
    std::uint32_t codigo = 0;
    for (int bits = 1; bits <= maximo; ++bits) {
        codigo = (codigo + cuantos[static_cast<std::size_t>(bits) - 1]) << 1;
        siguiente[static_cast<std::size_t>(bits)] = codigo;
    }
    std::vector<std::uint32_t> codigos(largos.size(), 0);
    for (std::size_t i = 0; i < largos.size(); ++i)
        if (largos[i] > 0)
            codigos[i] = siguiente[static_cast<std::size_t>(largos[i])]++;
    return codigos;
}

constexpr std::array<int, 29> baseLargo {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> extraLargo {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> baseDistancia {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> extraDistancia {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7,
    8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The entry of a base table that holds `valor`: the last base not above it.
template <std::size_t N> int indiceBase(const std::array<int, N> &bases, int valor)
{
    return static_cast<int>(std::upper_bound(bases.begin(), bases.end(), valor) - bases.begin())
        - 1;
}

// One LZ77 step: a byte as it is (largo 0) or a copy of `largo` bytes from `distancia` back.
struct Simbolo
{
    int largo = 0;
    int distancia = 0;
    std::uint8_t literal = 0;
};

std::vector<Simbolo> lz77(const Bytes &datos)
{
    constexpr int ventana = 32768;
    constexpr int minimo = 3;
    constexpr int maximo = 258;
    constexpr int intentos = 512; // links of a chain followed at most
    constexpr std::size_t bitsHash = 15;
    const int n = static_cast<int>(datos.size());
    std::vector<int> cabeza(std::size_t {1} << bitsHash, -1);
    std::vector<int> anterior(static_cast<std::size_t>(n), -1);
    const auto hash = [&datos](int i) {
        const std::uint32_t h = (std::uint32_t {datos[static_cast<std::size_t>(i)]} << 16)
            ^ (std::uint32_t {datos[static_cast<std::size_t>(i) + 1]} << 8)
            ^ datos[static_cast<std::size_t>(i) + 2];
        return static_cast<std::size_t>((h * 2654435761u) >> (32 - bitsHash));
    };
    const auto insertar = [&](int i) {
        if (i + minimo > n)
            return;
        const std::size_t h = hash(i);
        anterior[static_cast<std::size_t>(i)] = cabeza[h];
        cabeza[h] = i;
    };
    // The longest earlier copy for position i (the nearest among equals).
    const auto buscar = [&](int i, int &distancia) {
        int mejor = 0;
        if (i + minimo > n)
            return 0;
        const int tope = std::min(maximo, n - i);
        int j = cabeza[hash(i)];
        for (int k = 0; j >= 0 && i - j <= ventana && k < intentos;
             ++k, j = anterior[static_cast<std::size_t>(j)]) {
            int l = 0;
            while (l < tope
                && datos[static_cast<std::size_t>(j + l)] == datos[static_cast<std::size_t>(i + l)])
                ++l;
            if (l > mejor) {
                mejor = l;
                distancia = i - j;
                if (l == tope)
                    break;
            }
        }
        return mejor >= minimo ? mejor : 0;
    };
    std::vector<Simbolo> simbolos;
    int i = 0;
    while (i < n) {
        int distancia = 0;
        const int largo = buscar(i, distancia);
        insertar(i);
        if (largo == 0) {
            simbolos.push_back({0, 0, datos[static_cast<std::size_t>(i)]});
            ++i;
            continue;
        }
        // A longer copy one byte on is worth a literal now.
        int distanciaSiguiente = 0;
        if (largo < maximo && buscar(i + 1, distanciaSiguiente) > largo) {
            simbolos.push_back({0, 0, datos[static_cast<std::size_t>(i)]});
            ++i;
            continue;
        }
        simbolos.push_back({largo, distancia, 0});
        for (int k = 1; k < largo; ++k)
            insertar(i + k);
        i += largo;
    }
    return simbolos;
}

Bytes deflate(const Bytes &datos)
{
    const std::vector<Simbolo> simbolos = lz77(datos);
    std::vector<std::uint32_t> frecLiteral(286, 0), frecDistancia(30, 0);
    for (const Simbolo &s : simbolos) {
        if (s.largo == 0) {
            ++frecLiteral[s.literal];
            continue;
        }
        ++frecLiteral[static_cast<std::size_t>(257 + indiceBase(baseLargo, s.largo))];
        ++frecDistancia[static_cast<std::size_t>(indiceBase(baseDistancia, s.distancia))];
    }
    ++frecLiteral[256]; // the block's end
    const std::vector<int> largosLiteral = longitudesHuffman(frecLiteral, 15);
    std::vector<int> largosDistancia = longitudesHuffman(frecDistancia, 15);
    if (std::all_of(largosDistancia.begin(), largosDistancia.end(), [](int l) { return l == 0; }))
        largosDistancia[0] = largosDistancia[1] = 1; // no copy at all: a code is still sent
    const auto codLiteral = codigosCanonicos(largosLiteral);
    const auto codDistancia = codigosCanonicos(largosDistancia);

    std::size_t hlit = 286, hdist = 30;
    while (hlit > 257 && largosLiteral[hlit - 1] == 0)
        --hlit;
    while (hdist > 1 && largosDistancia[hdist - 1] == 0)
        --hdist;
    std::vector<int> todos(largosLiteral.begin(), largosLiteral.begin() + static_cast<long>(hlit));
    todos.insert(
        todos.end(), largosDistancia.begin(), largosDistancia.begin() + static_cast<long>(hdist));

    // The lengths, run-length coded: 16 repeats the last 3-6 times, 17 and 18 are runs of
    // zeros of 3-10 and 11-138.
    struct Corrida
    {
        int simbolo, extra, bits;
    };
    std::vector<Corrida> corridas;
    for (std::size_t i = 0; i < todos.size();) {
        const int l = todos[i];
        std::size_t r = 1;
        while (i + r < todos.size() && todos[i + r] == l)
            ++r;
        std::size_t resto = r;
        if (l == 0) {
            while (resto >= 11) {
                const std::size_t t = std::min<std::size_t>(resto, 138);
                corridas.push_back({18, static_cast<int>(t - 11), 7});
                resto -= t;
            }
            if (resto >= 3) {
                corridas.push_back({17, static_cast<int>(resto - 3), 3});
                resto = 0;
            }
        } else {
            corridas.push_back({l, 0, 0});
            --resto;
            while (resto >= 3) {
                const std::size_t t = std::min<std::size_t>(resto, 6);
                corridas.push_back({16, static_cast<int>(t - 3), 2});
                resto -= t;
            }
        }
        for (; resto > 0; --resto)
            corridas.push_back({l, 0, 0});
        i += r;
    }
    std::vector<std::uint32_t> frecLargos(19, 0);
    for (const Corrida &c : corridas)
        ++frecLargos[static_cast<std::size_t>(c.simbolo)];
    const std::vector<int> largosLargos = longitudesHuffman(frecLargos, 7);
    const auto codLargos = codigosCanonicos(largosLargos);
    constexpr std::array<int, 19> orden {
        16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::size_t hclen = 19;
    while (hclen > 4 && largosLargos[static_cast<std::size_t>(orden[hclen - 1])] == 0)
        --hclen;

    Bits bits;
    bits.poner(1, 1); // the last block
    bits.poner(2, 2); // its own Huffman codes
    bits.poner(static_cast<std::uint32_t>(hlit - 257), 5);
    bits.poner(static_cast<std::uint32_t>(hdist - 1), 5);
    bits.poner(static_cast<std::uint32_t>(hclen - 4), 4);
    for (std::size_t i = 0; i < hclen; ++i)
        bits.poner(static_cast<std::uint32_t>(largosLargos[static_cast<std::size_t>(orden[i])]), 3);
    for (const Corrida &c : corridas) {
        const auto s = static_cast<std::size_t>(c.simbolo);
        bits.codigo(codLargos[s], largosLargos[s]);
        if (c.bits > 0)
            bits.poner(static_cast<std::uint32_t>(c.extra), c.bits);
    }
    for (const Simbolo &s : simbolos) {
        if (s.largo == 0) {
            bits.codigo(codLiteral[s.literal], largosLiteral[s.literal]);
            continue;
        }
        const int il = indiceBase(baseLargo, s.largo);
        const auto cl = static_cast<std::size_t>(257 + il);
        bits.codigo(codLiteral[cl], largosLiteral[cl]);
        bits.poner(static_cast<std::uint32_t>(s.largo - baseLargo[static_cast<std::size_t>(il)]),
            extraLargo[static_cast<std::size_t>(il)]);
        const int id = indiceBase(baseDistancia, s.distancia);
        const auto cd = static_cast<std::size_t>(id);
        bits.codigo(codDistancia[cd], largosDistancia[cd]);
        bits.poner(static_cast<std::uint32_t>(s.distancia - baseDistancia[cd]), extraDistancia[cd]);
    }
    bits.codigo(codLiteral[256], largosLiteral[256]);
    return bits.terminar();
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
    // Deflate with a 32 KiB window, at the most compression (FLEVEL 3).
    Bytes zlib {0x78, 0xDA};
    const Bytes comprimido = deflate(crudo);
    zlib.insert(zlib.end(), comprimido.begin(), comprimido.end());
    std::uint32_t s1 = 1, s2 = 0;
    for (std::uint8_t c : crudo) {
        s1 = (s1 + c) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    be32(zlib, (s2 << 16) | s1);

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
