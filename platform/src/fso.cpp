// SPDX-License-Identifier: MIT
#include "plataforma/fso.h"

#include "plataforma/descriptor.h"
#include "plataforma/error.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plataforma {

namespace {

// Lists folders and answers questions about paths. A listing reads raw directory entries, classes
// each as folder, file or neither, sorts both groups with antesEnListado and joins the names to
// the folder's path; Folder::Leer turns the result into objects. The existence checks and
// GetFolder first make the path absolute by text alone, then stat it. The existence checks answer
// false on failure, while GetFolder and the listings throw.
unsigned char plegar(unsigned char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// `ruta` opened as a folder, for reading its entries. Throws ErrorEjecucion from errno, as a
// path, when it cannot be.
Descriptor abrirCarpeta(const std::string &ruta)
{
    // O_DIRECTORY makes the open fail for anything but a folder, so no separate stat is needed.
    // O_CLOEXEC keeps the descriptor out of programs executed later.
    Descriptor dir(::open(ruta.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC));
    if (!dir.abierto())
        throw errorDesdeErrno(errno, true, ruta);
    return dir;
}

// Bytes of entries asked of the kernel at once, as many as the C library's own listing
// asks for.
constexpr std::size_t tamEntradas = 32 * 1024;

// otro takes in devices, sockets, broken links and links to folders; listar leaves them all out.
enum class Tipo { carpeta, archivo, otro };

// What an entry is, for listing: links are followed only to regular files.
Tipo tipoDeEntrada(int fdDirectorio, unsigned char tipo, const char *nombre)
{
    struct stat st
    {
    };
    switch (tipo) {
    case DT_DIR:
        return Tipo::carpeta;
    case DT_REG:
        return Tipo::archivo;
    case DT_LNK:
        // Flags of 0 follow the link to its target. A link to a folder ends as otro, so a walk
        // down the subfolders cannot go round in circles through one.
        if (fstatat(fdDirectorio, nombre, &st, 0) != 0)
            return Tipo::otro;
        return S_ISREG(st.st_mode) ? Tipo::archivo : Tipo::otro;
    case DT_UNKNOWN:
        // Some file systems do not report a type. This first stat does not follow links, so a link
        // to a folder is not taken for a folder; the one further down follows the link and
        // overwrites st.
        if (fstatat(fdDirectorio, nombre, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return Tipo::otro;
        if (S_ISDIR(st.st_mode))
            return Tipo::carpeta;
        if (S_ISREG(st.st_mode))
            return Tipo::archivo;
        if (S_ISLNK(st.st_mode) && fstatat(fdDirectorio, nombre, &st, 0) == 0
            && S_ISREG(st.st_mode))
            return Tipo::archivo;
        return Tipo::otro;
    default:
        return Tipo::otro;
    }
}

// Adds the separator only where it is missing: "/" and "etc" give "/etc", and "/usr" and "lib"
// give "/usr/lib".
std::string unir(const std::string &carpeta, std::string_view nombre)
{
    std::string ruta;
    ruta.reserve(carpeta.size() + 1 + nombre.size());
    ruta = carpeta;
    if (ruta.empty() || ruta.back() != separador)
        ruta += separador;
    ruta += nombre;
    return ruta;
}

// Holds bare names while listar reads the folder, and full paths by the time it returns.
struct Listado
{
    std::vector<std::string> carpetas;
    std::vector<std::string> archivos;
};

// Full paths of the subfolders and of the files of `carpeta`, each in listing order.
Listado listar(const std::string &carpeta)
{
    // The entries straight from the kernel: the C library's opendir would also fstat the
    // folder, once more for every folder of a walk.
    const Descriptor dir = abrirCarpeta(carpeta);
    // Aligned because the records are read in place through a dirent64 pointer.
    alignas(dirent64) char entradas[tamEntradas];
    Listado listado;
    for (;;) {
        const ssize_t leidos = getdents64(dir.fd(), entradas, sizeof entradas);
        if (leidos < 0) {
            if (errno == EINTR)
                continue;
            // A folder removed while it is read has simply no more entries.
            if (errno == ENOENT)
                break;
            throw errorDesdeErrno(errno, true, carpeta);
        }
        if (leidos == 0)
            break;
        for (ssize_t desde = 0; desde < leidos;) {
            const auto *entrada = reinterpret_cast<const dirent64 *>(entradas + desde);
            // Records vary in length, so each one's d_reclen leads to the next. Advancing before
            // the checks below keeps a skipped entry from being read forever.
            desde += entrada->d_reclen;
            const std::string_view nombre(entrada->d_name);
            // An entry without an inode stands for a deleted file.
            if (entrada->d_ino == 0 || nombre == "." || nombre == "..")
                continue;
            switch (tipoDeEntrada(dir.fd(), entrada->d_type, entrada->d_name)) {
            case Tipo::carpeta:
                listado.carpetas.emplace_back(nombre);
                break;
            case Tipo::archivo:
                listado.archivos.emplace_back(nombre);
                break;
            case Tipo::otro:
                break;
            }
        }
    }
    for (auto *nombres : {&listado.carpetas, &listado.archivos}) {
        // Sorted while still bare names, since the shared folder prefix would only lengthen each
        // comparison.
        std::sort(nombres->begin(), nombres->end(), antesEnListado);
        for (auto &nombre : *nombres)
            nombre = unir(carpeta, nombre);
    }
    return listado;
}

// Trailing separators are ignored: "/a/b//" gives "b", a plain "b" gives itself, and "/" gives an
// empty view. The result points into the caller's text, which must outlive it.
std::string_view ultimoComponente(std::string_view ruta)
{
    while (ruta.size() > 1 && ruta.back() == separador)
        ruta.remove_suffix(1);
    const auto corte = ruta.rfind(separador);
    if (corte == std::string_view::npos)
        return ruta;
    return ruta.substr(corte + 1);
}

} // namespace

// Compares without regard to ASCII case, so "b.txt" comes before "C.txt", and a name that is a
// prefix of another comes first. Names that differ only in case fall back to the exact bytes, "Ab"
// before "ab", so only identical names tie and the order does not depend on how the kernel
// returned them.
bool antesEnListado(const std::string &a, const std::string &b) noexcept
{
    const auto n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Through unsigned char, the bytes of non-ASCII UTF-8 letters sort after ASCII instead of
        // as negative values.
        const auto x = plegar(static_cast<unsigned char>(a[i]));
        const auto y = plegar(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

// Works on the text alone and resolves no links. From "/home/u", the path "../x/./y" becomes
// "/home/u/../x/./y" and then "/home/x/y". A ".." at the root is dropped, repeated separators
// collapse, and only the root itself ends in a separator.
std::string rutaAbsoluta(const std::string &ruta)
{
    std::string completa;
    if (ruta.empty() || ruta.front() != separador) {
        // With a null buffer glibc allocates the result with malloc, hence free as the deleter.
        std::unique_ptr<char, decltype(&free)> actual(getcwd(nullptr, 0), &free);
        if (actual)
            completa = actual.get();
        completa += separador;
    }
    completa += ruta;

    // These are views into completa, which must stay unchanged until they are joined below.
    std::vector<std::string_view> partes;
    std::string_view resto(completa);
    while (!resto.empty()) {
        const auto corte = resto.find(separador);
        const auto parte = resto.substr(0, corte);
        resto = corte == std::string_view::npos ? std::string_view() : resto.substr(corte + 1);
        if (parte.empty() || parte == ".")
            continue;
        if (parte == "..") {
            if (!partes.empty())
                partes.pop_back();
            continue;
        }
        partes.push_back(parte);
    }
    if (partes.empty())
        return std::string(1, separador);
    std::string resultado;
    resultado.reserve(completa.size());
    for (const auto parte : partes) {
        resultado += separador;
        resultado += parte;
    }
    return resultado;
}

Folder::Contenido Folder::Leer() const
{
    auto listado = listar(path_);
    Contenido contenido;
    contenido.archivos.reserve(listado.archivos.size());
    for (auto &ruta : listado.archivos)
        contenido.archivos.emplace_back(std::move(ruta));
    contenido.subcarpetas.reserve(listado.carpetas.size());
    for (auto &ruta : listado.carpetas)
        contenido.subcarpetas.emplace_back(std::move(ruta));
    return contenido;
}

// Reads the whole folder again on each call and discards the files; Leer gives both halves from a
// single reading.
Carpetas Folder::SubFolders() const
{
    return Leer().subcarpetas;
}

Archivos Folder::Files() const
{
    return Leer().archivos;
}

bool FileSystemObject::FolderExists(const std::string &ruta) const noexcept
{
    if (ruta.empty())
        return false;
    struct stat st
    {
    };
    // Building the absolute path allocates and may throw, which would end the program if it left a
    // noexcept function.
    try {
        return stat(rutaAbsoluta(ruta).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    } catch (...) {
        return false;
    }
}

// True for whatever exists and is not a folder, devices and sockets included. Links are followed,
// so a broken one does not exist.
bool FileSystemObject::FileExists(const std::string &ruta) const noexcept
{
    if (ruta.empty())
        return false;
    struct stat st
    {
    };
    try {
        return stat(rutaAbsoluta(ruta).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    } catch (...) {
        return false;
    }
}

Folder FileSystemObject::GetFolder(const std::string &ruta) const
{
    // Refused here because rutaAbsoluta would turn an empty path into the current folder.
    if (ruta.empty())
        throw errorNumero(errRutaNoEncontrada);
    // Looked up by the same name it is then shown under: "x/.." is x's parent by name.
    std::string absoluta = rutaAbsoluta(ruta);
    struct stat st
    {
    };
    if (stat(absoluta.c_str(), &st) != 0)
        throw errorDesdeErrno(errno, true, absoluta);
    if (!S_ISDIR(st.st_mode))
        throw errorNumero(errRutaNoEncontrada, absoluta);
    return Folder(std::move(absoluta), static_cast<std::uint64_t>(st.st_size));
}

// Looks only in the last component, so the dot in "/x.d/file" does not count. "a.tar.gz" gives
// "gz", ".bashrc" gives "bashrc" and "a." gives an empty text.
std::string FileSystemObject::GetExtensionName(const std::string &ruta) const
{
    const auto nombre = ultimoComponente(ruta);
    const auto punto = nombre.rfind('.');
    if (punto == std::string_view::npos)
        return {};
    return std::string(nombre.substr(punto + 1));
}

std::string FileSystemObject::GetFileName(const std::string &ruta) const
{
    const auto nombre = ultimoComponente(ruta);
    if (nombre.size() == 1 && nombre.front() == separador)
        return {};
    return std::string(nombre);
}

// The argument is ignored: each request gets the root folder.
Folder FileSystemObject::GetSpecialFolder(int) const
{
    return Folder(std::string(1, separador));
}

} // namespace plataforma
