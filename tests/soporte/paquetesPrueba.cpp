// SPDX-License-Identifier: MIT
#include "soporte/paquetesPrueba.h"

#include "soporte/cabLzx.h"
#include "soporte/proceso.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>

namespace prueba {

// Produces the archives the tests read, either by running a system tool through the shell or by
// writing the bytes of a format directly. empaquetar quotes the paths, picks the command for the
// kind and runs it inside the source folder; for rar and cabLzx it loads the files and hands them
// to a writer instead. The zip and RAR5 writers store data uncompressed and build the whole
// archive as a string in memory, sharing helpers for CRC32 and for integer fields.
const std::vector<TipoPaquete> &tiposPaquete()
{
    static const std::vector<TipoPaquete> tipos = {TipoPaquete::zip, TipoPaquete::sieteZip,
        TipoPaquete::sieteZipSinSolido, TipoPaquete::sieteZipBcj2, TipoPaquete::cab,
        TipoPaquete::tar, TipoPaquete::tarGz, TipoPaquete::tarXz, TipoPaquete::tarBz2,
        TipoPaquete::tarZst, TipoPaquete::iso, TipoPaquete::rar, TipoPaquete::cabLzx};
    return tipos;
}

const char *nombre(TipoPaquete tipo)
{
    switch (tipo) {
    case TipoPaquete::zip:
        return "zip";
    case TipoPaquete::sieteZip:
        return "7zSolido";
    case TipoPaquete::sieteZipSinSolido:
        return "7zSinSolido";
    case TipoPaquete::sieteZipBcj2:
        return "7zBcj2";
    case TipoPaquete::cab:
        return "cab";
    case TipoPaquete::tar:
        return "tar";
    case TipoPaquete::tarGz:
        return "tarGz";
    case TipoPaquete::tarXz:
        return "tarXz";
    case TipoPaquete::tarBz2:
        return "tarBz2";
    case TipoPaquete::tarZst:
        return "tarZst";
    case TipoPaquete::iso:
        return "iso";
    case TipoPaquete::rar:
        return "rar";
    case TipoPaquete::cabLzx:
        return "cabLzx";
    }
    return "";
}

// The three 7z kinds share one ending, so it does not identify the kind. Two endings are upper
// case, and a reader has to ignore case to match them.
const char *extension(TipoPaquete tipo)
{
    switch (tipo) {
    case TipoPaquete::zip:
        return ".zip";
    case TipoPaquete::sieteZip:
    case TipoPaquete::sieteZipSinSolido:
    case TipoPaquete::sieteZipBcj2:
        return ".7z";
    case TipoPaquete::cab:
        return ".cab";
    case TipoPaquete::tar:
        return ".tar";
    case TipoPaquete::tarGz:
        return ".tar.gz";
    case TipoPaquete::tarXz:
        return ".TXZ";
    case TipoPaquete::tarBz2:
        return ".tar.bz2";
    case TipoPaquete::tarZst:
        return ".tar.zst";
    case TipoPaquete::iso:
        return ".iso";
    case TipoPaquete::rar:
        return ".rar";
    case TipoPaquete::cabLzx:
        return ".CAB";
    }
    return "";
}

namespace {

// Table-driven reflected CRC-32, as zip and RAR5 both store it. The register starts as all ones
// and is inverted at the end, so empty data gives 0 and "123456789" gives 0xCBF43926.
std::uint32_t crc32(std::string_view datos)
{
    static const auto tabla = [] {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            // Each step shifts one bit out and folds the polynomial in when that bit was 1: i =
            // 128 is down to 1 after seven shifts, and the eighth gives 0xEDB88320.
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char b : datos)
        c = tabla[(c ^ static_cast<unsigned char>(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Appends the low `bytes` bytes of v, lowest first: 0x031E in 2 bytes is 1E 03. Higher bits are
// dropped, so a value must fit its field.
void le(std::string &s, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// RAR5's variable-length integer: 7 bits a byte, the high bit saying more follow.
void vint(std::string &s, std::uint64_t v)
{
    // Testing after the write gives 0 its one byte. The mode 0100644 (0x81A4) comes out as A4 83
    // 02, the last byte without the high bit.
    do {
        const auto b = static_cast<unsigned char>(v & 0x7F);
        v >>= 7;
        s += static_cast<char>(v ? b | 0x80 : b);
    } while (v);
}

// A RAR5 block: CRC32 of what follows it, the header's size, the header.
std::string bloqueRar5(const std::string &cabecera)
{
    std::string tam;
    vint(tam, cabecera.size());
    std::string bloque;
    // The checksum covers the size field as well as the header. The 3-byte main header thus makes
    // a block of 4 + 1 + 3 = 8 bytes.
    le(bloque, crc32(tam + cabecera), 4);
    return bloque + tam + cabecera;
}

} // namespace

std::string zipAlmacenado(const std::vector<EntradaCruda> &entradas)
{
    std::string zip, central;
    for (const auto &e : entradas) {
        // Taken before the entry is appended, because the central directory must point at the
        // start of its local header.
        const auto desplazamiento = zip.size();
        const std::uint32_t crc = crc32(e.datos);
        // These 26 bytes are identical in the local and the central header, so they are built once
        // for both.
        std::string comun;
        le(comun, 10, 2); // version needed
        le(comun, 0, 2); // flags
        le(comun, 0, 2); // stored
        le(comun, 0, 2); // time
        le(comun, 0x21, 2); // date: 1980-01-01
        le(comun, crc, 4);
        le(comun, e.datos.size(), 4);
        le(comun, e.datos.size(), 4);
        le(comun, e.nombre.size(), 2);
        le(comun, 0, 2); // extra
        zip += "PK\x03\x04" + comun + e.nombre + e.datos;
        central += "PK\x01\x02";
        le(central, 0x031E, 2); // made by: Unix
        central += comun;
        le(central, 0, 2); // comment
        le(central, 0, 2); // disk
        le(central, 0, 2); // internal attributes
        // The mode sits in the upper 16 bits, where the Unix host byte above tells readers to
        // look. The constant is unsigned because 0x81A4 shifted by 16 does not fit a signed 32-bit
        // int.
        le(central, 0100644u << 16, 4);
        le(central, desplazamiento, 4);
        central += e.nombre;
    }
    const auto inicioCentral = zip.size();
    zip += central + "PK\x05\x06";
    // Two 2-byte disk numbers in one write. With no entries this end record, 22 bytes, is the
    // whole archive.
    le(zip, 0, 4);
    le(zip, entradas.size(), 2);
    le(zip, entradas.size(), 2);
    le(zip, central.size(), 4);
    le(zip, inicioCentral, 4);
    le(zip, 0, 2);
    return zip;
}

std::string rar5Almacenado(const std::vector<EntradaCruda> &entradas)
{
    // The length is explicit because the signature ends in a zero byte, which a plain C string
    // would lose.
    std::string rar("Rar!\x1A\x07\x01\x00", 8);
    std::string principal;
    vint(principal, 1); // main archive header
    vint(principal, 0); // header flags
    vint(principal, 0); // archive flags
    rar += bloqueRar5(principal);
    for (const auto &e : entradas) {
        std::string c;
        vint(c, 2); // file header
        vint(c, 0x0002); // a data area follows
        // Size of the data area, present because of the flag above; the unpacked size further down
        // equals it, as the data is stored.
        vint(c, e.datos.size());
        vint(c, 0x0004); // file flags: CRC32 present
        vint(c, e.datos.size());
        vint(c, 0100644); // attributes: a regular file, rw-r--r--
        le(c, crc32(e.datos), 4);
        vint(c, 0); // stored, version 0
        vint(c, 1); // Unix
        vint(c, e.nombre.size());
        c += e.nombre;
        rar += bloqueRar5(c) + e.datos;
    }
    std::string fin;
    vint(fin, 5); // end of archive
    vint(fin, 0);
    vint(fin, 0);
    return rar + bloqueRar5(fin);
}

std::string cabLzx(const std::vector<EntradaCruda> &entradas)
{
    CarpetaCab carpeta;
    for (const auto &e : entradas) {
        std::string nombre = e.nombre;
        std::replace(nombre.begin(), nombre.end(), '/', '\\');
        carpeta.archivos.push_back({nombre, e.datos});
    }
    return cabLzx(std::vector<CarpetaCab> {carpeta});
}

std::string citar(const std::string &texto)
{
    std::string salida = "'";
    for (const char c : texto) {
        // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
        // added and the quoting reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            salida += "'\\''";
        else
            salida += c;
    }
    return salida + "'";
}

int shell(const std::string &orden)
{
    Lanzamiento l;
    l.programa = "/bin/sh";
    l.argumentos = {"-c", orden};
    // The child gets just the environment listed here, so this process's own is passed on whole,
    // with the PATH that finds the tools.
    l.entorno = entornoCon({}, {});
    const Lanzado hijo = lanzar(l);
    if (hijo.pid < 0)
        return -1;
    return recoger(hijo.pid, {}, 300).estado();
}

bool empaquetar(TipoPaquete tipo, const std::string &origen,
    const std::vector<std::string> &entradas, const std::string &destino)
{
    std::string lista;
    for (const auto &e : entradas)
        lista += " " + citar(e);
    // An absolute path means the same for every kind: the tools resolve it after the cd to
    // `origen`, the kinds written here from this process's working folder.
    const std::string d = citar(destino);
    std::string orden;
    switch (tipo) {
    case TipoPaquete::zip:
        orden = "zip -q -X " + d + lista;
        break;
    case TipoPaquete::sieteZip:
        orden = "7z a -bd -bso0 -bsp0 -ms=on " + d + lista;
        break;
    case TipoPaquete::sieteZipSinSolido:
        orden = "7z a -bd -bso0 -bsp0 -ms=off " + d + lista;
        break;
    case TipoPaquete::sieteZipBcj2:
        orden = "7zz a -bd -bso0 -bsp0 -mf=BCJ2 -mx9 " + d + lista;
        break;
    case TipoPaquete::cab:
        orden = "gcab -c -z " + d + lista;
        break;
    case TipoPaquete::tar:
        orden = "tar cf " + d + lista;
        break;
    case TipoPaquete::tarGz:
        orden = "tar czf " + d + lista;
        break;
    case TipoPaquete::tarXz:
        orden = "tar cJf " + d + lista;
        break;
    case TipoPaquete::tarBz2:
        orden = "tar cjf " + d + lista;
        break;
    case TipoPaquete::tarZst:
        orden = "tar --zstd -cf " + d + lista;
        break;
    case TipoPaquete::iso:
        // The image takes the whole of `origen`, not `lista`, so that folder should hold nothing
        // but the entries.
        orden = "genisoimage -quiet -R -J -o " + d + " .";
        break;
    case TipoPaquete::rar:
    case TipoPaquete::cabLzx: {
        std::vector<EntradaCruda> crudas;
        for (const auto &e : entradas) {
            std::ifstream f(origen + "/" + e, std::ios::binary);
            crudas.push_back({e, std::string(std::istreambuf_iterator<char>(f), {})});
        }
        std::ofstream(destino, std::ios::binary)
            << (tipo == TipoPaquete::rar ? rar5Almacenado(crudas) : cabLzx(crudas));
        return true;
    }
    }
    const int estado = shell("cd " + citar(origen) + " && " + orden + " >/dev/null");
    EXPECT_EQ(estado, 0) << orden;
    return estado == 0;
}

} // namespace prueba
