// SPDX-License-Identifier: MIT
#include "util/carpetas.h"

#include "util/estado.h"

#include "plataforma/fso.h"

#include <array>

namespace util {

namespace {

// Length in characters of UTF-8 text: every byte that does not continue a sequence.
std::size_t caracteres(const std::string &texto)
{
    std::size_t n = 0;
    for (const char c : texto)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

// Returns the chosen folder's path, or an empty string when the dialog gives no item or the item
// has no file system path.
std::string seleccionarCarpeta(std::string titulo, std::string rutaInicial)
{
    std::array<char, plataforma::MAX_PATH + 1> nombreMostrado {};
    rutaInicial = normalizarRuta(rutaInicial);

    plataforma::BROWSEINFO bi;
    bi.hwndOwner = plataforma::ventanaActiva();
    bi.pidlRoot = nullptr;
    bi.pszDisplayName = nombreMostrado.data();
    bi.lpszTitle = titulo.c_str();
    bi.ulFlags = plataforma::BIF_RETURNONLYFSDIRS;
    // An empty or missing start path leaves the callback unset, so nothing is preselected.
    if (existeRuta(rutaInicial) == verdadero)
        bi.lpfn = &callbackCarpeta;
    // The callback reads this string through its address, so it must outlive the dialog call
    // below.
    bi.lParam = reinterpret_cast<plataforma::LPARAM>(&rutaInicial);

    const plataforma::ListaElementos lista(plataforma::SHBrowseForFolder(bi));
    if (!lista)
        return {};

    std::string ruta(plataforma::MAX_PATH, ' ');
    if (plataforma::SHGetPathFromIDList(lista.get(), ruta.data()) == 0)
        return {};
    // The call writes a null-terminated path into the space-filled buffer; the rest is cut off
    // here.
    const auto fin = ruta.find('\0');
    if (fin != std::string::npos)
        ruta.resize(fin);
    return ruta;
}

// Drops a trailing separator except on paths of up to three characters, so "C:\" keeps its own,
// and "C:" gains one to become "C:\".
std::string normalizarRuta(std::string ruta)
{
    const std::size_t largo = caracteres(ruta);
    if (!ruta.empty() && ruta.back() == plataforma::separador) {
        if (largo > 3)
            ruta.pop_back();
        return ruta;
    }
    if (largo == 2)
        ruta += plataforma::separador;
    return ruta;
}

// Any readable attributes count, so a file passes as well as a folder.
std::int16_t existeRuta(std::string ruta)
{
    if (ruta.empty())
        return falso;
    return plataforma::GetFileAttributesA(ruta.c_str()) != plataforma::INVALID_FILE_ATTRIBUTES
        ? verdadero
        : falso;
}

std::int32_t callbackCarpeta(
    plataforma::HWND hwnd, std::uint32_t uMsg, plataforma::LPARAM, plataforma::LPARAM lpData)
{
    if (uMsg != plataforma::BFFM_INITIALIZED || lpData == 0)
        return 0;
    const std::string ruta = *reinterpret_cast<const std::string *>(lpData);
    // A nonzero wParam tells the dialog that lParam is a path string, not an item list.
    plataforma::SendMessageA(hwnd, plataforma::BFFM_SETSELECTIONA, -1,
        reinterpret_cast<plataforma::LPARAM>(ruta.c_str()));
    return 0;
}

} // namespace util
