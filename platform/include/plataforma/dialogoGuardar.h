// SPDX-License-Identifier: MIT
#pragma once

// The save dialog, and writing the one file the program ever writes. No Qt header here.

#include <functional>
#include <optional>
#include <string>

namespace plataforma {

// What the save dialog is asked for.
struct SolicitudGuardar
{
    // The window it is modal to (the toolkit's widget); null for none.
    void *propietario = nullptr;
    std::string titulo;
    // The file name offered.
    std::string nombre;
    // The kinds of file offered, as "Texto CSV (*.csv)".
    std::string filtro;
};

// Shows the modal save dialog (it asks before replacing a file) and returns the chosen
// path (bytes), or none when the user cancelled.
std::optional<std::string> elegirArchivoGuardar(const SolicitudGuardar &solicitud);

// Writes `contenido` to `ruta`, replacing what was there. Empty, or the reason it failed
// (in Spanish, with the OS's error).
std::string escribirArchivo(const std::string &ruta, const std::string &contenido);

// While it lives, every save dialog is answered by `responder` instead of the user. Puts
// back whatever was in place before when it goes.
class GanchoDialogoGuardar
{
public:
    explicit GanchoDialogoGuardar(
        std::function<std::optional<std::string>(const SolicitudGuardar &)> responder);
    ~GanchoDialogoGuardar();
    GanchoDialogoGuardar(const GanchoDialogoGuardar &) = delete;
    GanchoDialogoGuardar &operator=(const GanchoDialogoGuardar &) = delete;

    int veces() const noexcept { return veces_; }

private:
    friend std::optional<std::string> elegirArchivoGuardar(const SolicitudGuardar &solicitud);
    std::function<std::optional<std::string>(const SolicitudGuardar &)> responder_;
    GanchoDialogoGuardar *anterior_;
    int veces_ = 0;
};

} // namespace plataforma
