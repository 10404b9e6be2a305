// SPDX-License-Identifier: MIT
#pragma once

#include <QTemporaryDir>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace prueba {

// How a test's ASCII text is stored in a file: as it is, or as UTF-16 with its mark.
enum class Forma { bytes, utf16le, utf16be };
inline constexpr Forma formas[] = {Forma::bytes, Forma::utf16le, Forma::utf16be};
std::string guardado(const std::string &texto, Forma forma);
const char *nombre(Forma forma);

// A folder tree built by a test in a temporary folder, removed when the object goes.
// Relative paths use '/'; missing parent folders are made. In a child that repeats its test
// to run a case as the unprivileged user (see ejecutarSinPrivilegios), the tree is the one
// the parent made at the same place: the builders only give the path until the case starts,
// and the tree is left for the parent to remove.
class Arbol
{
public:
    Arbol();
    ~Arbol();

    // Full path of `relativa` inside the tree (the tree's root for "").
    std::string ruta(const std::string &relativa = {}) const;

    // A file with exactly these bytes.
    std::string archivo(const std::string &relativa, const std::string &contenido);
    std::string bytes(const std::string &relativa, std::initializer_list<unsigned char> contenido);
    // A file of `texto` stored as UTF-16 with its byte-order mark; `texto` is ASCII.
    std::string utf16(
        const std::string &relativa, const std::string &texto, bool bigEndian = false);
    // A file of `nulos` NUL bytes that take no disk (a hole), then `cola`.
    std::string disperso(const std::string &relativa, std::uint64_t nulos, const std::string &cola);
    std::string carpeta(const std::string &relativa);
    // A symbolic link at `relativa` pointing to `destino` (taken as it is).
    std::string enlace(const std::string &relativa, const std::string &destino);
    std::string fifo(const std::string &relativa);
    void quitar(const std::string &relativa);
    void permisos(const std::string &relativa, unsigned modo);

private:
    // False for the parent's tree taken over by a repeating child.
    bool nuestro() const noexcept { return dir_.has_value(); }
    // True while the builders must leave the parent's tree as it is.
    bool soloRuta() const;

    std::optional<QTemporaryDir> dir_;
    std::string raiz_;
};

} // namespace prueba
