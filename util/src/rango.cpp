// SPDX-License-Identifier: MIT
#include "util/rango.h"

#include "util/mayusculas.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>
#include <tuple>

namespace util {

namespace {

// Identifier scores: which list of the device and which ID of the line met.
constexpr unsigned puntosHwHw = 0x0000;
// Lower is better. The position in the device's list is added to the base, so the device's second
// hardware ID meeting a compatible ID of the line scores 0x1001, whichever of the line's
// compatible IDs it was.
constexpr unsigned puntosHwCompatible = 0x1000;
constexpr unsigned puntosCompatibleHw = 0x2000;
constexpr unsigned puntosCompatibleCompatible = 0x3000;
// Each compatible ID further down the line adds this to a compatible=compatible score.
constexpr unsigned pasoCompatibleLinea = 0x100;

// The names are compared with lower-cased decorations and appended to section names, and
// leerObjetivo accepts the same spellings, so they must stay lower case and agree with it.
const char *nombreArquitectura(Arquitectura a) noexcept
{
    switch (a) {
    case Arquitectura::x86:
        return "x86";
    case Arquitectura::amd64:
        return "amd64";
    case Arquitectura::arm64:
        return "arm64";
    }
    return "";
}

// Takes digits only, to the end of the text: "12a", "-1" and an empty text give none. Nine digits
// at most keep the value within a 32-bit unsigned.
std::optional<unsigned> numero(std::string_view s)
{
    if (s.empty() || s.size() > 9)
        return std::nullopt;
    unsigned v = 0;
    const auto [fin, error] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    if (error != std::errc() || fin != s.data() + s.size())
        return std::nullopt;
    return v;
}

// Empty fields are kept, so "10..5" gives three and an empty text gives one; callers may therefore
// read the first field without a check. The views point into the caller's text, which must outlive
// them.
std::vector<std::string_view> partes(std::string_view s, char separador)
{
    std::vector<std::string_view> r;
    std::size_t desde = 0;
    for (std::size_t fin; (fin = s.find(separador, desde)) != std::string_view::npos;
         desde = fin + 1)
        r.push_back(s.substr(desde, fin - desde));
    r.push_back(s.substr(desde));
    return r;
}

// A TargetOSVersion decoration: NT[arquitectura][.mayor[.menor[.tipo[.suite[.compilación]]]]].
struct Decoracion
{
    // The architecture as written, lower case; empty for plain "NT".
    std::string arquitectura;
    // A number left out stays 0, so a bare "NTamd64" has version 0.0.0 and is above no target.
    unsigned mayor = 0, menor = 0, compilacion = 0;

    auto version() const noexcept { return std::tie(mayor, menor, compilacion); }
};

// "NTamd64.10.0...16299" splits after the NT into amd64, 10, 0, two empty fields and 16299, which
// gives architecture amd64, version 10.0 and build 16299.
std::optional<Decoracion> leerDecoracion(std::string_view texto)
{
    if (texto.size() < 2 || !igualesSinMayusculas(texto.substr(0, 2), "NT"))
        return std::nullopt;
    const auto campos = partes(texto.substr(2), '.');
    Decoracion d;
    for (const char c : campos[0])
        d.arquitectura += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // The null places are the type and the suite: whatever they hold is accepted and dropped,
    // while the other three must be numbers when they are not empty.
    unsigned *destinos[] = {&d.mayor, &d.menor, nullptr, nullptr, &d.compilacion};
    // The architecture and five more fields at most; a seventh would index past destinos in the
    // loop below.
    if (campos.size() > 6)
        return std::nullopt;
    for (std::size_t i = 1; i < campos.size(); ++i) {
        if (campos[i].empty())
            continue;
        const auto n = destinos[i - 1] ? numero(campos[i]) : std::optional<unsigned>(0);
        if (!n)
            return std::nullopt;
        if (destinos[i - 1])
            *destinos[i - 1] = *n;
    }
    return d;
}

// How one section named by a [Manufacturer] entry stands for the target.
struct SeccionModelos
{
    std::string nombre; // as written in the file when it is there, else as named
    const SeccionInf *seccion = nullptr;
    std::optional<Decoracion> decoracion; // none: the undecorated section
    bool arquitecturaValida = false; // x86 or the target's own
    bool versionValida = false; // not above the target's
};

// The Models sections that a [Manufacturer] entry names, and which of them the target
// takes.
struct EleccionModelos
{
    std::vector<SeccionModelos> secciones;
    std::optional<std::size_t> elegida;
    bool vacia = false; // the chosen one has no lines
};

// Gathers the undecorated section at index 0 and one entry for each readable decoration, then
// picks among the decorated ones. A decoration that cannot be read leaves a notice and no entry.
EleccionModelos elegirModelos(const ArchivoInf &inf, const FabricanteInf &f, const Objetivo &o,
    std::vector<std::string> &avisos)
{
    EleccionModelos e;
    const std::string arquitectura = nombreArquitectura(o.arquitectura);
    const auto objetivo = std::tie(o.mayor, o.menor, o.compilacion);
    // A section that the file lacks is kept too, with a null pointer: it can still be chosen, and
    // then counts as empty.
    const auto agregar = [&](const std::string &nombre, std::optional<Decoracion> d) {
        SeccionModelos s;
        s.seccion = inf.seccion(nombre);
        s.nombre = s.seccion ? s.seccion->nombre : nombre;
        if (d) {
            s.arquitecturaValida = d->arquitectura == arquitectura
                || (o.arquitectura == Arquitectura::x86 && d->arquitectura.empty());
            // Compared field by field, major first: for a target 10.0.19041, a decoration 10.0 is
            // valid and 10.0 with build 22000 is not.
            s.versionValida = d->version() <= objetivo;
        } else {
            s.arquitecturaValida = o.arquitectura == Arquitectura::x86;
            s.versionValida = true;
        }
        s.decoracion = std::move(d);
        e.secciones.push_back(std::move(s));
    };
    // Must be added first: the loop that chooses starts at 1 and reads the decoration of each
    // entry it weighs, and this one has none.
    agregar(f.modelos, std::nullopt);
    for (const std::string &texto : f.decoraciones) {
        auto d = leerDecoracion(texto);
        if (!d) {
            avisos.push_back(
                "línea " + std::to_string(f.numero) + ": decoración no válida: «" + texto + "»");
            continue;
        }
        agregar(f.modelos + "." + texto, std::move(d));
    }
    // The highest version not above the target's; at the same version, the section of the
    // target's own architecture before plain NT.
    for (std::size_t i = 1; i < e.secciones.size(); ++i) {
        const SeccionModelos &s = e.secciones[i];
        if (!s.arquitecturaValida || !s.versionValida)
            continue;
        if (!e.elegida) {
            e.elegida = i;
            continue;
        }
        const SeccionModelos &mejor = e.secciones[*e.elegida];
        const auto a = s.decoracion->version();
        const auto b = mejor.decoracion->version();
        // When version and architecture rank both tie, the earlier entry stays. For x86,
        // "NTx86.6.1" replaces "NT.6.1", but "NT.10.0" beats both if the target reaches it.
        if (a > b
            || (a == b && mejor.decoracion->arquitectura.empty()
                && !s.decoracion->arquitectura.empty()))
            e.elegida = i;
    }
    // The undecorated section is a fallback for x86 alone, taken when no decorated one is valid.
    if (!e.elegida && o.arquitectura == Arquitectura::x86)
        e.elegida = 0;
    if (e.elegida) {
        const SeccionInf *s = e.secciones[*e.elegida].seccion;
        // The choice stands even when the section is missing or has no lines. No other is tried,
        // and motivo then reports the valid ones left out as excluded by it.
        e.vacia = !s || s->lineas.empty();
    }
    return e;
}

// Whether the section and the line apply, and why.
std::pair<bool, std::string> motivo(
    const EleccionModelos &e, std::size_t cual, const Objetivo &objetivo)
{
    const SeccionModelos &s = e.secciones[cual];
    const std::string t = textoObjetivo(objetivo);
    if (e.elegida && *e.elegida == cual)
        return {true, "sección " + s.nombre + " elegida para " + t};
    // Tested before the general architecture case, so that plain NT sections, whose architecture
    // is not valid for these targets either, get this reason.
    if (objetivo.arquitectura != Arquitectura::x86
        && (!s.decoracion || s.decoracion->arquitectura.empty()))
        return {false, "solo x86: sección sin decoración"};
    if (!s.arquitecturaValida)
        return {false, "otra arquitectura (" + s.nombre + ")"};
    if (!s.versionValida)
        return {false, "sección " + s.nombre + " para una versión posterior de Windows"};
    // Something has been chosen by now: a decorated section valid in architecture and version
    // always leads to a choice, and the undecorated one is valid only for x86, which falls back to
    // it.
    const SeccionModelos &elegida = e.secciones[*e.elegida];
    if (e.vacia)
        return {false, "excluida por la sección vacía " + elegida.nombre};
    return {false,
        "sección " + s.nombre + " no elegida: " + elegida.nombre + " se ajusta mejor a " + t};
}

// The install section for the target: name.nt<arch>, then name.nt, then name.
const SeccionInf *seccionInstalacion(
    const ArchivoInf &inf, const std::string &nombre, const Objetivo &o)
{
    for (const std::string &n :
        {nombre + ".nt" + nombreArquitectura(o.arquitectura), nombre + ".nt", nombre})
        if (const SeccionInf *s = inf.seccion(n))
            return s;
    return nullptr;
}

// Decimal, or hexadecimal after 0x, up to 0xFF: "0x1F" gives 31, while "256" and "0x100" give
// none. A lone "0x" is read as decimal and refused at the x.
std::optional<unsigned> leerCaracteristica(std::string_view s)
{
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    unsigned v = 0;
    if (s.empty())
        return std::nullopt;
    const auto [fin, error] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (error != std::errc() || fin != s.data() + s.size() || v > 0xFF)
        return std::nullopt;
    return v;
}

// The best pair of the device's IDs and the line's: its score, type and both IDs.
struct Pareja
{
    unsigned puntos;
    TipoCoincidencia tipo;
    std::string idDispositivo, idInf;
};

// Tries every ID of the line against both lists of the device, ignoring case, and keeps the lowest
// score; none when nothing matches.
std::optional<Pareja> mejorPareja(
    const IdsDispositivo &ids, const std::vector<std::optional<std::string>> &campos)
{
    // campos[0] is the install section; then the hardware ID and the compatible IDs.
    std::optional<Pareja> mejor;
    const auto probar = [&](unsigned puntos, TipoCoincidencia tipo, const std::string &dispositivo,
                            const std::string &linea) {
        // Only a strictly lower score replaces the pair, so the first one found wins a tie. The
        // line's ID is kept in upper case, the device's as it was given.
        if (!mejor || puntos < mejor->puntos)
            mejor = Pareja {puntos, tipo, dispositivo, mayusculas(linea)};
    };
    for (std::size_t k = 1; k < campos.size(); ++k) {
        // An empty field is skipped but still holds its place: in "inst, hw, , X" the ID X counts
        // as the second compatible one and carries one step of 0x100.
        if (!campos[k] || campos[k]->empty())
            continue;
        const std::string &id = *campos[k];
        const bool hwLinea = k == 1;
        const unsigned kCompatible = hwLinea ? 0 : static_cast<unsigned>(k - 2);
        for (std::size_t i = 0; i < ids.hardware.size(); ++i)
            if (igualesSinMayusculas(ids.hardware[i], id))
                probar((hwLinea ? puntosHwHw : puntosHwCompatible) + static_cast<unsigned>(i),
                    hwLinea ? TipoCoincidencia::hwHw : TipoCoincidencia::hwCompatible,
                    ids.hardware[i], id);
        // The device's second compatible ID (j = 1) meeting the line's third (k = 4, so
        // kCompatible = 2) scores 0x3000 + 1 + 0x200 = 0x3201. Against the line's hardware ID it
        // would score 0x2001.
        for (std::size_t j = 0; j < ids.compatibles.size(); ++j)
            if (igualesSinMayusculas(ids.compatibles[j], id))
                probar(hwLinea ? puntosCompatibleHw + static_cast<unsigned>(j)
                               : puntosCompatibleCompatible + static_cast<unsigned>(j)
                            + pasoCompatibleLinea * kCompatible,
                    hwLinea ? TipoCoincidencia::compatibleHw
                            : TipoCoincidencia::compatibleCompatible,
                    ids.compatibles[j], id);
    }
    return mejor;
}

bool esDelDispositivo(const IdsDispositivo &ids, std::string_view id)
{
    for (const auto *lista : {&ids.hardware, &ids.compatibles})
        for (const std::string &propio : *lista)
            if (igualesSinMayusculas(propio, id))
                return true;
    return false;
}

// A character that can continue an ID. Because & counts, "VEN_1234&DEV_5678" is not a whole ID
// inside "VEN_1234&DEV_5678&REV_01"; a comma, a quote or a space does end one.
bool esParteDeId(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '&'
        || c == '_' || c == '\\';
}

// The 16-bit image of an ASCII text: a zero between every two of its bytes.
std::string imagenUtf16(std::string_view texto)
{
    // n characters give 2n - 1 bytes, as no zero follows the last: "VEN_" takes 7. The search thus
    // does not depend on the byte after the text.
    std::string r;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (i > 0)
            r += '\0';
        r += texto[i];
    }
    return r;
}

} // namespace

// Reads "arch" or "arch:major.minor[.build]", the architecture in exact lower case. "amd64:10.0"
// has build 0, "amd64:10" is refused, and a bare "amd64" keeps the version that Objetivo starts
// with.
std::optional<Objetivo> leerObjetivo(std::string_view texto)
{
    const std::size_t dos = texto.find(':');
    const std::string_view arquitectura = texto.substr(0, dos);
    Objetivo o;
    if (arquitectura == "x86")
        o.arquitectura = Arquitectura::x86;
    else if (arquitectura == "amd64")
        o.arquitectura = Arquitectura::amd64;
    else if (arquitectura == "arm64")
        o.arquitectura = Arquitectura::arm64;
    else
        return std::nullopt;
    if (dos == std::string_view::npos)
        return o;
    const auto campos = partes(texto.substr(dos + 1), '.');
    if (campos.size() < 2 || campos.size() > 3)
        return std::nullopt;
    const auto mayor = numero(campos[0]);
    const auto menor = numero(campos[1]);
    const auto compilacion = campos.size() > 2 ? numero(campos[2]) : std::optional<unsigned>(0);
    if (!mayor || !menor || !compilacion)
        return std::nullopt;
    o.mayor = *mayor;
    o.menor = *menor;
    o.compilacion = *compilacion;
    return o;
}

// The build is written even when it was not given, so "amd64:10.0" comes back as "amd64:10.0.0", a
// form that leerObjetivo reads too.
std::string textoObjetivo(const Objetivo &o)
{
    return std::string(nombreArquitectura(o.arquitectura)) + ":" + std::to_string(o.mayor) + "."
        + std::to_string(o.menor) + "." + std::to_string(o.compilacion);
}

const char *textoTipo(TipoCoincidencia tipo) noexcept
{
    switch (tipo) {
    case TipoCoincidencia::hwHw:
        return "hw=hw";
    case TipoCoincidencia::hwCompatible:
        return "hw=compatible";
    case TipoCoincidencia::compatibleHw:
        return "compatible=hw";
    case TipoCoincidencia::compatibleCompatible:
        return "compatible=compatible";
    case TipoCoincidencia::mencion:
        return "mencion";
    }
    return "";
}

std::optional<std::string> textoRango(const Candidato &c)
{
    if (!c.identificador || !c.caracteristica)
        return std::nullopt;
    char texto[16];
    std::snprintf(texto, sizeof texto, "0x??%02X%04X", *c.caracteristica, *c.identificador);
    return std::string(texto);
}

// Whether the ID stands in the text as a whole, with no ID character touching it at either side.
// The ends of the text count as delimiters.
bool contieneId(std::string_view texto, const Patron &id) noexcept
{
    const std::size_t largo = id.largo();
    for (std::size_t desde = 0; desde + largo <= texto.size();) {
        const std::size_t p = id.primera(texto.substr(desde));
        if (p == std::string_view::npos)
            return false;
        const std::size_t inicio = desde + p;
        const std::size_t fin = inicio + largo;
        if ((inicio == 0 || !esParteDeId(texto[inicio - 1]))
            && (fin == texto.size() || !esParteDeId(texto[fin])))
            return true;
        // Goes on one character past the start of the refused hit, not past its end, so that an
        // occurrence overlapping it is not missed.
        desde = inicio + 1;
    }
    return false;
}

// Works in two passes: the lines of the Models sections become candidates with scores, then the
// remaining lines that name an ID of the device become mentions. The result is not ranked;
// ordenarCandidatos does that.
std::vector<Candidato> candidatosInf(const ArchivoInf &inf, const IdsDispositivo &ids,
    const Objetivo &objetivo, std::vector<std::string> &avisos)
{
    std::vector<Candidato> modelos;
    // Sections already read as models, by address, so inf must not change meanwhile. The second
    // pass uses it to leave their lines out of the mentions.
    std::set<const SeccionInf *> vistas;
    const auto rellenarInf = [&](Candidato &c) {
        c.proveedor = inf.proveedor;
        c.clase = inf.clase;
        c.catalogo = inf.catalogo;
        c.extension = inf.extension;
        c.driverVer = inf.driverVer;
    };
    for (const FabricanteInf &f : inf.fabricantes) {
        const EleccionModelos e = elegirModelos(inf, f, objetivo, avisos);
        for (std::size_t cual = 0; cual < e.secciones.size(); ++cual) {
            const SeccionInf *s = e.secciones[cual].seccion;
            // A section named by several manufacturers, or twice by one, is read once, with the
            // name and the choice of the first that named it.
            if (!s || !vistas.insert(s).second)
                continue;
            for (const std::size_t i : s->lineas) {
                const LineaInf &l = inf.lineas[i];
                // Without an equals sign the line is no model. The notice is given only when one
                // of its fields is an ID of this device, so unrelated lines stay silent.
                if (!l.tieneIgual) {
                    const bool tieneId = std::any_of(l.campos.begin(), l.campos.end(),
                        [&](const auto &campo) { return campo && esDelDispositivo(ids, *campo); });
                    if (tieneId)
                        avisos.push_back(
                            "línea " + std::to_string(l.numero) + ": modelo sin «=», omitido");
                    continue;
                }
                auto pareja = mejorPareja(ids, l.campos);
                if (!pareja)
                    continue;
                // Looked at after the match, so that only lines about this device give a notice. A
                // match also proves that there are at least two fields, which makes reading the
                // first one valid.
                if (!l.campos[0] || l.campos[0]->empty()) {
                    avisos.push_back("línea " + std::to_string(l.numero)
                        + ": modelo sin sección de instalación, omitido");
                    continue;
                }
                Candidato c;
                rellenarInf(c);
                c.linea = l.numero;
                c.textoLinea = l.texto;
                c.descripcion = l.clave;
                c.fabricante = f.nombre;
                c.seccion = s->nombre;
                std::tie(c.aplica, c.motivo) = motivo(e, cual, objetivo);
                // Comes after motivo on purpose: it replaces the verdict on the section, even when
                // that section was the chosen one.
                if (inf.extension) {
                    c.aplica = false;
                    c.motivo = "extensión: no compite con los controladores";
                }
                c.tipo = pareja->tipo;
                c.idDispositivo = pareja->idDispositivo;
                c.idInf = pareja->idInf;
                c.identificador = pareja->puntos;
                c.caracteristica = caracteristicaPorDefecto;
                // When no install section is found, instalacion is left unset, and the default
                // feature score and the file's own DriverVer stand.
                if (const SeccionInf *inst = seccionInstalacion(inf, *l.campos[0], objetivo)) {
                    c.instalacion = inst->nombre;
                    for (const std::size_t k : inst->lineas) {
                        const LineaInf &li = inf.lineas[k];
                        if (!li.clave)
                            continue;
                        if (igualesSinMayusculas(*li.clave, "FeatureScore")) {
                            // The last valid FeatureScore of the section wins; one that cannot be
                            // read gives a notice and leaves the earlier value.
                            const auto v = li.campos.empty() || !li.campos[0]
                                ? std::nullopt
                                : leerCaracteristica(*li.campos[0]);
                            if (v)
                                c.caracteristica = *v;
                            else
                                avisos.push_back("línea " + std::to_string(li.numero)
                                    + ": FeatureScore no válido");
                        } else if (igualesSinMayusculas(*li.clave, "DriverVer")) {
                            // Replaces the file-wide value that rellenarInf had put there.
                            c.driverVer = leerDriverVer(li.campos, li.numero, avisos);
                        }
                    }
                }
                modelos.push_back(std::move(c));
            }
        }
    }

    std::vector<Patron> patrones;
    std::vector<const std::string *> todos;
    for (const auto *lista : {&ids.hardware, &ids.compatibles})
        for (const std::string &id : *lista) {
            patrones.emplace_back(id);
            todos.push_back(&id);
        }
    for (const LineaInf &l : inf.lineas) {
        // A line outside any section is searched too; its candidate simply gets no section name.
        const SeccionInf *s = l.seccion ? &inf.secciones[*l.seccion] : nullptr;
        if (s && vistas.count(s))
            continue;
        for (std::size_t k = 0; k < patrones.size(); ++k) {
            if (!contieneId(l.texto, patrones[k]))
                continue;
            Candidato c;
            rellenarInf(c);
            c.linea = l.numero;
            c.textoLinea = l.texto;
            if (s)
                c.seccion = s->nombre;
            c.motivo = "mención, no modelo";
            c.idDispositivo = *todos[k];
            c.idInf = *todos[k];
            modelos.push_back(std::move(c));
            // One mention for a line at most, under the first ID found in the order of patrones,
            // so a hardware ID is preferred to a compatible one.
            break;
        }
    }
    return modelos;
}

// Models go before mentions, and among models those that apply go first. Each later key counts
// only when all the earlier ones tie; mentions are compared by orden and line alone.
bool antesQue(const Candidato &a, const Candidato &b) noexcept
{
    if (a.esModelo() != b.esModelo())
        return a.esModelo();
    if (a.esModelo()) {
        if (a.aplica != b.aplica)
            return a.aplica;
        if (a.extension != b.extension)
            return !a.extension;
        // The feature score weighs more than any ID match: 0x10 with identifier score 0x3000 goes
        // before 0x20 with 0x0000.
        if (a.caracteristica != b.caracteristica)
            return a.caracteristica < b.caracteristica;
        if (a.identificador != b.identificador)
            return a.identificador < b.identificador;
        // A missing date or version is below any: the newest first, the missing last.
        if (a.driverVer.fecha != b.driverVer.fecha)
            return a.driverVer.fecha > b.driverVer.fecha;
        if (a.driverVer.version != b.driverVer.version)
            return a.driverVer.version > b.driverVer.version;
        if (a.catalogo != b.catalogo)
            return a.catalogo;
    }
    // Settles what is left by origin, so that the result does not hang on how the candidates were
    // gathered.
    return std::tie(a.orden, a.linea) < std::tie(b.orden, b.linea);
}

// Sorts, then marks one winner at most; none is marked when no model applies.
void ordenarCandidatos(std::vector<Candidato> &candidatos)
{
    std::stable_sort(candidatos.begin(), candidatos.end(), antesQue);
    // Marks from an earlier call are cleared, so the list can be extended and sorted again.
    for (Candidato &c : candidatos)
        c.elegido = false;
    // After the sort the first that passes is also the best, so the search ends there.
    for (Candidato &c : candidatos)
        if (c.esModelo() && c.aplica && !c.extension) {
            c.elegido = true;
            break;
        }
}

// Works on upper-case copies. The shortest IDs become anchors, and anchors that share the text up
// to their first underscore share one search for that prefix; what follows it is then looked up by
// length.
PrefiltroIds::PrefiltroIds(const std::vector<std::string> &ids)
{
    // An ID that holds another of the list is found through that one: only the others are
    // looked for, and each ID is checked where its anchor is found.
    std::vector<std::string> mayus;
    for (const std::string &id : ids) {
        mayus.push_back(mayusculas(id));
        // Follows the longest ID: twice its length, as 16-bit text takes, and 4 more; 20
        // characters give 44.
        solape_ = std::max(solape_, 2 * id.size() + 4);
    }
    for (const std::string &m : mayus) {
        bool contieneOtra = false;
        for (const std::string &o : mayus)
            if (o.size() < m.size() && m.find(o) != std::string::npos)
                contieneOtra = true;
        // Equal IDs do not rule each other out above, where only shorter ones count, so repeated
        // anchors are dropped here.
        const bool vista = std::any_of(
            anclas_.begin(), anclas_.end(), [&](const Ancla &a) { return a.texto == m; });
        if (!contieneOtra && !vista && !m.empty())
            anclas_.push_back({m, Patron(m), Patron(imagenUtf16(m)), {}});
    }
    // Each ID goes with the first anchor it holds.
    for (const std::string &m : mayus)
        for (Ancla &a : anclas_)
            if (const std::size_t o = m.find(a.texto); o != std::string::npos) {
                // o is where the anchor starts within the ID: 4 for "VEN_1234" in "PCI\VEN_1234".
                // tokenEn subtracts it from a hit to find where the whole ID would begin.
                a.ids.push_back({Patron(m), o});
                // One anchor is enough: a text that holds the ID also holds that anchor.
                break;
            }
    std::vector<std::string> prefijos;
    for (std::size_t i = 0; i < anclas_.size(); ++i) {
        const std::string &t = anclas_[i].texto;
        const std::size_t guion = t.find('_');
        // With no underscore, or fewer than three characters before it, the prefix would be too
        // common to help, so the anchor is searched whole. "VEN_1234" goes into the group "VEN_",
        // while "AB_1" stays loose.
        if (guion == std::string::npos || guion < 3) {
            sueltas_.push_back(i);
            continue;
        }
        const std::string prefijo = t.substr(0, guion + 1);
        // Also the index into grupos_: both lists grow together, one entry for each new prefix.
        const auto g = static_cast<std::size_t>(
            std::find(prefijos.begin(), prefijos.end(), prefijo) - prefijos.begin());
        if (g == prefijos.size()) {
            prefijos.push_back(prefijo);
            grupos_.push_back({Patron(prefijo), Patron(imagenUtf16(prefijo)), prefijo.size(), {}});
        }
        Grupo &grupo = grupos_[g];
        const std::string resto = t.substr(prefijo.size());
        // Grouped by length, so that a prefix hit costs one lookup for each distinct length
        // instead of one comparison for each anchor.
        auto r = std::find_if(grupo.resto.begin(), grupo.resto.end(),
            [&](const auto &par) { return par.first == resto.size(); });
        if (r == grupo.resto.end()) {
            grupo.resto.push_back({resto.size(), {}});
            r = std::prev(grupo.resto.end());
        }
        r->second.emplace(resto, i);
    }
}

// A quick test on raw bytes: it looks for anchors alone and ignores what surrounds them, so true
// means only that an ID may be there. tieneToken is the one that checks delimiters.
bool PrefiltroIds::puedeContener(std::string_view bytes, bool utf16) const noexcept
{
    if (!utf16) {
        for (const Ancla &a : anclas_)
            if (a.patron.primera(bytes) != std::string_view::npos)
                return true;
        return false;
    }
    // An anchor's image is its prefix's, a NUL, then every character of the rest followed
    // by a NUL but the last.
    std::string resto;
    for (const Grupo &g : grupos_) {
        for (std::size_t desde = 0; desde < bytes.size();) {
            const std::size_t q = g.prefijoUtf16.primera(bytes.substr(desde));
            if (q == std::string_view::npos)
                break;
            const std::size_t p = desde + q;
            // Advances a single byte, since 16-bit text may start at an odd offset and hits may
            // overlap.
            desde = p + 1;
            // Skips the prefix with its zeros, the one after its last character included: "VEN_"
            // found at 10 puts the rest at 18, and byte 17 must be zero.
            const std::size_t inicio = p + 2 * g.largo;
            for (const auto &[largo, anclas] : g.resto) {
                // The anchor is the prefix itself, as "ABC_" would be, so finding the prefix image
                // was already the whole match.
                if (largo == 0) {
                    if (anclas.count(std::string()))
                        return true;
                    continue;
                }
                // The last character of the rest must lie inside the bytes: with the rest at 18
                // and four characters, that is byte 24. The zero after it is not asked for.
                if (inicio + 2 * (largo - 1) >= bytes.size())
                    continue;
                bool nulos = true;
                resto.clear();
                for (std::size_t k = 0; k < largo; ++k) {
                    // Checks the zero before each character; for k = 0 that is the one that closes
                    // the prefix.
                    nulos = nulos && bytes[inicio + 2 * k - 1] == '\0';
                    resto += bytes[inicio + 2 * k];
                }
                // The keys are in upper case, so the text read must be brought to it before the
                // lookup.
                if (nulos && anclas.count(mayusculas(resto)))
                    return true;
            }
        }
    }
    for (const std::size_t i : sueltas_)
        if (anclas_[i].utf16.primera(bytes) != std::string_view::npos)
            return true;
    return false;
}

// p is where the anchor was found in texto; each ID that goes with it is tried around that place.
// inicioReal and finReal say whether the ends of the piece are true ends of the text.
bool PrefiltroIds::tokenEn(const Ancla &a, std::string_view texto, std::size_t p, bool inicioReal,
    bool finReal) const noexcept
{
    for (const auto &[id, o] : a.ids) {
        // An anchor at 2 that lies 4 into its ID puts the start of the ID two characters before
        // the piece. At a true start that ID is impossible, and the next is tried.
        if (p < o) {
            if (!inicioReal)
                return true; // it may start before this piece
            continue;
        }
        const std::size_t inicio = p - o;
        const std::size_t fin = inicio + id.largo();
        if (fin > texto.size()) {
            if (!finReal)
                return true; // it may end after this piece
            continue;
        }
        // A neighbour beyond the piece is unknown: taken as a delimiter.
        if (id.primera(texto.substr(inicio, id.largo())) == 0
            && (inicio == 0 || !esParteDeId(texto[inicio - 1]))
            && (fin == texto.size() || !esParteDeId(texto[fin])))
            return true;
    }
    return false;
}

// Takes plain characters, not 16-bit bytes. A hit that tokenEn refuses does not end the search, as
// a later occurrence may be properly delimited.
bool PrefiltroIds::tieneToken(std::string_view texto, bool inicioReal, bool finReal) const noexcept
{
    for (const Grupo &g : grupos_) {
        for (std::size_t desde = 0; desde < texto.size();) {
            const std::size_t q = g.prefijo.primera(texto.substr(desde));
            if (q == std::string_view::npos)
                break;
            const std::size_t p = desde + q;
            desde = p + 1;
            for (const auto &[largo, anclas] : g.resto) {
                if (p + g.largo + largo > texto.size())
                    continue;
                // A length of 0 needs no case of its own here: the empty rest is looked up as a
                // key like any other.
                const auto a = anclas.find(mayusculas(texto.substr(p + g.largo, largo)));
                if (a != anclas.end() && tokenEn(anclas_[a->second], texto, p, inicioReal, finReal))
                    return true;
            }
        }
    }
    // The anchors without a usable prefix are each searched through the whole text, again one
    // character past each hit.
    for (const std::size_t i : sueltas_) {
        const Ancla &a = anclas_[i];
        for (std::size_t desde = 0; desde < texto.size();) {
            const std::size_t q = a.patron.primera(texto.substr(desde));
            if (q == std::string_view::npos)
                break;
            const std::size_t p = desde + q;
            desde = p + 1;
            if (tokenEn(a, texto, p, inicioReal, finReal))
                return true;
        }
    }
    return false;
}

} // namespace util
