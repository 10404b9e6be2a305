// SPDX-License-Identifier: MIT
#include "soporte/cabLzx.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace prueba {

namespace {

// Writes a cabinet byte by byte into a string: u16 and u32 append little-endian numbers, Bits
// packs the LZX block headers, and marcos cuts a folder's joined files into frames. cabLzx runs
// marcos for each folder before it writes the file entries, because the folder entries hold the
// data's offsets and block counts. The sections follow in a fixed order: header, folder entries,
// file entries, data blocks. The total size is patched in last with ponerU32.
void u16(std::string &salida, std::uint32_t v)
{
    salida.push_back(static_cast<char>(v & 0xFF));
    salida.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void u32(std::string &salida, std::uint32_t v)
{
    u16(salida, v & 0xFFFF);
    u16(salida, v >> 16);
}

void ponerU32(std::string &salida, std::size_t donde, std::uint32_t v)
{
    std::string bytes;
    u32(bytes, v);
    salida.replace(donde, 4, bytes);
}

// LZX reads its bits from 16-bit little-endian words, the first bit the word's highest.
class Bits
{
public:
    explicit Bits(std::string &salida)
        : salida_(salida)
    { }

    // Takes the low `cuantos` bits of `valor`, highest first, and writes a word out as soon as it
    // holds 16.
    void poner(std::uint32_t valor, int cuantos)
    {
        for (int i = cuantos - 1; i >= 0; --i) {
            palabra_ = static_cast<std::uint16_t>((palabra_ << 1) | ((valor >> i) & 1));
            if (++enPalabra_ == 16)
                vaciar();
        }
    }

    // Pads the word begun with zeros. A decoder skips to the next word before an
    // uncompressed block's registers, and skips a whole word when none is begun, which the
    // headers written here never leave.
    void alinear()
    {
        if (enPalabra_ == 0)
            throw std::logic_error("cabLzx: un bloque sin cabecera que alinear");
        // The bits move up to the word's top: the 28-bit header of a first frame leaves 12 in its
        // second word, shifted by 4. Later headers have 27 bits and leave 11.
        palabra_ = static_cast<std::uint16_t>(palabra_ << (16 - enPalabra_));
        vaciar();
    }

private:
    void vaciar()
    {
        u16(salida_, palabra_);
        palabra_ = 0;
        enPalabra_ = 0;
    }

    std::string &salida_;
    std::uint16_t palabra_ = 0;
    int enPalabra_ = 0;
};

constexpr std::size_t tamanoMarco = 32768;
constexpr int bitsVentana = 16;
constexpr std::uint32_t bloqueSinComprimir = 3;
constexpr std::uint32_t bloqueInvalido = 7;

// One CFDATA per LZX frame, each frame one uncompressed block; what follows a frame's
// block starts on a word, as LZX realigns there.
std::vector<std::string> marcos(const std::string &datos, bool danada)
{
    std::vector<std::string> bloques;
    // The second condition gives an empty folder one block of size 0. Data of exactly 32768 bytes
    // makes one frame, not two.
    for (std::size_t desde = 0; desde < datos.size() || bloques.empty(); desde += tamanoMarco) {
        const std::size_t n = std::min(tamanoMarco, datos.size() - desde);
        std::string bloque;
        Bits bits(bloque);
        if (desde == 0)
            bits.poner(0, 1); // no E8 call translation
        bits.poner(danada && desde == 0 ? bloqueInvalido : bloqueSinComprimir, 3);
        bits.poner(static_cast<std::uint32_t>(n), 24);
        // Bits writes into `bloque` too, so its last word must be out before the registers and
        // data are appended. For 3 undamaged bytes the header comes to 00 30 30 00.
        bits.alinear();
        for (int r = 0; r < 3; ++r)
            u32(bloque, 1); // R0, R1, R2
        bloque.append(datos, desde, n);
        // Only a folder's last frame can be odd, since 32768 is even. The pad counts in the
        // block's stored size, not in its uncompressed size.
        if (n % 2 != 0)
            bloque.push_back('\0');
        bloques.push_back(std::move(bloque));
        if (n == 0)
            break;
    }
    return bloques;
}

} // namespace

std::string cabLzx(const std::vector<CarpetaCab> &carpetas)
{
    constexpr std::size_t cabecera = 36;
    constexpr std::size_t carpetaFija = 8;
    constexpr std::size_t archivoFijo = 16;
    constexpr std::size_t datosFijo = 8;

    std::size_t nArchivos = 0;
    std::size_t bytesArchivos = 0;
    for (const CarpetaCab &c : carpetas) {
        nArchivos += c.archivos.size();
        for (const ArchivoCab &a : c.archivos)
            bytesArchivos += archivoFijo + a.nombre.size() + 1;
    }
    if (carpetas.size() > 0xFFFF || nArchivos > 0xFFFF)
        throw std::length_error("cabLzx: demasiadas carpetas o archivos");

    std::string cab;
    cab += "MSCF";
    u32(cab, 0);
    const std::size_t dondeTamano = cab.size();
    u32(cab, 0); // cbCabinet, set at the end
    u32(cab, 0);
    u32(cab, static_cast<std::uint32_t>(cabecera + carpetaFija * carpetas.size()));
    u32(cab, 0);
    cab.push_back(3); // version 1.3
    cab.push_back(1);
    u16(cab, static_cast<std::uint32_t>(carpetas.size()));
    u16(cab, static_cast<std::uint32_t>(nArchivos));
    u16(cab, 0); // no flags: no reserve, no previous or next cabinet
    u16(cab, 0x1234);
    u16(cab, 0);

    std::vector<std::vector<std::string>> datos;
    // Offset of the first data block. A single file "a.txt" of 3 bytes gives 36 + 8 + 22 = 66; its
    // block takes 8 + 20 bytes, so the cabinet ends at 94.
    std::size_t inicio = cabecera + carpetaFija * carpetas.size() + bytesArchivos;
    for (const CarpetaCab &c : carpetas) {
        std::string junto;
        for (const ArchivoCab &a : c.archivos)
            junto += a.contenido;
        datos.push_back(marcos(junto, c.danada));
        u32(cab, static_cast<std::uint32_t>(inicio));
        u16(cab, static_cast<std::uint32_t>(datos.back().size()));
        u16(cab, 0x0003 | (bitsVentana << 8)); // LZX, 2^16-byte window
        for (const std::string &b : datos.back())
            inicio += datosFijo + b.size();
    }

    for (std::size_t i = 0; i < carpetas.size(); ++i) {
        // Offset within the folder's joined, uncompressed contents, so the files must be listed in
        // the order they were joined above.
        std::uint32_t desplazamiento = 0;
        for (const ArchivoCab &a : carpetas[i].archivos) {
            u32(cab, static_cast<std::uint32_t>(a.contenido.size()));
            u32(cab, desplazamiento);
            u16(cab, static_cast<std::uint32_t>(i));
            u16(cab, (46 << 9) | (12 << 5) | 25); // 2026-12-25
            // Noon: the hour sits above 11 bits of minutes and halved seconds.
            u16(cab, 12 << 11);
            u16(cab, 0x20); // archive
            cab += a.nombre;
            cab.push_back('\0');
            desplazamiento += static_cast<std::uint32_t>(a.contenido.size());
        }
    }

    for (std::size_t i = 0; i < carpetas.size(); ++i) {
        // Repeats the cut marcos made, to recover each block's uncompressed size: 40000 bytes give
        // 32768, then 7232.
        std::size_t resto = 0;
        for (const ArchivoCab &a : carpetas[i].archivos)
            resto += a.contenido.size();
        for (const std::string &b : datos[i]) {
            const std::size_t n = std::min(tamanoMarco, resto);
            u32(cab, 0); // no checksum
            u16(cab, static_cast<std::uint32_t>(b.size()));
            u16(cab, static_cast<std::uint32_t>(n));
            cab += b;
            resto -= n;
        }
    }
    ponerU32(cab, dondeTamano, static_cast<std::uint32_t>(cab.size()));
    return cab;
}

} // namespace prueba
