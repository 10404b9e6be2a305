// SPDX-License-Identifier: MIT
// Builds a driver collection for the benchmarks: vendor/class/model/version folders, a few
// setup files per package (mixed extension case, CRLF, one in ten UTF-16LE with a mark,
// some empty), binaries of random bytes, and one hardware ID planted in a known set of
// folders. The same seed and size always give the same tree, byte for byte.
//
//   quelvar_generar DESTINO MEGABYTES [SEMILLA]
//
// writes DESTINO/arbol/ and DESTINO/manifiesto.txt (what the search must find).

#include "manifiesto.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// xoshiro256**, seeded by splitmix64: the same numbers on every platform and library.
class Azar
{
public:
    // Expands one 64-bit seed into four state words. Each round is a one-to-one mix of a different
    // input, so the four words all differ and at most one can be zero. That matters because this
    // generator would stay at zero forever from an all-zero state, and it makes seed 0 usable.
    explicit Azar(std::uint64_t semilla)
    {
        for (auto &s : s_) {
            semilla += 0x9E3779B97F4A7C15ULL;
            std::uint64_t z = semilla;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            s = z ^ (z >> 31);
        }
    }

    std::uint64_t siguiente()
    {
        // The result comes from the state as it was before this step, so it must be computed ahead
        // of the updates.
        const std::uint64_t r = rotar(s_[1] * 5, 7) * 9;
        // Kept aside because s_[1] is overwritten before the shifted value is mixed into s_[2].
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotar(s_[3], 45);
        return r;
    }

    // A whole number in [0, n).
    std::uint64_t menorQue(std::uint64_t n) { return n == 0 ? 0 : siguiente() % n; }
    // A whole number in [a, b].
    std::uint64_t entre(std::uint64_t a, std::uint64_t b) { return a + menorQue(b - a + 1); }
    // A number in [0, 1).
    double real() { return static_cast<double>(siguiente() >> 11) * 0x1.0p-53; }
    // Uses up one draw whatever p is, so changing a probability does not by itself shift the draw
    // that follows this test. A p of 0 is never true and a p of 1 always is, as real() stays below
    // 1.
    bool probabilidad(double p) { return real() < p; }

private:
    // k must lie between 1 and 63: with 0 the right shift would be by 64 bits, which is undefined.
    static std::uint64_t rotar(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t s_[4] {};
};

// These tables are indexed by draws modulo their length, so adding or removing an entry changes
// the tree a given seed produces.
const char *const fabricantes[] = {"Intel", "Realtek", "Broadcom", "Qualcomm", "Marvell", "AMD",
    "NVIDIA", "Atheros", "Ralink", "VIA", "SiS", "Creative", "Conexant", "IDT", "Ricoh", "JMicron"};
// main sizes its model range with a literal 7 that matches the length of this table; keep the two
// in step.
const char *const clases[] = {"Net", "Display", "Media", "System", "HDC", "USB", "Bluetooth"};
// Picked independently of the class, so a file's ClassGuid need not belong to its Class line.
const char *const guids[] = {"{4d36e972-e325-11ce-bfc1-08002be10318}",
    "{4d36e968-e325-11ce-bfc1-08002be10318}", "{4d36e96c-e325-11ce-bfc1-08002be10318}",
    "{4d36e97d-e325-11ce-bfc1-08002be10318}", "{4d36e96a-e325-11ce-bfc1-08002be10318}",
    "{36fc9e60-c465-11cf-8056-444553540000}", "{e0cbf06c-cd8b-4647-bb8a-263b43f0f974}"};
const char *const palabras[] = {"Controller", "Adapter", "Family", "Wireless", "Gigabit",
    "Ethernet", "Audio", "Graphics", "Bridge", "Port", "Hub", "Root", "Express", "Serial", "Host",
    "Device", "Driver", "Network", "Storage", "Interface", "Module", "Fast", "Dual", "Band", "Card",
    "Reader", "Chipset", "Management", "Engine", "Sensor"};
const char *const extensionesInf[] = {"inf", "INF", "Inf"};

// Fixed-width upper-case hexadecimal. Digits are filled from the right, short values are padded
// with zeros and higher bits are dropped: hex(0x1234, 2) gives "34". Callers rely on the dropping
// to cut a 64-bit draw down to 4 or 8 digits.
std::string hex(std::uint64_t valor, int cifras)
{
    static const char digitos[] = "0123456789ABCDEF";
    std::string s(static_cast<std::size_t>(cifras), '0');
    for (int i = cifras - 1; i >= 0; --i) {
        s[static_cast<std::size_t>(i)] = digitos[valor & 0xF];
        valor >>= 4;
    }
    return s;
}

// The hardware ID that is looked for, and the text forms it is planted in.
struct Buscado
{
    std::string ven, dev, subsys;

    // Always upper case, and 33 characters long with the 4, 4 and 8 digits main generates. The
    // other letter forms are derived from it by conForma.
    std::string patron() const { return "VEN_" + ven + "&DEV_" + dev + "&SUBSYS_" + subsys; }
};

// How a planted pattern is written into a line.
enum class Forma { mayusculas, minusculas, mixta };

// Only lowers ASCII letters; mayusculas returns the text untouched, so the input must already be
// upper case. For mixta the odd positions are lowered, counting from the start of s: "VEN_"
// becomes "VeN_".
std::string conForma(const std::string &s, Forma forma)
{
    std::string r = s;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const char c = r[i];
        const bool bajar = forma == Forma::minusculas || (forma == Forma::mixta && i % 2 == 1);
        if (bajar && c >= 'A' && c <= 'Z')
            r[i] = static_cast<char>(c - 'A' + 'a');
    }
    return r;
}

// One setup file being written: ASCII lines, planted lines at chosen points.
class TextoInf
{
public:
    // Keeps references to the generator and the ID, and a view of the class name, so all three
    // must outlive this object.
    TextoInf(
        Azar &azar, const Buscado &buscado, std::string_view clase, std::size_t tamano, bool soloLF)
        : azar_(azar)
        , buscado_(buscado)
        , clase_(clase)
        , tamano_(tamano)
        , fin_(soloLF ? "\n" : "\r\n")
    { }

    // A line to put in once the text has reached `fraccion` of its size.
    void plantar(double fraccion, std::string linea) { plantas_.push_back({fraccion, linea}); }

    // Builds the text; `ultimaSinFin` leaves the last line without a terminator.
    std::string construir(bool ultimaSinFin)
    {
        // With the plants in ascending order, the loop below needs to test just the next one.
        std::sort(plantas_.begin(), plantas_.end(),
            [](const Planta &a, const Planta &b) { return a.fraccion < b.fraccion; });
        cabecera();
        std::size_t siguiente = 0;
        int dispositivo = 0;
        // Filler is added in whole blocks, so the text normally runs somewhat past tamano_.
        // Planted lines go in between blocks, never inside one: with a size of 100000 and a
        // fraction of 0.3, the line lands at the first block boundary at or after byte 30000.
        while (texto_.size() < tamano_) {
            while (siguiente < plantas_.size()
                && static_cast<double>(texto_.size())
                    >= plantas_[siguiente].fraccion * static_cast<double>(tamano_)) {
                linea(plantas_[siguiente].linea);
                ++siguiente;
            }
            bloque(dispositivo++);
        }
        // Plants whose point was not reached before the text was full go after the last block. A
        // fraction above 1 therefore means the end of the file.
        for (; siguiente < plantas_.size(); ++siguiente)
            linea(plantas_[siguiente].linea);
        if (ultimaSinFin && texto_.size() >= fin_.size())
            texto_.resize(texto_.size() - fin_.size());
        // Moves the buffer out, so construir can be called once per object.
        return std::move(texto_);
    }

private:
    struct Planta
    {
        // Position as a share of tamano_. It is not limited to 1: the end-of-file planting uses
        // 2.0.
        double fraccion;
        std::string linea;
    };

    // All text goes through here, which keeps one terminator style within a file and lets
    // construir strip the last one by its length.
    void linea(std::string_view s)
    {
        texto_ += s;
        texto_ += fin_;
    }

    // Redraws until the vendor differs from the planted one. Without this a filler line could hold
    // the wanted vendor, and a chance match would be missing from the manifest.
    std::string otroFabricante()
    {
        for (;;) {
            std::string v = hex(azar_.siguiente(), 4);
            if (v != buscado_.ven)
                return v;
        }
    }

    std::string descripcion()
    {
        std::string s = fabricantes[azar_.menorQue(std::size(fabricantes))];
        const auto n = azar_.entre(2, 5);
        for (std::uint64_t i = 0; i < n; ++i) {
            s += ' ';
            s += palabras[azar_.menorQue(std::size(palabras))];
        }
        return s;
    }

    void cabecera()
    {
        linea("; Copyright (c) " + std::to_string(2000 + azar_.menorQue(24)) + " "
            + fabricantes[azar_.menorQue(std::size(fabricantes))] + " Corporation");
        linea("");
        linea("[Version]");
        linea("Signature=\"$WINDOWS NT$\"");
        linea("Class=" + std::string(clase_));
        linea("ClassGuid=" + std::string(guids[azar_.menorQue(std::size(guids))]));
        linea("Provider=%ManufacturerName%");
        // The day stops at 28 so that the date exists in every month. A result looks like
        // 7/15/2019,12.45.8123.7.
        linea("DriverVer=" + std::to_string(azar_.entre(1, 12)) + "/"
            + std::to_string(azar_.entre(1, 28)) + "/" + std::to_string(azar_.entre(2008, 2024))
            + "," + std::to_string(azar_.entre(1, 30)) + "." + std::to_string(azar_.menorQue(100))
            + "." + std::to_string(azar_.menorQue(10000)) + "."
            + std::to_string(azar_.menorQue(100)));
        linea("CatalogFile=driver.cat");
        linea("PnpLockdown=1");
        linea("");
        linea("[Manufacturer]");
        linea("%ManufacturerName%=Standard,NTamd64,NTx86");
        linea("");
    }

    // A stretch of a real-looking file: a models section, an install section, strings.
    void bloque(int n)
    {
        // The block number goes into the section and string names, so they differ from block to
        // block within a file. For block 10, model 3 is named Dev000A03.
        const std::string id = hex(static_cast<std::uint64_t>(n), 4);
        // Drawn once and used for both the models and the [Strings] loop, so each %Dev...% token
        // has its definition.
        const auto modelos = azar_.entre(4, 24);
        linea(n % 2 == 0 ? "[Standard.NTamd64]" : "[Standard.NTx86]");
        for (std::uint64_t i = 0; i < modelos; ++i) {
            std::string l = "%Dev" + id + hex(i, 2) + ".DeviceDesc% = Install_" + id + ", PCI\\VEN_"
                + otroFabricante() + "&DEV_" + hex(azar_.siguiente(), 4);
            // About three in ten lines carry no SUBSYS part, so the filler holds IDs of both
            // lengths.
            if (azar_.probabilidad(0.7))
                l += "&SUBSYS_" + hex(azar_.siguiente(), 8);
            l += "&REV_" + hex(azar_.menorQue(256), 2);
            // One line in ten is lowered as a whole, key and section name included, so lower-case
            // IDs also occur outside the planted lines.
            linea(azar_.probabilidad(0.1) ? conForma(l, Forma::minusculas) : l);
        }
        linea("");
        linea("[Install_" + id + ".NT]");
        linea("AddReg = Install_" + id + ".AddReg");
        linea("CopyFiles = Drivers_Dir");
        linea("*IfType = " + std::to_string(azar_.menorQue(100)));
        linea("Characteristics = 0x84");
        linea("BusType = 5");
        linea("");
        linea("[Install_" + id + ".AddReg]");
        const auto claves = azar_.entre(3, 12);
        for (std::uint64_t i = 0; i < claves; ++i) {
            linea("HKR, Ndi\\params\\Param" + hex(i, 2) + ", ParamDesc, 0, \"" + descripcion()
                + "\"");
        }
        linea("");
        linea("[Strings]");
        for (std::uint64_t i = 0; i < modelos; ++i)
            linea("Dev" + id + hex(i, 2) + ".DeviceDesc = \"" + descripcion() + "\"");
        linea("ManufacturerName = \"" + descripcion() + "\"");
        linea("");
    }

    Azar &azar_;
    const Buscado &buscado_;
    std::string_view clase_;
    std::size_t tamano_;
    std::string fin_;
    std::vector<Planta> plantas_;
    std::string texto_;
};

// Valid for ASCII input only: each character becomes its own byte followed by a zero byte, after
// the FF FE mark. "VE" turns into 56 00 45 00, so the file takes twice the text size plus 2 bytes.
std::string comoUtf16le(const std::string &ascii)
{
    std::string r;
    r.reserve(2 + 2 * ascii.size());
    r += '\xFF';
    r += '\xFE';
    for (const char c : ascii) {
        r += c;
        r += '\0';
    }
    return r;
}

// The folder must already exist. Binary mode keeps the chosen line endings from being translated.
// A failed open also ends in the throw, because the stream is then already in a failed state; main
// turns it into exit code 1.
void escribir(const fs::path &ruta, const std::string &contenido)
{
    std::ofstream salida(ruta, std::ios::binary | std::ios::trunc);
    salida.write(contenido.data(), static_cast<std::streamsize>(contenido.size()));
    if (!salida)
        throw std::runtime_error("no se pudo escribir " + ruta.string());
}

std::string bytesAlAzar(Azar &azar, std::size_t n)
{
    std::string s(n, '\0');
    std::size_t i = 0;
    // Takes eight bytes per draw and then one draw for each byte left over: 19 bytes cost two
    // draws for the first 16 and three more for the rest.
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t v = azar.siguiente();
        std::memcpy(s.data() + i, &v, 8);
    }
    for (; i < n; ++i)
        s[i] = static_cast<char>(azar.siguiente());
    return s;
}

// Size of one setup file: 5 to 180 KB, log-uniform, with a thin tail up to 3 MB.
std::size_t tamanoInf(Azar &azar)
{
    if (azar.probabilidad(0.005))
        return static_cast<std::size_t>(azar.entre(500 * 1024, 3 * 1024 * 1024));
    // Log-uniform because the draw is the exponent: 0 gives 5 KB, 0.5 gives 5 * 6 = 30 KB, and
    // values near 1 approach 5 * 36 = 180 KB. Half of these files are thus under 30 KB.
    const double kb = 5.0 * std::pow(36.0, azar.real());
    return static_cast<std::size_t>(kb * 1024);
}

// The kinds of planted folder, taken in turn so that even a small tree has each of them.
enum class Siembra {
    primerArchivo, // the pattern in the first setup file, upper case
    soloUtf16, // only in a UTF-16LE file
    dosArchivos, // in two files: the first one listed is recorded
    segundoMinusculas, // not in the first file, in lower case in the second
    mixtaRepetida, // mixed case, twice in a line and again later
    finDeArchivo, // the very last characters of a file without a final line break
    // Must stay last: its value is the number of kinds, which main uses as the modulus of the
    // rotation. main also has a literal 6 for the least number of planted folders, which has to
    // follow if a kind is added.
    cantidad
};

struct Generador
{
    // main fills this struct with a positional brace list, so the member order matters. The
    // generator is shared with every TextoInf, so one draw added, removed or moved changes
    // everything generated after it.
    Azar azar;
    Buscado buscado;
    fs::path raiz;
    std::uint64_t objetivo;
    // Bytes of setup files and binaries so far, compared with objetivo by main. The small decoy
    // files are not counted.
    std::uint64_t escritos = 0;
    // Counts empty setup files too.
    std::uint64_t archivosInf = 0;
    std::uint64_t bytesInf = 0;
    std::vector<std::string> manifiesto;

    // Writes one package in `carpeta` (relative to the tree), planted when `siembra` says.
    void paquete(const std::string &carpeta, std::string_view clase, int siembra, bool senuelo)
    {
        const auto numInf = azar.entre(1, 3);
        const bool conSubcarpeta = azar.probabilidad(0.1);
        fs::create_directories(raiz / carpeta);
        if (conSubcarpeta)
            fs::create_directories(raiz / carpeta / "x64");

        // What each setup file will be, decided before any is written so that the planting below
        // can still change it.
        struct Plan
        {
            std::string carpeta, nombre;
            bool utf16 = false, vacio = false, soloLF = false, sinFinal = false;
            std::vector<std::pair<double, std::string>> plantas;
        };
        std::vector<Plan> planes;
        for (std::uint64_t i = 0; i < numInf; ++i) {
            Plan p;
            // Only the last file moves to x64; in a package of one file, that is the sole file.
            p.carpeta = (conSubcarpeta && i == numInf - 1) ? carpeta + "/x64" : carpeta;
            static const char *const nombres[] = {"net", "oem", "setup", "driver", "disp"};
            // Gives net1, oem2 and setup3 with a random extension case. The number keeps names
            // distinct within the package.
            p.nombre = std::string(nombres[i % std::size(nombres)]) + std::to_string(i + 1) + "."
                + extensionesInf[azar.menorQue(std::size(extensionesInf))];
            p.utf16 = azar.probabilidad(0.1);
            p.vacio = azar.probabilidad(0.01);
            p.soloLF = azar.probabilidad(0.05);
            p.sinFinal = azar.probabilidad(0.1);
            planes.push_back(std::move(p));
        }

        const std::string patron = buscado.patron();
        // The letter form applies to the ID alone; the rest of the line stays as written. Each
        // call also draws a revision.
        auto linea = [&](Forma forma) {
            return "%Dev.DeviceDesc% = Install, PCI\\" + conForma(patron, forma) + "&REV_"
                + hex(azar.menorQue(256), 2);
        };
        if (siembra >= 0) {
            // The planted files sit in the package folder itself, so the kinds stay apart.
            auto &primero = planes[0];
            primero.carpeta = carpeta;
            primero.vacio = false;
            switch (static_cast<Siembra>(siembra)) {
            case Siembra::primerArchivo:
                primero.plantas.emplace_back(azar.real(), linea(Forma::mayusculas));
                break;
            case Siembra::soloUtf16:
                // Overrides the one-in-ten draw, so this kind always has its pattern in two-byte
                // text.
                primero.utf16 = true;
                primero.plantas.emplace_back(azar.real(), "\t" + linea(Forma::mayusculas));
                break;
            case Siembra::dosArchivos:
            case Siembra::segundoMinusculas: {
                if (planes.size() < 2) {
                    Plan extra;
                    extra.carpeta = carpeta;
                    extra.nombre = "zz2.inf";
                    planes.push_back(std::move(extra));
                }
                auto &segundo = planes[1];
                segundo.carpeta = carpeta;
                segundo.vacio = false;
                segundo.plantas.emplace_back(azar.real(), linea(Forma::minusculas));
                if (static_cast<Siembra>(siembra) == Siembra::dosArchivos)
                    primero.plantas.emplace_back(azar.real(), linea(Forma::mixta));
                break;
            }
            case Siembra::mixtaRepetida: {
                const std::string doble = "HardwareIds = " + conForma(patron, Forma::mixta) + ", "
                    + conForma(patron, Forma::mayusculas);
                // The manifest expects this line, since 0.3 comes before 0.8; the second plant
                // checks that a later match does not replace it.
                primero.plantas.emplace_back(0.3, doble);
                primero.plantas.emplace_back(0.8, linea(Forma::mayusculas));
                break;
            }
            case Siembra::finDeArchivo:
                primero.sinFinal = true;
                // 2.0 puts the line after the last block, and sinFinal removes its terminator, so
                // the file ends on the last digit of the ID.
                primero.plantas.emplace_back(2.0, "HardwareId=PCI\\" + patron);
                break;
            case Siembra::cantidad:
                break;
            }
        }
        // A planted folder never gets decoys, even when main asks for them.
        if (senuelo && siembra < 0) {
            // Near misses, which must never be listed.
            auto &p = planes.back();
            std::string casi = patron;
            // Changes just the last digit, to 1 if it was 0 and to 0 otherwise, so the comparison
            // has to reach the final character to reject it.
            casi.back() = casi.back() == '0' ? '1' : '0';
            p.plantas.emplace_back(azar.real(), "%Casi% = Install, PCI\\" + casi);
            // Drops the leading V, leaving a text that matches from the second character on.
            p.plantas.emplace_back(azar.real(), "%Corto% = Install, PCI\\" + patron.substr(1));
            p.plantas.emplace_back(
                azar.real(), "%Partido% = Install, PCI\\" + patron.substr(0, patron.size() / 2));
            // The second half of the split ID. The cut falls at character 16 of 33, inside the
            // device digits. The halves are separate lines with their own random positions, so the
            // whole pattern never appears in one piece.
            p.plantas.emplace_back(azar.real(), patron.substr(patron.size() / 2));
            // These three hold the complete ID, but none has an .inf extension: a search that
            // picks files by content or by a loose name test would list them.
            escribir(raiz / carpeta / "leeme.txt", "Hardware: " + patron + "\r\n");
            escribir(raiz / carpeta / "setup.inf.bak", "Hardware: " + patron + "\r\n");
            escribir(raiz / carpeta / "inf", "Hardware: " + patron + "\r\n");
        }

        std::uint64_t bytesPaquete = 0;
        for (auto &p : planes) {
            std::string contenido;
            // A file meant to be empty still gets text when it has something planted, decoys
            // included.
            if (!p.vacio || !p.plantas.empty()) {
                TextoInf texto(azar, buscado, clase, tamanoInf(azar), p.soloLF);
                for (auto &[fraccion, l] : p.plantas)
                    texto.plantar(fraccion, l);
                contenido = texto.construir(p.sinFinal);
                // Converted after building, so terminators are widened too, and the byte counts
                // below use the doubled size.
                if (p.utf16)
                    contenido = comoUtf16le(contenido);
            }
            escribir(raiz / p.carpeta / p.nombre, contenido);
            archivosInf += 1;
            bytesInf += contenido.size();
            bytesPaquete += contenido.size();
            // The siembra test keeps decoy lines, which also sit in plantas, out of the manifest.
            if (!p.plantas.empty() && siembra >= 0 && p.carpeta == carpeta) {
                // What the search records for this file: its first line holding the pattern.
                std::vector<std::pair<double, std::string>> orden = p.plantas;
                // The same order by fraction that construir uses, so the front element is the
                // first planted line in the file.
                std::stable_sort(orden.begin(), orden.end(),
                    [](const auto &a, const auto &b) { return a.first < b.first; });
                manifiesto.push_back(
                    bench::lineaManifiesto(carpeta, p.nombre, orden.front().second));
            }
        }
        // Binaries: about 0.4 of the setup text again, as in real collections.
        const auto binarios = static_cast<std::size_t>(static_cast<double>(bytesPaquete) * 0.43);
        // Split about 60, 30 and 10 percent, with the catalogue taking the remainder so the parts
        // add up exactly: 1005 bytes become 603, 301 and 101.
        const std::size_t sys = binarios * 6 / 10, dll = binarios * 3 / 10;
        escribir(raiz / carpeta / "driver.sys", bytesAlAzar(azar, sys));
        escribir(raiz / carpeta / "driver.cat", bytesAlAzar(azar, binarios - sys - dll));
        // The share rounds down to 0 when there are fewer than 4 bytes of binaries, as in a
        // package whose setup files are all empty.
        if (dll > 0)
            escribir(raiz / carpeta / "coinst.dll", bytesAlAzar(azar, dll));
        escritos += bytesPaquete + binarios;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 4) {
        std::cerr << "uso: " << argv[0] << " DESTINO MEGABYTES [SEMILLA]\n";
        return 2;
    }
    const fs::path destino = argv[1];
    // atof gives 0 for text that is not a number, so such input is turned away by the check below.
    const double megas = std::atof(argv[2]);
    const std::uint64_t semilla = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1;
    if (megas <= 0) {
        std::cerr << "MEGABYTES debe ser mayor que 0\n";
        return 2;
    }
    const fs::path raiz = destino / "arbol";
    // Leftover files from an earlier run would be searched too but would not be in the new
    // manifest. A run that fails midway also leaves its folder, which must be deleted before
    // trying again.
    if (fs::exists(raiz)) {
        std::cerr << raiz.string() << " ya existe; bórrelo antes de generar otro árbol\n";
        return 2;
    }

    try {
        Generador g {
            Azar(semilla), {}, raiz, static_cast<std::uint64_t>(megas * 1024 * 1024), 0, 0, 0, {}};
        // The first three draws form the ID. A brace list is evaluated left to right, so the order
        // is fixed and the ID depends on the seed alone, not on the size.
        g.buscado
            = {hex(g.azar.siguiente(), 4), hex(g.azar.siguiente(), 4), hex(g.azar.siguiente(), 8)};

        // About 165 KB per package; plant one folder in so many that a gigabyte has ~40.
        const std::uint64_t paquetesPrevistos = std::max<std::uint64_t>(1, g.objetivo / 165000);
        // For 1024 MB: 6507 packages are expected, 6507 / 150 = 43 are planted, and one in every
        // 6507 / 43 = 151 folders is chosen. For 10 MB the lower limit applies: 63 packages, 6
        // planted, one in 10.
        const std::uint64_t sembrados = std::clamp<std::uint64_t>(paquetesPrevistos / 150, 6, 48);
        const std::uint64_t cada = std::max<std::uint64_t>(1, paquetesPrevistos / sembrados);
        const std::uint64_t modelosPorClase
            = std::max<std::uint64_t>(2, paquetesPrevistos / (std::size(fabricantes) * 7 * 2));

        fs::create_directories(raiz);
        std::vector<int> versiones;
        int siembra = 0;
        // Goes on past the target size until six folders are planted, one of each kind.
        for (std::uint64_t n = 0; g.escritos < g.objetivo || siembra < 6; ++n) {
            const auto f = g.azar.menorQue(std::size(fabricantes));
            const auto c = g.azar.menorQue(std::size(clases));
            const auto m = g.azar.menorQue(modelosPorClase);
            // One index per vendor, class and model. With 29 models per class, vendor 2, class 3
            // and model 5 give (2 * 7 + 3) * 29 + 5 = 498.
            const std::size_t clave = (f * std::size(clases) + c) * modelosPorClase + m;
            if (versiones.size() <= clave)
                versiones.resize(clave + 1);
            // Counts from 1 for each combination, so drawing the same vendor, class and model
            // again makes a new version folder instead of writing into the old one.
            const int version = ++versiones[clave];
            const std::string carpeta = std::string(fabricantes[f]) + "/" + clases[c] + "/Model"
                + hex(m, 3) + "/v" + std::to_string(version) + "." + std::to_string(n % 100);
            // The remainder cada / 2 puts plantings mid-interval: with 151, folders 75, 226, 377
            // and so on. Once the size is reached, every further folder is planted, which ends the
            // loop quickly.
            const bool sembrar = n % cada == cada / 2 || (g.escritos >= g.objetivo);
            // The counter advances for planted folders only; -1 tells paquete to plant nothing.
            const int tipo = sembrar ? siembra++ % static_cast<int>(Siembra::cantidad) : -1;
            g.paquete(carpeta, clases[c], tipo, n % 7 == 3);
        }

        bench::Manifiesto m;
        m.ven = g.buscado.ven;
        m.dev = g.buscado.dev;
        m.subsys = g.buscado.subsys;
        m.archivosInf = g.archivosInf;
        m.bytesInf = g.bytesInf;
        m.coincidencias = g.manifiesto;
        // Written last, so an exception while building the tree leaves no new manifest behind.
        bench::escribirManifiesto(destino / "manifiesto.txt", m);
        std::cout << "árbol " << raiz.string() << ": " << g.archivosInf << " archivos inf, "
                  << g.bytesInf / (1024 * 1024) << " MiB de texto inf, "
                  << g.escritos / (1024 * 1024) << " MiB en total, " << siembra
                  << " carpetas sembradas\n";
    } catch (const std::exception &e) {
        std::cerr << "error: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
