// SPDX-License-Identifier: MIT
#pragma once

// Which lines of a setup file Windows would take for a device, and how it ranks them: the
// Models section that applies to a target, the install section, the rank 0xSSGGTHHH and
// the order of the candidates. Lines that only mention one of the device's IDs are listed
// too, after every Models line.

#include "util/coincidencia.h"
#include "util/idsDispositivo.h"
#include "util/inf.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace util {

enum class Arquitectura { x86, amd64, arm64 };

// The Windows a driver is chosen for: its architecture and version.
struct Objetivo
{
    Arquitectura arquitectura = Arquitectura::amd64;
    unsigned mayor = 10, menor = 0, compilacion = 26100;
};

// "x86", "amd64" or "arm64", then optionally ":mayor.menor[.compilación]" (a version not
// given is 10.0.26100; a build not given is 0); none for anything else.
std::optional<Objetivo> leerObjetivo(std::string_view texto);

// The target as leerObjetivo reads it back: "amd64:10.0.26100".
std::string textoObjetivo(const Objetivo &objetivo);

// How a line's ID met one of the device's.
enum class TipoCoincidencia { hwHw, hwCompatible, compatibleHw, compatibleCompatible, mencion };

// "hw=hw", "hw=compatible", "compatible=hw", "compatible=compatible" or "mencion".
const char *textoTipo(TipoCoincidencia tipo) noexcept;

// The feature score of an install section that gives none.
constexpr unsigned caracteristicaPorDefecto = 0xFF;

// One line of a setup file that holds one of the device's IDs.
struct Candidato
{
    std::size_t linea = 0;
    std::string textoLinea; // the whole line as read
    std::optional<std::string> descripcion, fabricante, seccion, instalacion;
    bool aplica = false;
    std::string motivo;
    TipoCoincidencia tipo = TipoCoincidencia::mencion;
    std::string idDispositivo, idInf; // both upper case
    std::optional<unsigned> identificador; // THHH; none for a mention
    std::optional<unsigned> caracteristica; // GG; none for a mention
    DriverVer driverVer; // the install section's when it has one, else [Version]'s
    std::optional<std::string> proveedor, clase;
    bool catalogo = false;
    bool extension = false;
    bool elegido = false;
    // Its file's path and position in the walk, given by whoever walks.
    std::string ruta;
    std::size_t orden = 0;

    bool esModelo() const noexcept { return tipo != TipoCoincidencia::mencion; }
};

// The rank as printed: "0x??GGTHHH" (the signature byte cannot be known here); none for a
// mention.
std::optional<std::string> textoRango(const Candidato &c);

// Every line of `inf` that holds one of `ids`: its matching Models lines (of the sections
// that [Manufacturer] names, whether they apply to `objetivo` or not) and then, in file
// order, the mentions (a line outside those sections holding one of the IDs as a whole
// token). Problems of the file found on the way go to `avisos`.
std::vector<Candidato> candidatosInf(const ArchivoInf &inf, const IdsDispositivo &ids,
    const Objetivo &objetivo, std::vector<std::string> &avisos);

// Sorts candidates of any number of files into Windows' order (Models lines that apply,
// by feature score, identifier score, newest date, highest version, catalogue first, walk
// order; then the others in the same order; extension lines after them; then mentions in
// walk order) and marks the first that applies as elegido.
void ordenarCandidatos(std::vector<Candidato> &candidatos);

// Whether `a` comes before `b` in that order.
bool antesQue(const Candidato &a, const Candidato &b) noexcept;

// Whether `texto` holds `id` as a whole token: compared without case, and neither
// preceded nor followed by a letter, a digit, '&', '_' or '\'.
bool contieneId(std::string_view texto, const Patron &id) noexcept;

// The quick test run on a file's bytes before it is read as a setup file. Read only once
// built, so one serves any number of threads.
class PrefiltroIds
{
public:
    explicit PrefiltroIds(const std::vector<std::string> &ids);

    // Whether `bytes`, a piece of a UTF-16 file (either order), may hold one of the IDs: the
    // image of one of them, compared without case, as a substring. Never says no to a
    // piece that holds one.
    bool puedeContener(std::string_view bytes, bool utf16) const noexcept;

    // Whether `texto`, 8-bit or UTF-8 text, holds one of the IDs as a whole token, as
    // contieneId compares. When `texto` is a piece of a file whose start (`inicioReal`
    // false) or end (`finReal` false) lies beyond it, what is cut there counts as
    // possible: never says no to a file that holds one.
    bool tieneToken(std::string_view texto, bool inicioReal, bool finReal) const noexcept;

    // How much of one piece must be seen again with the next for an ID split between them
    // to be found: twice the longest ID, and a little more.
    std::size_t solape() const noexcept { return solape_; }

private:
    // An ID that no other of the list is part of, and the IDs found through it (each with
    // where the anchor stands in it).
    struct Ancla
    {
        std::string texto;
        Patron patron, utf16;
        std::vector<std::pair<Patron, std::size_t>> ids;
    };
    // Anchors that share a prefix up to their first '_' ("PCI\VEN_") are found together:
    // one pass for the prefix, then what follows it looked up, by length, among theirs.
    struct Grupo
    {
        Patron prefijo, prefijoUtf16;
        std::size_t largo;
        std::vector<std::pair<std::size_t, std::unordered_map<std::string, std::size_t>>> resto;
    };
    // Whether the ID of anchor `a` found at `p` of `texto` is there as a whole token (or may
    // be, beyond the piece).
    bool tokenEn(const Ancla &a, std::string_view texto, std::size_t p, bool inicioReal,
        bool finReal) const noexcept;

    std::vector<Ancla> anclas_;
    std::vector<Grupo> grupos_;
    std::vector<std::size_t> sueltas_; // the anchors of no group, looked for one by one
    std::size_t solape_ = 0;
};

} // namespace util
