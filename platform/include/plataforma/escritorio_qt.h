// SPDX-License-Identifier: MIT
#pragma once

// Handing a folder to the desktop's file manager, and the seam that lets a test see what
// would have been opened. For the window only.

#include <QUrl>

#include <string>

namespace plataforma {

// The file:// URL of the folder that holds the file `rutaArchivo` (its bytes, as it was
// opened; a relative path is taken from the current folder). The URL's path percent-encodes
// exactly the folder's bytes, so a name that is not valid UTF-8 survives. For a file inside
// a pack ("/m/pack.zip//LAN/e1d.inf") it is the folder that holds the outermost pack.
QUrl urlCarpetaDe(const std::string &rutaArchivo);

// The bytes of a local URL's path, percent-encoding undone.
std::string bytesDeUrl(const QUrl &url);

// Opens URLs in place of the desktop.
class AbridorUrls
{
public:
    virtual ~AbridorUrls() = default;
    virtual void abrir(const QUrl &url) = 0;
};

// Hands `url` to the desktop (QDesktopServices::openUrl), or to the opener in place if one
// is. Returns at once; the desktop's failure to open it is the desktop's to report.
void abrirUrl(const QUrl &url);

// Puts `abridor` in the place of the desktop while this object lives, then puts back
// whatever was there before.
class SustitucionAbridor
{
public:
    explicit SustitucionAbridor(AbridorUrls &abridor);
    ~SustitucionAbridor();
    SustitucionAbridor(const SustitucionAbridor &) = delete;
    SustitucionAbridor &operator=(const SustitucionAbridor &) = delete;

private:
    AbridorUrls *anterior_;
};

} // namespace plataforma
