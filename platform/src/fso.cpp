#include "plataforma/fso.h"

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

unsigned char plegar(unsigned char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

struct CerrarDirectorio
{
    void operator()(DIR *d) const noexcept { closedir(d); }
};
using Directorio = std::unique_ptr<DIR, CerrarDirectorio>;

enum class Tipo { carpeta, archivo, otro };

// What an entry is, for listing: links are followed only to regular files.
Tipo tipoDeEntrada(int fdDirectorio, const dirent &entrada)
{
    struct stat st
    {
    };
    switch (entrada.d_type) {
    case DT_DIR:
        return Tipo::carpeta;
    case DT_REG:
        return Tipo::archivo;
    case DT_LNK:
        if (fstatat(fdDirectorio, entrada.d_name, &st, 0) != 0)
            return Tipo::otro;
        return S_ISREG(st.st_mode) ? Tipo::archivo : Tipo::otro;
    case DT_UNKNOWN:
        if (fstatat(fdDirectorio, entrada.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return Tipo::otro;
        if (S_ISDIR(st.st_mode))
            return Tipo::carpeta;
        if (S_ISREG(st.st_mode))
            return Tipo::archivo;
        if (S_ISLNK(st.st_mode) && fstatat(fdDirectorio, entrada.d_name, &st, 0) == 0
            && S_ISREG(st.st_mode))
            return Tipo::archivo;
        return Tipo::otro;
    default:
        return Tipo::otro;
    }
}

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

struct Listado
{
    std::vector<std::string> carpetas;
    std::vector<std::string> archivos;
};

// Full paths of the subfolders and of the files of `carpeta`, each in listing order.
Listado listar(const std::string &carpeta)
{
    Directorio dir(opendir(carpeta.c_str()));
    if (!dir)
        throw errorDesdeErrno(errno, true);
    const int fd = dirfd(dir.get());
    Listado listado;
    for (;;) {
        errno = 0;
        const dirent *entrada = readdir(dir.get());
        if (!entrada) {
            if (errno != 0)
                throw errorDesdeErrno(errno, true);
            break;
        }
        const std::string_view nombre(entrada->d_name);
        if (nombre == "." || nombre == "..")
            continue;
        switch (tipoDeEntrada(fd, *entrada)) {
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
    for (auto *nombres : {&listado.carpetas, &listado.archivos}) {
        std::sort(nombres->begin(), nombres->end(), antesEnListado);
        for (auto &nombre : *nombres)
            nombre = unir(carpeta, nombre);
    }
    return listado;
}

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

bool antesEnListado(const std::string &a, const std::string &b) noexcept
{
    const auto n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = plegar(static_cast<unsigned char>(a[i]));
        const auto y = plegar(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

std::string rutaAbsoluta(const std::string &ruta)
{
    std::string completa;
    if (ruta.empty() || ruta.front() != separador) {
        std::unique_ptr<char, decltype(&free)> actual(getcwd(nullptr, 0), &free);
        if (actual)
            completa = actual.get();
        completa += separador;
    }
    completa += ruta;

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

Carpetas Folder::SubFolders() const
{
    std::vector<std::string> rutas;
    if (subcarpetasLeidas_) {
        rutas = std::move(*subcarpetasLeidas_);
        subcarpetasLeidas_.reset();
    } else {
        rutas = listar(path_).carpetas;
    }
    Carpetas carpetas;
    carpetas.reserve(rutas.size());
    for (auto &ruta : rutas)
        carpetas.emplace_back(std::move(ruta));
    return carpetas;
}

Archivos Folder::Files() const
{
    auto listado = listar(path_);
    subcarpetasLeidas_ = std::move(listado.carpetas);
    Archivos archivos;
    archivos.reserve(listado.archivos.size());
    for (auto &ruta : listado.archivos)
        archivos.emplace_back(std::move(ruta));
    return archivos;
}

bool FileSystemObject::FolderExists(const std::string &ruta) const noexcept
{
    if (ruta.empty())
        return false;
    struct stat st
    {
    };
    try {
        return stat(rutaAbsoluta(ruta).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    } catch (...) {
        return false;
    }
}

Folder FileSystemObject::GetFolder(const std::string &ruta) const
{
    if (ruta.empty())
        throw errorNumero(errRutaNoEncontrada);
    // Looked up by the same name it is then shown under: "x/.." is x's parent by name.
    std::string absoluta = rutaAbsoluta(ruta);
    struct stat st
    {
    };
    if (stat(absoluta.c_str(), &st) != 0)
        throw errorDesdeErrno(errno, true);
    if (!S_ISDIR(st.st_mode))
        throw errorNumero(errRutaNoEncontrada);
    return Folder(std::move(absoluta));
}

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

Folder FileSystemObject::GetSpecialFolder(int) const
{
    return Folder(std::string(1, separador));
}

} // namespace plataforma
