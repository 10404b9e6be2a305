// Draws quelvar's icon: a monitor with a blue screen and, in front of its lower left
// corner, a magnifying glass with a brown handle. Writes DESTINO/quelvar.ico (nine images:
// 48, 32 and 16 pixels at 4, 8 and 32 bits per pixel, in that order) and
// DESTINO/quelvar-<n>.png (the true-colour images, for the Linux desktop).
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
#include <fstream>
#include <iostream>
#include <string>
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

// The drawing lives on a 48 by 48 grid; every shape says whether a point is inside it and
// what colour it has there. Later shapes lie over earlier ones.
Muestra colorEn(double x, double y)
{
    Muestra c;
    auto pintar = [&c](double r, double g, double b, int indice16) {
        c = {r, g, b, 255, indice16};
    };
    auto dentroRect = [x, y](double x0, double y0, double x1, double y1) {
        return x >= x0 && x < x1 && y >= y0 && y < y1;
    };

    // Stand: the foot and the neck.
    if (dentroRect(13, 40, 39, 44))
        pintar(64, 64, 64, 0);
    if (dentroRect(14, 40.8, 38, 43.2))
        pintar(160, 160, 160, 7);
    if (dentroRect(21, 34, 31, 41))
        pintar(64, 64, 64, 0);
    if (dentroRect(22, 34, 30, 40.8))
        pintar(128, 128, 128, 8);
    // Casing with its outline, then the blue screen with a lighter band of glare.
    if (dentroRect(4, 3, 47, 36))
        pintar(48, 48, 48, 0);
    if (dentroRect(5, 4, 46, 35))
        pintar(192, 192, 192, 7);
    if (dentroRect(8, 7, 43, 31))
        pintar(0, 0, 96, 4);
    if (dentroRect(9, 8, 42, 30)) {
        const double t = (y - 8) / 22.0;
        pintar(0, 40 + 40 * (1 - t), 200 + 55 * (1 - t), 12);
        if (x - 9 + (y - 8) < 12 && x - 9 + (y - 8) > 7)
            pintar(80, 150, 255, 14);
    }
    // Magnifying glass: handle down to the left, then the rim and the lens.
    const double cx = 17, cy = 29;
    const double hx = x - cx, hy = y - cy;
    // Distance from the handle's axis, which runs from the rim towards (3, 45).
    const double ux = -0.6585, uy = 0.7526; // unit vector along the handle
    const double a = hx * ux + hy * uy;
    const double d = std::fabs(hx * uy - hy * ux);
    if (a > 7.5 && a < 22 && d < 3.6)
        pintar(60, 30, 10, 0);
    if (a > 8 && a < 21.5 && d < 2.6)
        pintar(140, 80, 30, 1);
    if (a > 8 && a < 21.5 && d < 0.9 && hx * uy - hy * ux > 0)
        pintar(190, 120, 60, 1);
    const double r = std::sqrt(hx * hx + hy * hy);
    if (r < 10)
        pintar(32, 32, 32, 0);
    if (r < 9)
        pintar(168, 168, 176, 8);
    if (r < 7) {
        pintar(200, 235, 250, 15);
        if (hx < -1 && hy < -1 && r > 3.5 && r < 5.2)
            pintar(255, 255, 255, 14);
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

// A PNG with the image's RGBA rows, deflated in stored (uncompressed) blocks: small
// images, and no compression library needed.
Bytes archivoPng(const Imagen &img)
{
    Bytes crudo;
    for (int y = 0; y < img.lado; ++y) {
        crudo.push_back(0); // no filter
        for (int x = 0; x < img.lado; ++x) {
            const auto &p = img.pixeles[static_cast<std::size_t>(y * img.lado + x)];
            crudo.insert(crudo.end(), p.begin(), p.end());
        }
    }
    Bytes zlib {0x78, 0x01};
    for (std::size_t i = 0; i < crudo.size() || i == 0; i += 65535) {
        const std::size_t largo = std::min<std::size_t>(65535, crudo.size() - i);
        zlib.push_back(i + largo >= crudo.size() ? 1 : 0);
        le16(zlib, static_cast<std::uint32_t>(largo));
        le16(zlib, static_cast<std::uint32_t>(~largo & 0xFFFF));
        zlib.insert(zlib.end(), crudo.begin() + static_cast<long>(i),
            crudo.begin() + static_cast<long>(i + largo));
    }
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
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter, no interlace
    trozo(png, "IHDR", ihdr);
    trozo(png, "IDAT", zlib);
    trozo(png, "IEND", {});
    return png;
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
    for (std::size_t i = 6; i < imagenes.size(); ++i)
        bien = escribir(destino + "/quelvar-" + std::to_string(imagenes[i].lado) + ".png",
                   archivoPng(imagenes[i]))
            && bien;
    if (!bien) {
        std::cerr << "quelvar_icono: no se pudo escribir en " << destino << "\n";
        return 1;
    }
    return 0;
}
