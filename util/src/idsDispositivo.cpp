// SPDX-License-Identifier: MIT
#include "util/idsDispositivo.h"

#include "util/mayusculas.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace util {

namespace {

// Which kind of device a row is for: a PCI one by its SUBSYS, a USB one by whether it is an
// interface or a composite parent, an HD Audio one always.
enum class Cuando { siempre, subsysCero, subsysNoCero, sinInterfaz, interfaz, compuesto };

// One ID of a table: the list it goes to, when, and its text, where {x} stands for the
// part named x; a row that names a part not given is left out.
struct Fila
{
    // True sends the ID to compatibles, false to hardware.
    bool compatible;
    Cuando cuando;
    // A part is named by its first letter, except {c6} and {c4}, which rellenar looks up as '6'
    // and '4'. What a letter stands for depends on the function that fills the table.
    const char *plantilla;
};

// Hardware IDs first, then compatible IDs, each in its list's order. A correction of the
// lists is one row here.
constexpr Fila tablaPci[] = {
    {false, Cuando::subsysNoCero, "PCI\\VEN_{v}&DEV_{d}&SUBSYS_{s}&REV_{r}"},
    {false, Cuando::subsysNoCero, "PCI\\VEN_{v}&DEV_{d}&SUBSYS_{s}"},
    {false, Cuando::subsysNoCero, "PCI\\VEN_{v}&DEV_{d}&CC_{c6}"},
    {false, Cuando::subsysNoCero, "PCI\\VEN_{v}&DEV_{d}&CC_{c4}"},
    {false, Cuando::subsysCero, "PCI\\VEN_{v}&DEV_{d}&SUBSYS_{s}&REV_{r}"},
    {false, Cuando::subsysCero, "PCI\\VEN_{v}&DEV_{d}&SUBSYS_{s}"},
    {false, Cuando::subsysCero, "PCI\\VEN_{v}&DEV_{d}&REV_{r}"},
    {false, Cuando::subsysCero, "PCI\\VEN_{v}&DEV_{d}"},
    {false, Cuando::subsysCero, "PCI\\VEN_{v}&DEV_{d}&CC_{c6}"},
    {false, Cuando::subsysCero, "PCI\\VEN_{v}&DEV_{d}&CC_{c4}"},
    {true, Cuando::subsysNoCero, "PCI\\VEN_{v}&DEV_{d}&REV_{r}"},
    {true, Cuando::subsysNoCero, "PCI\\VEN_{v}&DEV_{d}"},
    {true, Cuando::siempre, "PCI\\VEN_{v}&CC_{c6}"},
    {true, Cuando::siempre, "PCI\\VEN_{v}&CC_{c4}"},
    {true, Cuando::siempre, "PCI\\VEN_{v}"},
    {true, Cuando::siempre, "PCI\\CC_{c6}"},
    {true, Cuando::siempre, "PCI\\CC_{c4}"},
};

// No row is compatible, so that list stays empty for HD Audio.
constexpr Fila tablaHdAudio[] = {
    {false, Cuando::siempre, "HDAUDIO\\FUNC_{f}&VEN_{v}&DEV_{d}&SUBSYS_{s}&REV_{r}"},
    {false, Cuando::siempre, "HDAUDIO\\FUNC_{f}&VEN_{v}&DEV_{d}&SUBSYS_{s}"},
};

// The rows with and without MI_ exclude each other, since idsUsb passes just one of the two cases.
constexpr Fila tablaUsb[] = {
    {false, Cuando::sinInterfaz, "USB\\VID_{v}&PID_{d}&REV_{r}"},
    {false, Cuando::sinInterfaz, "USB\\VID_{v}&PID_{d}"},
    {false, Cuando::interfaz, "USB\\VID_{v}&PID_{d}&REV_{r}&MI_{m}"},
    {false, Cuando::interfaz, "USB\\VID_{v}&PID_{d}&MI_{m}"},
    {true, Cuando::siempre, "USB\\Class_{c}&SubClass_{s}&Prot_{p}"},
    {true, Cuando::siempre, "USB\\Class_{c}&SubClass_{s}"},
    {true, Cuando::siempre, "USB\\Class_{c}"},
    {true, Cuando::compuesto, "USB\\COMPOSITE"},
};

using Valores = std::array<std::pair<char, std::optional<std::string>>, 7>;

// `plantilla` with its parts filled in; none when one of them was not given.
std::optional<std::string> rellenar(std::string_view plantilla, const Valores &valores)
{
    std::string r;
    for (std::size_t i = 0; i < plantilla.size(); ++i) {
        if (plantilla[i] != '{') {
            r += plantilla[i];
            continue;
        }
        // A row must close each '{' it opens: the position found is used as it is, and the loop
        // goes on after it.
        const std::size_t cierre = plantilla.find('}', i);
        const std::string_view nombre = plantilla.substr(i + 1, cierre - i - 1);
        const char clave = nombre == "c6" ? '6' : nombre == "c4" ? '4' : nombre[0];
        const std::optional<std::string> *valor = nullptr;
        for (const auto &[k, v] : valores)
            if (k == clave)
                valor = &v;
        // A name not in valores and a part without a value both drop the whole row, so a
        // half-filled ID is never listed.
        if (!valor || !*valor)
            return std::nullopt;
        r += **valor;
        i = cierre;
    }
    return r;
}

// Keeps the rows marked siempre and those whose case is in casos, fills them in and adds each to
// its list. The table's order becomes the order of both lists, as rows are only skipped, never
// moved.
template <std::size_t N>
IdsDispositivo expandir(
    const Fila (&tabla)[N], std::initializer_list<Cuando> casos, const Valores &valores)
{
    IdsDispositivo ids;
    for (const Fila &f : tabla) {
        if (f.cuando != Cuando::siempre
            && std::find(casos.begin(), casos.end(), f.cuando) == casos.end())
            continue;
        if (auto id = rellenar(f.plantilla, valores))
            (f.compatible ? ids.compatibles : ids.hardware).push_back(std::move(*id));
    }
    return ids;
}

// An absent part stays absent, so that rellenar can drop the rows that name it.
std::optional<std::string> mayusculasSi(const std::optional<std::string> &s)
{
    return s ? std::optional(mayusculas(*s)) : std::nullopt;
}

// Reads "NAME_" then `digitos` hex digits at `pos` of `id`, moving `pos` past them.
std::optional<std::string> parte(
    std::string_view id, std::size_t &pos, std::string_view nombre, std::size_t digitos)
{
    // The length is tested first, so the substr calls stay inside id. On failure pos is not moved,
    // which lets a caller try an optional part and then look for the next one at the same place.
    if (id.size() < pos + nombre.size() + digitos
        || !igualesSinMayusculas(id.substr(pos, nombre.size()), nombre))
        return std::nullopt;
    // Exactly this many digits are taken; a further one stays unread, and the caller then finds
    // that pos is not at the end.
    const std::string_view hex = id.substr(pos + nombre.size(), digitos);
    if (!esHex(hex, digitos))
        return std::nullopt;
    pos += nombre.size() + digitos;
    return mayusculas(hex);
}

} // namespace

// The length must match exactly: "15B" fails for 4 digits, and so does "15B80".
bool esHex(std::string_view texto, std::size_t digitos) noexcept
{
    if (texto.size() != digitos)
        return false;
    for (const char c : texto) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

// Picks the rows by SUBSYS and fills them in. With ven 8086, dev 15B8, rev 02, clase 020000 and no
// subsys, the hardware list is PCI\VEN_8086&DEV_15B8 followed by &REV_02, by nothing, by
// &CC_020000 and by &CC_0200; five compatible IDs follow, from PCI\VEN_8086&CC_020000 to
// PCI\CC_0200.
IdsDispositivo idsPci(const PartesPci &p)
{
    const auto subsys = mayusculasSi(p.subsys);
    const auto clase = mayusculasSi(p.clase);
    // The PCI rows name six parts; 'f' is there without a value to fill the seventh place. '4' is
    // the first four digits of the class.
    const Valores valores = {{
        {'v', mayusculas(p.ven)},
        {'d', mayusculas(p.dev)},
        {'s', subsys},
        {'r', mayusculasSi(p.rev)},
        {'6', clase},
        {'4', clase ? std::optional(clase->substr(0, 4)) : std::nullopt},
        {'f', std::nullopt},
    }};
    // A SUBSYS not given is taken as zero, without the rows that would write it.
    const bool cero = !subsys || *subsys == "00000000";
    return expandir(tablaPci, {cero ? Cuando::subsysCero : Cuando::subsysNoCero}, valores);
}

// Gives two hardware IDs, or one when there is no revision to write.
IdsDispositivo idsHdAudio(const PartesHdAudio &p)
{
    const Valores valores = {{
        {'f', mayusculas(p.funcion)},
        {'v', mayusculas(p.ven)},
        {'d', mayusculas(p.dev)},
        {'s', mayusculas(p.subsys)},
        {'r', mayusculasSi(p.rev)},
        {'6', std::nullopt},
        {'4', std::nullopt},
    }};
    // No cases are passed, because the rows of this table are all siempre.
    return expandir(tablaHdAudio, {}, valores);
}

IdsDispositivo idsUsb(const PartesUsb &p)
{
    // Here {s} is the subclass, not a SUBSYS, and {d} is the product. Without a class the three
    // Class_ rows drop out; with a class alone, just the shortest stays.
    const Valores valores = {{
        {'v', mayusculas(p.vid)},
        {'d', mayusculas(p.pid)},
        {'r', mayusculasSi(p.rev)},
        {'m', mayusculasSi(p.interfaz)},
        {'c', mayusculasSi(p.clase)},
        {'s', mayusculasSi(p.subclase)},
        {'p', mayusculasSi(p.protocolo)},
    }};
    // Interface 02 of VID 1234, PID 5678, REV 0100 gives USB\VID_1234&PID_5678&REV_0100&MI_02,
    // then the same without REV.
    const Cuando forma = p.interfaz ? Cuando::interfaz : Cuando::sinInterfaz;
    // A composite parent keeps its usual rows and gets USB\COMPOSITE as its last compatible ID.
    auto ids = p.compuesto ? expandir(tablaUsb, {forma, Cuando::compuesto}, valores)
                           : expandir(tablaUsb, {forma}, valores);
    // The table keeps Windows' spelling; the lists are upper case, as every bus's are.
    for (auto *lista : {&ids.hardware, &ids.compatibles})
        for (std::string &id : *lista)
            id = mayusculas(id);
    return ids;
}

// Takes an ID apart as PCI, then HD Audio, then USB, and builds the full lists from its parts. A
// form counts only when its parts, in their fixed order, use up the whole text; otherwise the next
// form is tried.
IdsDispositivo idsDesdeId(std::string_view id)
{
    std::size_t pos = 0;
    if (auto ven = parte(id, pos, "PCI\\VEN_", 4)) {
        PartesPci p;
        p.ven = std::move(*ven);
        if (auto dev = parte(id, pos, "&DEV_", 4)) {
            p.dev = std::move(*dev);
            p.subsys = parte(id, pos, "&SUBSYS_", 8);
            // A revision is read only after a SUBSYS, so PCI\VEN_8086&DEV_15B8&REV_02 is left with
            // unread text and ends up as a plain ID.
            if (p.subsys)
                p.rev = parte(id, pos, "&REV_", 2);
            // The parts hold no class here, so the CC_ rows drop out: PCI\VEN_8086&DEV_15B8 gives
            // itself and the compatible PCI\VEN_8086.
            if (pos == id.size())
                return idsPci(p);
        }
    }
    // A partial match may have moved pos, so each form starts again from the beginning.
    pos = 0;
    if (auto funcion = parte(id, pos, "HDAUDIO\\FUNC_", 2)) {
        PartesHdAudio p;
        p.funcion = std::move(*funcion);
        auto ven = parte(id, pos, "&VEN_", 4);
        // Each part is read only when the one before it was found; the SUBSYS is required, unlike
        // for PCI.
        auto dev = ven ? parte(id, pos, "&DEV_", 4) : std::nullopt;
        auto subsys = dev ? parte(id, pos, "&SUBSYS_", 8) : std::nullopt;
        if (subsys) {
            p.ven = std::move(*ven);
            p.dev = std::move(*dev);
            p.subsys = std::move(*subsys);
            // Four digits here, against two for a PCI revision.
            p.rev = parte(id, pos, "&REV_", 4);
            if (pos == id.size())
                return idsHdAudio(p);
        }
    }
    pos = 0;
    if (auto vid = parte(id, pos, "USB\\VID_", 4)) {
        PartesUsb p;
        p.vid = std::move(*vid);
        if (auto pid = parte(id, pos, "&PID_", 4)) {
            p.pid = std::move(*pid);
            p.rev = parte(id, pos, "&REV_", 4);
            // An interface may follow the revision or the product directly, since a missing REV_
            // leaves pos in place.
            p.interfaz = parte(id, pos, "&MI_", 2);
            if (pos == id.size())
                return idsUsb(p);
        }
    }
    // An ID of another form, or with text left over, stands for itself as the only hardware ID.
    return {{mayusculas(id)}, {}};
}

} // namespace util
