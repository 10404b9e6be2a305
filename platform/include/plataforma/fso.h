// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plataforma {

// The separator of path components on this system.
constexpr char separador = '/';

class File;
class Folder;
using Archivos = std::vector<File>;
using Carpetas = std::vector<Folder>;

// A file as the file-system object lists it. Used as text, it is its full path.
class File
{
public:
    explicit File(std::string ruta)
        : path_(std::move(ruta))
    { }

    const std::string &Path() const noexcept { return path_; }
    operator const std::string &() const noexcept { return path_; }

private:
    std::string path_;
};

// A folder found by the file-system object. Used as text, it is its full path: absolute,
// single separators, no trailing separator but for the root.
class Folder
{
public:
    explicit Folder(std::string ruta, std::uint64_t tamano = 0)
        : path_(std::move(ruta))
        , tamano_(tamano)
    { }

    const std::string &Path() const noexcept { return path_; }
    operator const std::string &() const noexcept { return path_; }

    // The size the file system gave the folder itself when it was looked up (0 when it
    // was not): on the usual file systems it grows with the folder's entries.
    std::uint64_t tamano() const noexcept { return tamano_; }

    // The folder's direct subfolders, sorted by name (ASCII case folded, then bytewise).
    // Links to folders are left out. Throws ErrorEjecucion (70 when listing is refused).
    Carpetas SubFolders() const;

    // The folder's own regular files, links to regular files included, sorted like
    // SubFolders. FIFOs, sockets, devices and dangling links are left out.
    // Throws ErrorEjecucion (70 when listing is refused).
    Archivos Files() const;

    // What one reading of the folder found: Files() and SubFolders() together, so that a
    // visit reads its folder once.
    struct Contenido
    {
        Archivos archivos;
        Carpetas subcarpetas;
    };
    Contenido Leer() const;

private:
    std::string path_;
    std::uint64_t tamano_;
};

// The one file-system object of the program: folder lookup and path splitting.
// Paths are bytes; a name that is not valid UTF-8 is carried as it is.
class FileSystemObject
{
public:
    // Whether `ruta`, relative to the working folder or absolute, names an existing folder
    // (links followed). Never throws; false for the empty text.
    bool FolderExists(const std::string &ruta) const noexcept;

    // Whether `ruta` names an existing entry that is not a folder, such as a file (links
    // followed). Never throws; false for the empty text.
    bool FileExists(const std::string &ruta) const noexcept;

    // The folder that `ruta` names, a trailing separator allowed; a folder reached through
    // a link is followed. Throws ErrorEjecucion: 76 when there is no such folder, 70 when
    // access is refused.
    Folder GetFolder(const std::string &ruta) const;

    // What follows the last dot of the last component of `ruta`; empty when it has none.
    std::string GetExtensionName(const std::string &ruta) const;

    // The last component of `ruta`: name and extension, without the folder.
    std::string GetFileName(const std::string &ruta) const;

    // Special folder 1, the system folder: here, the root folder "/".
    Folder GetSpecialFolder(int cual) const;
};

// Sort order of listings: ASCII case folded first, then bytewise. True when a comes first.
bool antesEnListado(const std::string &a, const std::string &b) noexcept;

// `ruta` made absolute (from the working folder) with single separators, "." and ".."
// resolved by name, and no trailing separator but for the root.
std::string rutaAbsoluta(const std::string &ruta);

} // namespace plataforma
