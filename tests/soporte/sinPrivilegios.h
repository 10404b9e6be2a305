#pragma once

#include <functional>
#include <string>
#include <vector>

namespace prueba {

// The user that refused-access cases run as: "nobody" on Debian.
constexpr unsigned uidSinPrivilegios = 65534;
constexpr unsigned gidSinPrivilegios = 65534;

// What a case run as the unprivileged user handed back.
struct ResultadoSinPrivilegios
{
    // True when the child dropped its privileges, ran the case to its end and exited 0.
    bool completo = false;
    // Why it did not, in words, when `completo` is false.
    std::string fallo;
    // The texts the case returned, in order.
    std::vector<std::string> observaciones;
};

// Runs `caso` in a forked child that has dropped every group and taken the unprivileged
// user's gid and uid (as root it really loses its rights). The child must not touch Qt nor
// GoogleTest's assertions: it returns what it saw, and the caller asserts on that. A child
// that does not end within `segundos` is killed and reported as a failure.
ResultadoSinPrivilegios ejecutarSinPrivilegios(
    const std::function<std::vector<std::string>()> &caso, unsigned segundos = 30);

// Lets the unprivileged user reach `ruta` and everything below it: folders 0755, files
// 0644 (links are left as they are). Folders above `ruta` that the user cannot enter are
// opened to it when they lie inside the temporary area (TMPDIR, else /tmp); any other such
// folder is left alone and reported as a test failure.
void abrirParaTodos(const std::string &ruta);

} // namespace prueba
