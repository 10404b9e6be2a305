// SPDX-License-Identifier: MIT
#pragma once

// A setup information file read as Windows' setup reads one: its sections and lines, its
// strings, its version data. Reading never throws and never stops at bad input: a line it
// cannot take is skipped, a field it cannot resolve is missing, and each is told in avisos.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace util {

// One logical line (continuations joined) of a section: its key and fields, resolved.
struct LineaInf
{
    // The number of its first physical line, from 1.
    std::size_t numero = 0;
    // The whole logical line as read, comment included, in UTF-8 (for mentions).
    std::string texto;
    // Index of its section in ArchivoInf::secciones; none before the first header or after
    // a header that could not be read.
    std::optional<std::size_t> seccion;
    // Key and fields are read only for the lines the ranking reads: those of [Version],
    // [Manufacturer], the Models sections it names and the Strings sections, and the
    // FeatureScore and DriverVer lines of any section. Other lines keep them empty.
    // The key before the first '=' outside quotes, resolved; none when the line has no '='
    // or its key could not be resolved. tieneIgual tells the two apart.
    std::optional<std::string> clave;
    bool tieneIgual = false;
    // The fields after the '=' (the whole line when it has none), split at commas outside
    // quotes, each trimmed, unquoted and resolved; a field that could not be resolved is
    // none.
    std::vector<std::optional<std::string>> campos;
};

// A section: its name as first written and its lines in file order (all the sections of
// one name, whatever their case, merged into one).
struct SeccionInf
{
    std::string nombre;
    std::vector<std::size_t> lineas; // indices into ArchivoInf::lineas
};

// A date as DriverVer writes it, checked.
struct FechaInf
{
    int anio = 0, mes = 0, dia = 0;
    auto operator<=>(const FechaInf &) const = default;
};

// A four-part version w.x.y.z (parts not written are 0).
struct VersionInf
{
    unsigned partes[4] = {0, 0, 0, 0};
    auto operator<=>(const VersionInf &) const = default;
};

// What a DriverVer line says: each part none when missing or invalid.
struct DriverVer
{
    std::optional<FechaInf> fecha;
    std::optional<VersionInf> version;
};

// One [Manufacturer] entry: the manufacturer's name, its Models section's base name and
// the TargetOSVersion decorations that follow it.
struct FabricanteInf
{
    std::optional<std::string> nombre;
    std::string modelos;
    std::vector<std::string> decoraciones;
    std::size_t numero = 0;
};

// A whole setup file, read.
class ArchivoInf
{
public:
    // Every logical line of the file, in order, section headers included.
    std::vector<LineaInf> lineas;
    // The sections in the order their names first appear.
    std::vector<SeccionInf> secciones;
    // What could not be read, one text per problem, each starting "línea N: ".
    std::vector<std::string> avisos;

    // [Version] and what the rest of the program shows of it.
    std::optional<std::string> proveedor, clase, claseGuid;
    DriverVer driverVer;
    bool catalogo = false; // some CatalogFile… key with a value
    bool extension = false; // an ExtensionId: an extension INF
    std::vector<FabricanteInf> fabricantes;

    // The section named `nombre`, compared without case; nullptr when there is none.
    const SeccionInf *seccion(std::string_view nombre) const noexcept;

    // The value of the first line keyed `clave` (without case) in `seccion`, its first
    // field; none when there is no such line or the field is missing.
    std::optional<std::string> valor(const SeccionInf &seccion, std::string_view clave) const;
};

// Reads `bytes`, the whole content of a setup file: UTF-16 of either order with its mark,
// UTF-8 with its mark, else 8-bit text (UTF-8 when valid, else code page 1252). Never
// throws but for lack of memory.
ArchivoInf leerInf(std::string_view bytes);

// The text of `bytes` in UTF-8, as leerInf reads it; `aviso` gets a text when UTF-16 had to
// be mended (a lone surrogate, an odd last byte), and is left alone otherwise.
std::string textoInf(std::string_view bytes, std::string *aviso = nullptr);

// A DriverVer value "mm/dd/yyyy[,w.x.y.z]" already split into its fields; `avisos` gets
// a text for a part that is invalid.
DriverVer leerDriverVer(const std::vector<std::optional<std::string>> &campos, std::size_t numero,
    std::vector<std::string> &avisos);

// "w.x.y.z" for a version, "YYYY-MM-DD" for a date.
std::string textoVersion(const VersionInf &version);
std::string textoFecha(const FechaInf &fecha);

} // namespace util
