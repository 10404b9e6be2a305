// SPDX-License-Identifier: MIT
#include "soporte/arbol.h"

#include "soporte/sinPrivilegios.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace prueba {

// Builds throwaway file trees for tests and encodes the text put in them. A tree either adopts a
// root that raizDeArbolNuevo() hands over or makes its own temporary folder and registers it with
// anotarArbol(). Each method that changes the tree first asks soloRuta(): when that is true the
// disk stays untouched, and the creating methods still return the full path, so a repeated test
// body gets the same names. The destructor deletes a tree only when nuestro() holds.
std::string guardado(const std::string &texto, Forma forma)
{
    if (forma == Forma::bytes)
        return texto;
    const bool grande = forma == Forma::utf16be;
    std::string s = grande ? "\xFE\xFF" : "\xFF\xFE";
    // Each byte becomes one 16-bit unit with a zero high byte, so only ASCII text comes out right:
    // "A" in utf16le gives FF FE 41 00.
    for (const char c : texto) {
        s += grande ? '\0' : c;
        s += grande ? c : '\0';
    }
    return s;
}

const char *nombre(Forma forma)
{
    switch (forma) {
    case Forma::bytes:
        return "bytes";
    case Forma::utf16le:
        return "utf16le";
    case Forma::utf16be:
        return "utf16be";
    }
    return "?";
}

Arbol::Arbol()
    : raiz_(raizDeArbolNuevo())
{
    if (!raiz_.empty())
        return;
    dir_.emplace();
    raiz_ = dir_->path().toStdString();
    if (!dir_->isValid())
        ADD_FAILURE() << "no temporary folder";
    anotarArbol(raiz_);
}

// True when this process is repeating the test body and the tree is not its own; writing then
// would overwrite what the test had already prepared.
bool Arbol::soloRuta() const
{
    return !nuestro() && repitiendoEnHijo();
}

Arbol::~Arbol()
{
    if (!nuestro())
        return;
    // A test may have taken permissions away; give them back so the tree can go.
    std::error_code ec;
    // The permissions of a folder are restored before increment() descends into it, so a locked
    // folder can still be walked. The error_code overloads keep the destructor from throwing.
    for (auto it = fs::recursive_directory_iterator(
             raiz_, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // chmod follows links, so without this check it could change a target outside the tree.
        if (!it->is_symlink())
            chmod(it->path().c_str(), 0755);
    }
    chmod(raiz_.c_str(), 0755);
    // QTemporaryDir cannot remove a name that is not valid UTF-8; this can.
    fs::remove_all(raiz_, ec);
}

std::string Arbol::ruta(const std::string &relativa) const
{
    return relativa.empty() ? raiz_ : raiz_ + "/" + relativa;
}

std::string Arbol::archivo(const std::string &relativa, const std::string &contenido)
{
    const auto completa = ruta(relativa);
    if (soloRuta())
        return completa;
    fs::create_directories(fs::path(completa).parent_path());
    std::ofstream f(completa, std::ios::binary);
    f.write(contenido.data(), static_cast<std::streamsize>(contenido.size()));
    if (!f)
        ADD_FAILURE() << "cannot write " << completa;
    return completa;
}

// Zero bytes are kept, since archivo() writes by size and does not stop at a terminator.
std::string Arbol::bytes(
    const std::string &relativa, std::initializer_list<unsigned char> contenido)
{
    return archivo(relativa, std::string(contenido.begin(), contenido.end()));
}

std::string Arbol::utf16(const std::string &relativa, const std::string &texto, bool bigEndian)
{
    std::string datos = bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
    for (const char c : texto) {
        if (bigEndian) {
            datos += '\0';
            datos += c;
        } else {
            datos += c;
            datos += '\0';
        }
    }
    return archivo(relativa, datos);
}

std::string Arbol::disperso(
    const std::string &relativa, std::uint64_t nulos, const std::string &cola)
{
    const auto completa = ruta(relativa);
    if (soloRuta())
        return completa;
    fs::create_directories(fs::path(completa).parent_path());
    const int fd = ::open(completa.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // ftruncate extends the empty file to nulos zero bytes without writing them, and the tail
    // lands right after: nulos 4096 with "abc" gives a size of 4099.
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(nulos)) != 0
        || pwrite(fd, cola.data(), cola.size(), static_cast<off_t>(nulos))
            != static_cast<ssize_t>(cola.size()))
        ADD_FAILURE() << "cannot write " << completa;
    if (fd >= 0)
        ::close(fd);
    return completa;
}

std::string Arbol::carpeta(const std::string &relativa)
{
    const auto completa = ruta(relativa);
    if (!soloRuta())
        fs::create_directories(completa);
    return completa;
}

// The target is stored as given, not resolved against the root; a relative one counts from the
// link's own folder, and it need not exist.
std::string Arbol::enlace(const std::string &relativa, const std::string &destino)
{
    const auto completa = ruta(relativa);
    if (soloRuta())
        return completa;
    fs::create_directories(fs::path(completa).parent_path());
    if (symlink(destino.c_str(), completa.c_str()) != 0)
        ADD_FAILURE() << "cannot link " << completa;
    return completa;
}

std::string Arbol::fifo(const std::string &relativa)
{
    const auto completa = ruta(relativa);
    if (soloRuta())
        return completa;
    fs::create_directories(fs::path(completa).parent_path());
    if (mkfifo(completa.c_str(), 0644) != 0)
        ADD_FAILURE() << "cannot make fifo " << completa;
    return completa;
}

// An empty name means the root itself, so the whole tree goes.
void Arbol::quitar(const std::string &relativa)
{
    if (soloRuta())
        return;
    fs::remove_all(ruta(relativa));
}

void Arbol::permisos(const std::string &relativa, unsigned modo)
{
    if (soloRuta())
        return;
    chmod(ruta(relativa).c_str(), modo);
}

} // namespace prueba
