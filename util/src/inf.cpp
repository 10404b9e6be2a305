// SPDX-License-Identifier: MIT
#include "util/inf.h"

#include "util/mayusculas.h"
#include "util/textoMostrado.h"
#include "util/utf8.h"

#include "plataforma/entrada.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>

namespace util {

namespace {

// Longest logical line taken, in characters: setup itself reads no longer ones.
constexpr std::size_t maxCaracteresLinea = 4096;
constexpr std::uint32_t reemplazo = util::reemplazoUnicode;
// The Spanish language family: the primary language of a LANGID, and the one tried first
// (Spanish, Spain, modern sort).
constexpr unsigned idiomaEspanol = 0x00A;
// Keeps the low ten bits of a LANGID: 0x0C0A and 0x080A both give 0x00A.
constexpr unsigned idiomaPrimario = 0x3FF;
constexpr unsigned espanolModerno = 0x0C0A;

// Turns UTF-16, its byte order mark already removed, into UTF-8. Bad input never stops it: each
// stray surrogate or odd last byte becomes a replacement character, and a single warning covers
// them all.
std::string desdeUtf16(std::string_view datos, bool bigEndian, std::string *aviso)
{
    std::string r;
    r.reserve(datos.size() / 2 + 16);
    const auto codificacion = bigEndian ? plataforma::ArchivoTexto::Codificacion::utf16be
                                        : plataforma::ArchivoTexto::Codificacion::utf16le;
    const auto unidad = [&](std::size_t i) -> std::uint32_t {
        return plataforma::ArchivoTexto::unidadEn(datos.data() + i, codificacion);
    };
    bool mal = false;
    std::size_t i = 0;
    // Whole two-byte units only; an odd last byte is left for after the loop.
    for (; i + 1 < datos.size(); i += 2) {
        const std::uint32_t u = unidad(i);
        // The second unit is read only when both its bytes are there. The pair D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < datos.size()) {
            const std::uint32_t v = unidad(i + 2);
            if (v >= 0xDC00 && v < 0xE000) {
                agregarUtf8(r, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A high surrogate with no low one after it uses up just its own unit, so the next unit is
        // still decoded by itself.
        if (u >= 0xD800 && u < 0xE000) {
            agregarUtf8(r, reemplazo);
            mal = true;
            continue;
        }
        agregarUtf8(r, u);
    }
    if (i < datos.size()) {
        agregarUtf8(r, reemplazo);
        mal = true;
    }
    if (mal && aviso)
        *aviso = "UTF-16 no válido (sustituto suelto o byte final sin pareja)";
    return r;
}

// NUL counts as a space, so padding at either end of a line is trimmed away. CR and LF are not
// here because lineasLogicas has already cut the lines at them.
bool esEspacio(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\0';
}

// The result is a view into the same text, which must outlive it.
std::string_view recortar(std::string_view s) noexcept
{
    while (!s.empty() && esEspacio(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && esEspacio(s.back()))
        s.remove_suffix(1);
    return s;
}

// Counts the bytes that do not continue a UTF-8 sequence, so "ñ", two bytes long, is one
// character.
std::size_t caracteres(std::string_view s) noexcept
{
    std::size_t n = 0;
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Where the comment of `linea` starts (a ';' outside quotes), or its size.
std::size_t inicioComentario(std::string_view linea) noexcept
{
    // A quote left open runs to the end of the line, and a ';' after it is data.
    bool comillas = false;
    for (std::size_t i = 0; i < linea.size(); ++i) {
        if (linea[i] == '"')
            comillas = !comillas;
        else if (linea[i] == ';' && !comillas)
            return i;
    }
    return linea.size();
}

// Positions in `datos` of `separador` outside quotes.
std::vector<std::string_view> partir(std::string_view datos, char separador)
{
    std::vector<std::string_view> partes;
    bool comillas = false;
    std::size_t desde = 0;
    for (std::size_t i = 0; i < datos.size(); ++i) {
        if (datos[i] == '"')
            comillas = !comillas;
        else if (datos[i] == separador && !comillas) {
            partes.push_back(datos.substr(desde, i - desde));
            desde = i + 1;
        }
    }
    // The last piece is added even when empty, so there is at least one: "" gives one piece, "a,"
    // two and "a,,b" three. Quotes and spaces stay in the pieces.
    partes.push_back(datos.substr(desde));
    return partes;
}

// Where the key ends: in "a=b"=c, quotes included, this is position 5, not the '=' inside them.
// Gives npos when there is none.
std::size_t igualFuera(std::string_view datos) noexcept
{
    bool comillas = false;
    for (std::size_t i = 0; i < datos.size(); ++i) {
        if (datos[i] == '"')
            comillas = !comillas;
        else if (datos[i] == '=' && !comillas)
            return i;
    }
    return std::string_view::npos;
}

std::string aviso(std::size_t numero, const std::string &texto)
{
    return "línea " + std::to_string(numero) + ": " + texto;
}

// A line as read, before its key and fields are taken apart.
struct LineaCruda
{
    // The first of the physical lines joined here, counted from 1; warnings name this one.
    std::size_t numero;
    std::string texto; // comment included
    std::string datos; // without the comment, trimmed
};

// Physical lines into logical ones: CR LF, LF or a lone CR end a line; a '\' ending what
// comes before the comment joins the next line to it.
std::vector<LineaCruda> lineasLogicas(std::string_view texto, std::vector<std::string> &avisos)
{
    std::vector<LineaCruda> lineas;
    std::size_t numero = 0;
    std::size_t i = 0;
    // The logical line being joined; it has a value between turns only after a '\'.
    std::optional<LineaCruda> pendiente;
    while (i < texto.size()) {
        std::size_t fin = i;
        while (fin < texto.size() && texto[fin] != '\r' && texto[fin] != '\n')
            ++fin;
        const std::string_view fisica = texto.substr(i, fin - i);
        i = fin;
        // CR LF is taken as one end, or each such line would count twice and the numbers in the
        // warnings would be wrong.
        if (i < texto.size() && texto[i] == '\r') {
            ++i;
            if (i < texto.size() && texto[i] == '\n')
                ++i;
        } else if (i < texto.size()) {
            ++i;
        }
        ++numero;

        // The comment is cut before the '\' is looked for, so a line can go on to the next even
        // with a comment after its '\'. Quotes are followed within each physical line, not across
        // a join.
        const std::string_view datos = recortar(fisica.substr(0, inicioComentario(fisica)));
        if (!pendiente) {
            pendiente = LineaCruda {numero, std::string(fisica), {}};
        } else {
            pendiente->texto += ' ';
            pendiente->texto.append(fisica);
            // One space goes between joined pieces: "a, \" and then "b" give "a, b".
            pendiente->datos += ' ';
        }
        const bool sigue = !datos.empty() && datos.back() == '\\';
        pendiente->datos.append(sigue ? recortar(datos.substr(0, datos.size() - 1)) : datos);
        // Joins only while text is left, so the loop cannot end with a line still pending. A '\'
        // on the last line is reported and the line is kept without it.
        if (sigue && i < texto.size())
            continue;
        if (sigue)
            avisos.push_back(aviso(pendiente->numero, "«\\» al final del archivo"));
        // Measured on the text with its comments and all its joined pieces. An omitted line leaves
        // no entry, but the numbers of the later ones do not change.
        if (caracteres(pendiente->texto) > maxCaracteresLinea) {
            avisos.push_back(aviso(pendiente->numero,
                "línea de más de " + std::to_string(maxCaracteresLinea) + " caracteres, omitida"));
        } else {
            // Trimmed again, as an empty piece at either end of a join leaves its space behind.
            // Blank lines are kept too, with empty datos.
            pendiente->datos = std::string(recortar(pendiente->datos));
            lineas.push_back(std::move(*pendiente));
        }
        pendiente.reset();
    }
    return lineas;
}

// The strings of one Strings section, by key upper-cased.
using Cadenas = std::map<std::string, std::optional<std::string>, std::less<>>;

// `campo` trimmed, its quotes taken off ("" inside quotes is one quote).
std::string sinComillas(std::string_view campo)
{
    campo = recortar(campo);
    std::string r;
    bool comillas = false;
    for (std::size_t i = 0; i < campo.size(); ++i) {
        if (campo[i] == '"') {
            // A doubled quote counts as one only while quotes are open: "a ""b""" gives a "b",
            // while "" alone gives an empty text.
            if (comillas && i + 1 < campo.size() && campo[i + 1] == '"') {
                r += '"';
                ++i;
            } else {
                comillas = !comillas;
            }
        } else {
            r += campo[i];
        }
    }
    return r;
}

// "%%" as "%", for a string's value.
std::string sinPorcientosDobles(std::string_view valor)
{
    std::string r;
    for (std::size_t i = 0; i < valor.size(); ++i) {
        // A lone '%' is kept; "100%%" becomes "100%".
        r += valor[i];
        if (valor[i] == '%' && i + 1 < valor.size() && valor[i + 1] == '%')
            ++i;
    }
    return r;
}

// Resolves the fields of the lines outside the Strings sections with the strings found.
class Resolutor
{
public:
    // Either map may be null, which means no such section. The maps and the warnings are referred
    // to, not copied, so they must outlive this object.
    Resolutor(const Cadenas *espanol, const Cadenas *neutro, std::vector<std::string> &avisos)
        : espanol_(espanol)
        , neutro_(neutro)
        , avisos_(avisos)
    { }

    // `campo` trimmed, unquoted, "%%" as "%" and each %key% as its string; none when a key
    // has no string.
    std::optional<std::string> resolver(std::string_view campo, std::size_t numero)
    {
        campo = recortar(campo);
        std::string r;
        bool comillas = false;
        for (std::size_t i = 0; i < campo.size(); ++i) {
            const char c = campo[i];
            if (c == '"') {
                if (comillas && i + 1 < campo.size() && campo[i + 1] == '"') {
                    r += '"';
                    ++i;
                } else {
                    comillas = !comillas;
                }
                continue;
            }
            // Inside quotes a '%' is an ordinary character, and no string is looked up.
            if (c != '%' || comillas) {
                r += c;
                continue;
            }
            if (i + 1 < campo.size() && campo[i + 1] == '%') {
                r += '%';
                ++i;
                continue;
            }
            // A '%' that is never closed is not an error: the rest of the field is taken as
            // written, quotes included.
            const std::size_t cierre = campo.find('%', i + 1);
            if (cierre == std::string_view::npos) {
                r.append(campo.substr(i));
                break;
            }
            const std::string_view clave = campo.substr(i + 1, cierre - i - 1);
            // A null pointer means the key is unknown, which is reported here; an empty optional
            // means its string was refused earlier.
            const std::optional<std::string> *valor = buscar(clave);
            if (!valor) {
                avisos_.push_back(aviso(numero, "no hay cadena para %" + std::string(clave) + "%"));
                return std::nullopt;
            }
            if (!*valor)
                return std::nullopt; // told when its string was read
            // The string goes in as it is and is not searched for further keys, so strings that
            // name each other cannot loop.
            r += **valor;
            i = cierre;
        }
        return r;
    }

private:
    // Looks in the Spanish strings first, then in the neutral ones. A key refused in the Spanish
    // section is still found there, so the neutral string does not replace it.
    const std::optional<std::string> *buscar(std::string_view clave) const
    {
        const std::string k = mayusculas(clave);
        for (const Cadenas *c : {espanol_, neutro_}) {
            if (!c)
                continue;
            if (const auto it = c->find(k); it != c->end())
                return &it->second;
        }
        return nullptr;
    }

    const Cadenas *espanol_;
    const Cadenas *neutro_;
    std::vector<std::string> &avisos_;
};

// The LANGID of a section named "Strings.XXXX"; none for another name.
std::optional<unsigned> idiomaCadenas(std::string_view nombre)
{
    constexpr std::string_view prefijo = "STRINGS.";
    if (nombre.size() <= prefijo.size() || !igualesSinMayusculas(nombre.substr(0, 8), prefijo))
        return std::nullopt;
    const std::string_view hex = nombre.substr(prefijo.size());
    unsigned id = 0;
    // The whole suffix must be hex: "Strings.0C0A" gives 3082, "Strings.0C0A.x" gives none.
    const auto [fin, error] = std::from_chars(hex.data(), hex.data() + hex.size(), id, 16);
    if (error != std::errc() || fin != hex.data() + hex.size())
        return std::nullopt;
    return id;
}

// True for the strings of all languages, not just the Spanish ones used to resolve keys.
bool esSeccionCadenas(std::string_view nombre)
{
    return igualesSinMayusculas(nombre, "Strings") || idiomaCadenas(nombre).has_value();
}

// Takes digits alone, leading zeros included, up to and including maximo. A sign, a space, an
// empty text or more than ten characters gives none.
std::optional<unsigned> numeroDecimal(std::string_view s, unsigned maximo)
{
    if (s.empty() || s.size() > 10)
        return std::nullopt;
    unsigned v = 0;
    const auto [fin, error] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    if (error != std::errc() || fin != s.data() + s.size() || v > maximo)
        return std::nullopt;
    return v;
}

// Reads month/day/year. The month and day may have one digit, but the year needs four; spaces
// around a part are refused.
std::optional<FechaInf> leerFecha(std::string_view s)
{
    const auto partes = partir(s, '/');
    if (partes.size() != 3 || partes[2].size() != 4 || partes[0].size() > 2 || partes[1].size() > 2)
        return std::nullopt;
    const auto mes = numeroDecimal(partes[0], 12);
    const auto dia = numeroDecimal(partes[1], 31);
    const auto anio = numeroDecimal(partes[2], 9999);
    if (!mes || !dia || !anio || *mes < 1 || *dia < 1)
        return std::nullopt;
    static constexpr int dias[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int a = static_cast<int>(*anio);
    const bool bisiesto = (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
    // February loses its 29th outside leap years: 02/29/2023 gives none, 02/29/2024 and 02/29/2000
    // are valid.
    const int maximo = *mes == 2 && !bisiesto ? 28 : dias[*mes - 1];
    if (static_cast<int>(*dia) > maximo)
        return std::nullopt;
    return FechaInf {a, static_cast<int>(*mes), static_cast<int>(*dia)};
}

// Takes one to four parts of 0 to 65535, with spaces around them allowed. Parts not written keep
// the value VersionInf starts with; an empty one, as in "1..2", refuses the whole version.
std::optional<VersionInf> leerVersion(std::string_view s)
{
    const auto partes = partir(s, '.');
    if (partes.size() > 4)
        return std::nullopt;
    VersionInf v;
    for (std::size_t i = 0; i < partes.size(); ++i) {
        const auto n = numeroDecimal(recortar(partes[i]), 65535);
        if (!n)
            return std::nullopt;
        v.partes[i] = *n;
    }
    return v;
}

} // namespace

// Decodes by the byte order mark when there is one. Without a UTF-16 mark, bytes that are valid
// UTF-8 are taken as they are, and others are read as Windows-1252. Only the UTF-16 path can set
// aviso.
std::string textoInf(std::string_view bytes, std::string *aviso)
{
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE)
        return desdeUtf16(bytes.substr(2), false, aviso);
    if (bytes.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF)
        return desdeUtf16(bytes.substr(2), true, aviso);
    if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF)
        bytes.remove_prefix(3);
    if (esUtf8(bytes))
        return std::string(bytes);
    return utf8Desde1252(bytes);
}

// Reads the date from the first field and the version from the second, each by itself: a bad date
// is reported but does not stop the version. Without a first field both stay empty and nothing is
// reported.
DriverVer leerDriverVer(const std::vector<std::optional<std::string>> &campos, std::size_t numero,
    std::vector<std::string> &avisos)
{
    DriverVer d;
    if (campos.empty() || !campos[0])
        return d;
    d.fecha = leerFecha(*campos[0]);
    if (!d.fecha)
        avisos.push_back(aviso(numero, "fecha de DriverVer no válida: «" + *campos[0] + "»"));
    if (campos.size() > 1 && campos[1] && !campos[1]->empty()) {
        d.version = leerVersion(*campos[1]);
        if (!d.version)
            avisos.push_back(aviso(numero, "versión de DriverVer no válida: «" + *campos[1] + "»"));
    }
    return d;
}

std::string textoVersion(const VersionInf &v)
{
    return std::to_string(v.partes[0]) + "." + std::to_string(v.partes[1]) + "."
        + std::to_string(v.partes[2]) + "." + std::to_string(v.partes[3]);
}

// Year first with zeros added: 6/1/2020 is shown as 2020-06-01.
std::string textoFecha(const FechaInf &f)
{
    char texto[16];
    std::snprintf(texto, sizeof texto, "%04d-%02d-%02d", f.anio, f.mes, f.dia);
    return texto;
}

// The first match, or null. The pointer is into secciones, so adding sections may leave it
// dangling.
const SeccionInf *ArchivoInf::seccion(std::string_view nombre) const noexcept
{
    for (const SeccionInf &s : secciones)
        if (igualesSinMayusculas(s.nombre, nombre))
            return &s;
    return nullptr;
}

// The first line with this key decides, even when its value is missing. Lines that leerInf did not
// resolve have no key here and are passed over.
std::optional<std::string> ArchivoInf::valor(const SeccionInf &s, std::string_view clave) const
{
    for (const std::size_t i : s.lineas) {
        const LineaInf &l = lineas[i];
        if (l.clave && igualesSinMayusculas(*l.clave, clave))
            return l.campos.empty() ? std::nullopt : l.campos[0];
    }
    return std::nullopt;
}

// Reads an INF in passes, each needing the one before. Lines are joined and put into sections; the
// strings are gathered; the fixed sections are resolved; [Manufacturer], now readable, names the
// Models sections, and those are resolved in a second round. Last, the version data and the
// manufacturers are taken from the resolved lines. Problems go to avisos and reading goes on.
ArchivoInf leerInf(std::string_view bytes)
{
    ArchivoInf inf;
    std::string avisoTexto;
    const std::string texto = textoInf(bytes, &avisoTexto);
    if (!avisoTexto.empty())
        inf.avisos.push_back(avisoTexto);
    // crudas and inf.lineas share their indices, so line i is the same line in both until the end.
    std::vector<LineaCruda> crudas = lineasLogicas(texto, inf.avisos);

    // Sections: headers found, names merged without case.
    std::map<std::string, std::size_t, std::less<>> indice;
    // The section that lines now belong to; none before the first header and after a bad one.
    std::optional<std::size_t> actual;
    std::vector<bool> esCabecera(crudas.size(), false);
    inf.lineas.resize(crudas.size());
    for (std::size_t i = 0; i < crudas.size(); ++i) {
        LineaCruda &c = crudas[i];
        LineaInf &l = inf.lineas[i];
        l.numero = c.numero;
        // Only texto is moved out; datos stays in crudas, where the later passes read it.
        l.texto = std::move(c.texto);
        if (!c.datos.empty() && c.datos.front() == '[') {
            esCabecera[i] = true;
            const std::size_t cierre = c.datos.find(']');
            const std::string_view nombre = cierre == std::string::npos
                ? std::string_view()
                : recortar(std::string_view(c.datos).substr(1, cierre - 1));
            if (cierre == std::string::npos || nombre.empty()) {
                inf.avisos.push_back(aviso(c.numero,
                    cierre == std::string::npos ? "«[» sin «]»: sección omitida"
                                                : "sección sin nombre, omitida"));
                // Lines after a bad header belong to no section, rather than to the one before it.
                actual.reset();
            } else {
                const std::string clave = mayusculas(nombre);
                // A new name gets the index its section is about to take. A repeated one, such as
                // [version] after [Version], finds the first index, so its lines join that section
                // and the first spelling stays.
                auto [it, nueva] = indice.try_emplace(clave, inf.secciones.size());
                if (nueva)
                    inf.secciones.push_back({std::string(nombre), {}});
                actual = it->second;
            }
            l.seccion = actual;
            continue;
        }
        l.seccion = actual;
        // Headers and lines without data are not listed in their section, though inf.lineas keeps
        // them.
        if (actual && !c.datos.empty())
            inf.secciones[*actual].lineas.push_back(i);
    }

    // The strings: [Strings.XXXX] of the Spanish family (0C0A first, then the lowest
    // number), then [Strings]; the first definition of a key counts.
    std::map<unsigned, Cadenas> porIdioma;
    Cadenas neutro;
    for (const SeccionInf &s : inf.secciones) {
        const auto idioma = idiomaCadenas(s.nombre);
        // Stays null for other sections and for strings in other languages, which are skipped
        // without warnings.
        Cadenas *destino = nullptr;
        if (igualesSinMayusculas(s.nombre, "Strings"))
            destino = &neutro;
        else if (idioma && (*idioma & idiomaPrimario) == idiomaEspanol)
            destino = &porIdioma[*idioma];
        if (!destino)
            continue;
        for (const std::size_t i : s.lineas) {
            const std::string_view datos = crudas[i].datos;
            const std::size_t igual = igualFuera(datos);
            if (igual == std::string_view::npos) {
                inf.avisos.push_back(aviso(crudas[i].numero, "cadena sin «=», omitida"));
                continue;
            }
            const std::string escrita = sinComillas(datos.substr(0, igual));
            const std::string clave = mayusculas(escrita);
            std::optional<std::string> valor = sinComillas(datos.substr(igual + 1));
            // A string that names itself loses its value, but its key is still stored. Lines that
            // use it then get none without a second warning, and a later definition of the key
            // does not take over.
            if (mayusculas(*valor).find("%" + clave + "%") != std::string::npos) {
                inf.avisos.push_back(
                    aviso(crudas[i].numero, "la cadena %" + escrita + "% se refiere a sí misma"));
                valor.reset();
            }
            if (valor)
                valor = sinPorcientosDobles(*valor);
            destino->try_emplace(clave, std::move(valor));
        }
    }
    const Cadenas *espanol = nullptr;
    // One Spanish section is used at most: with both 0C0A and 080A, a key found only in 080A is
    // not seen.
    if (const auto it = porIdioma.find(espanolModerno); it != porIdioma.end())
        espanol = &it->second;
    else if (!porIdioma.empty())
        espanol = &porIdioma.begin()->second;

    Resolutor resolutor(espanol, neutro.empty() ? nullptr : &neutro, inf.avisos);
    // Fills in the key and fields of line i. The line must have a section, and tieneIgual must be
    // set already.
    const auto resolverLinea = [&](std::size_t i) {
        LineaInf &l = inf.lineas[i];
        const std::string_view datos = crudas[i].datos;
        const bool cadenas = esSeccionCadenas(inf.secciones[*l.seccion].nombre);
        const std::size_t igual = igualFuera(datos);
        std::string_view resto = datos;
        if (l.tieneIgual) {
            l.clave = cadenas ? std::optional(sinComillas(datos.substr(0, igual)))
                              : resolutor.resolver(datos.substr(0, igual), l.numero);
            resto = datos.substr(igual + 1);
        }
        if (cadenas) {
            // In a Strings section the whole right side is one field, commas included, and its %
            // signs stay as written.
            l.campos.emplace_back(sinComillas(resto));
            return;
        }
        // Empty fields and fields without a string keep their place, since later code reads fields
        // by position.
        for (const std::string_view campo : partir(resto, ','))
            l.campos.push_back(resolutor.resolver(campo, l.numero));
    };
    // Only what the ranking reads is resolved: [Version], [Manufacturer], the Models
    // sections it names, the Strings sections, and FeatureScore and DriverVer lines; the
    // rest of a large file (its registry and copy sections) is left as text.
    std::vector<bool> resolver(inf.secciones.size(), false);
    for (std::size_t s = 0; s < inf.secciones.size(); ++s) {
        const std::string &n = inf.secciones[s].nombre;
        resolver[s] = igualesSinMayusculas(n, "Version") || igualesSinMayusculas(n, "Manufacturer")
            || esSeccionCadenas(n);
    }
    // resolverLinea adds to campos, so a line resolved in both rounds would have its fields twice.
    std::vector<bool> resuelta(crudas.size(), false);
    for (std::size_t i = 0; i < crudas.size(); ++i) {
        LineaInf &l = inf.lineas[i];
        if (esCabecera[i] || crudas[i].datos.empty() || !l.seccion)
            continue;
        // Set for lines that are not going to be resolved too; the second round uses it to look
        // for a key.
        l.tieneIgual = igualFuera(crudas[i].datos) != std::string_view::npos;
        if (resolver[*l.seccion]) {
            resolverLinea(i);
            resuelta[i] = true;
        }
    }
    if (const SeccionInf *fabricante = inf.seccion("Manufacturer")) {
        for (const std::size_t i : fabricante->lineas) {
            const LineaInf &l = inf.lineas[i];
            if (l.campos.empty() || !l.campos[0])
                continue;
            // Field 0 is the base name and each later one is a suffix to it: "Acme = Modelos,
            // NTamd64" marks [Modelos] and [Modelos.NTamd64]. Names without a section are passed
            // over.
            for (std::size_t k = 0; k < l.campos.size(); ++k) {
                if (!l.campos[k])
                    continue;
                const std::string nombre
                    = k == 0 ? *l.campos[0] : *l.campos[0] + "." + *l.campos[k];
                if (const auto it = indice.find(mayusculas(nombre)); it != indice.end())
                    resolver[it->second] = true;
            }
        }
    }
    for (std::size_t i = 0; i < crudas.size(); ++i) {
        const LineaInf &l = inf.lineas[i];
        if (resuelta[i] || esCabecera[i] || crudas[i].datos.empty() || !l.seccion)
            continue;
        bool leer = resolver[*l.seccion];
        if (!leer && l.tieneIgual) {
            const std::string_view datos = crudas[i].datos;
            // Only unquoted here, not resolved, so looking at the key of an ordinary line cannot
            // add a warning about a missing string.
            const std::string clave = sinComillas(datos.substr(0, igualFuera(datos)));
            leer = igualesSinMayusculas(clave, "FeatureScore")
                || igualesSinMayusculas(clave, "DriverVer");
        }
        if (leer)
            resolverLinea(i);
    }

    if (const SeccionInf *version = inf.seccion("Version")) {
        inf.proveedor = inf.valor(*version, "Provider");
        inf.clase = inf.valor(*version, "Class");
        inf.claseGuid = inf.valor(*version, "ClassGuid");
        // The first DriverVer line counts, even if its date or version turns out not to be valid.
        bool conDriverVer = false;
        for (const std::size_t i : version->lineas) {
            const LineaInf &l = inf.lineas[i];
            if (!l.clave)
                continue;
            // A key that starts with CATALOGFILE is enough, so CatalogFile.NTamd64 counts too, but
            // it needs a value. For EXTENSIONID the key alone decides.
            const std::string clave = mayusculas(*l.clave);
            if (clave == "DRIVERVER" && !conDriverVer) {
                inf.driverVer = leerDriverVer(l.campos, l.numero, inf.avisos);
                conDriverVer = true;
            } else if (clave.starts_with("CATALOGFILE") && !l.campos.empty() && l.campos[0]
                && !l.campos[0]->empty())
                inf.catalogo = true;
            else if (clave == "EXTENSIONID")
                inf.extension = true;
        }
    }

    if (const SeccionInf *fabricante = inf.seccion("Manufacturer")) {
        for (const std::size_t i : fabricante->lineas) {
            const LineaInf &l = inf.lineas[i];
            FabricanteInf f;
            f.numero = l.numero;
            // "Acme = Modelos, NTamd64" gives nombre Acme, modelos Modelos and one decoration.
            // When the key has no string, nombre stays empty and the manufacturer is still kept.
            if (l.tieneIgual)
                f.nombre = l.clave;
            // Without a section name no models can be found, so the line is reported and left out.
            if (l.campos.empty() || !l.campos[0] || l.campos[0]->empty()) {
                inf.avisos.push_back(aviso(l.numero, "fabricante sin sección de modelos"));
                continue;
            }
            f.modelos = *l.campos[0];
            // A line without '=' holds just the name, which then serves as the section's name as
            // well.
            if (!l.tieneIgual)
                f.nombre = f.modelos;
            // Empty or unresolved decorations are left out, so an index here may differ from the
            // field's position.
            for (std::size_t k = 1; k < l.campos.size(); ++k)
                if (l.campos[k] && !l.campos[k]->empty())
                    f.decoraciones.push_back(*l.campos[k]);
            inf.fabricantes.push_back(std::move(f));
        }
    }
    return inf;
}

} // namespace util
