// SPDX-License-Identifier: MIT
#pragma once

// The folder dialog and the few system calls around it, in the form the folder picker
// calls them. Text is bytes: UTF-8, which is also this system's 8-bit code page, so no
// conversion is needed around the calls. No Qt header here: the engine's module uses it.

#include <cstdint>
#include <memory>

namespace plataforma {

// A window as the calls below know it: the address of the toolkit's widget.
using HWND = void *;
// Message parameters, wide enough for an address.
using WPARAM = std::intptr_t;
using LPARAM = std::intptr_t;

// One chosen item: made by SHBrowseForFolder, released with CoTaskMemFree.
struct ITEMIDLIST;

// What the dialog calls back: the dialog, the message, a parameter and the request's lParam.
using BFFCALLBACK = std::int32_t (*)(HWND hwnd, std::uint32_t uMsg, LPARAM lParam, LPARAM lpData);

// Longest path, terminating NUL included, that the path call writes.
constexpr std::size_t MAX_PATH = 260;
// Only file-system folders can be confirmed.
constexpr std::uint32_t BIF_RETURNONLYFSDIRS = 1;
// Sent to the callback once the dialog exists.
constexpr std::uint32_t BFFM_INITIALIZED = 1;
// Selects a folder in the dialog: wParam non-zero, lParam the path's bytes.
constexpr std::uint32_t BFFM_SETSELECTIONA = 1126;
// What GetFileAttributesA answers for a path it cannot query: every bit set.
constexpr std::uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

// The request to the folder dialog. Zero-filled unless set.
struct BROWSEINFO
{
    // The window the dialog is modal to; null for none.
    HWND hwndOwner = nullptr;
    // Where the tree starts; null for the top of the namespace ("/"), the only root offered.
    const ITEMIDLIST *pidlRoot = nullptr;
    // A buffer of MAX_PATH + 1 bytes that receives the chosen item's name; may be null.
    char *pszDisplayName = nullptr;
    // The instruction shown above the tree.
    const char *lpszTitle = nullptr;
    // BIF_ flags.
    std::uint32_t ulFlags = 0;
    // Called with BFFM_INITIALIZED once the dialog exists; null for no call.
    BFFCALLBACK lpfn = nullptr;
    // Handed unchanged to lpfn as its lpData.
    LPARAM lParam = 0;
    // Not written here; kept for the record's shape.
    int iImage = 0;
};

// Shows the modal folder dialog that `bi` describes and returns once it has been closed:
// the chosen folder, owned by the caller, or null when the user cancelled.
ITEMIDLIST *SHBrowseForFolder(BROWSEINFO &bi);

// Writes the item's path and a NUL into `pszPath` (MAX_PATH bytes); non-zero on success,
// 0 (buffer untouched) when there is no item or its path does not fit.
int SHGetPathFromIDList(const ITEMIDLIST *pidl, char *pszPath);

// Releases an item list made by SHBrowseForFolder; nothing for null.
void CoTaskMemFree(ITEMIDLIST *pidl) noexcept;

// Item lists made and not yet released. For checking; nothing depends on it.
long listasElementosVivas() noexcept;

// Releases an item list where the caller holds it.
struct LiberarListaElementos
{
    void operator()(ITEMIDLIST *pidl) const noexcept { CoTaskMemFree(pidl); }
};
using ListaElementos = std::unique_ptr<ITEMIDLIST, LiberarListaElementos>;

// Sends `uMsg` to the window `hwnd`. A folder dialog understands BFFM_SETSELECTIONA; any
// other window or message is ignored. Answers 0.
std::intptr_t SendMessageA(HWND hwnd, std::uint32_t uMsg, WPARAM wParam, LPARAM lParam);

// The attribute bits of the file or folder `lpFileName` (links followed), or
// INVALID_FILE_ATTRIBUTES when it cannot be queried.
std::uint32_t GetFileAttributesA(const char *lpFileName);

// The toolkit's active window, null when none is.
HWND ventanaActiva();

} // namespace plataforma
