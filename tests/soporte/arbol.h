#pragma once

#include <QTemporaryDir>

#include <initializer_list>
#include <string>

namespace prueba {

// A folder tree built by a test in a temporary folder, removed when the object goes.
// Relative paths use '/'; missing parent folders are made.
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
    std::string carpeta(const std::string &relativa);
    // A symbolic link at `relativa` pointing to `destino` (taken as it is).
    std::string enlace(const std::string &relativa, const std::string &destino);
    std::string fifo(const std::string &relativa);
    void quitar(const std::string &relativa);
    void permisos(const std::string &relativa, unsigned modo);

private:
    QTemporaryDir dir_;
    std::string raiz_;
};

} // namespace prueba
