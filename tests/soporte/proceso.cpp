// SPDX-License-Identifier: MIT
#include "soporte/proceso.h"

#include "soporte/sinPrivilegios.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace prueba {

void escribirCampo(std::ostream &salida, std::string_view texto)
{
    salida << texto.size() << '\n' << texto;
}

std::vector<std::string> leerCampos(std::string_view datos, bool &bien)
{
    std::vector<std::string> campos;
    std::size_t i = 0;
    bien = true;
    while (i < datos.size()) {
        const auto salto = datos.find('\n', i);
        if (salto == std::string_view::npos) {
            bien = false;
            break;
        }
        char *fin = nullptr;
        const std::string cifras(datos.substr(i, salto - i));
        const auto largo = std::strtoul(cifras.c_str(), &fin, 10);
        if (cifras.empty() || *fin != '\0' || salto + 1 + largo > datos.size()) {
            bien = false;
            break;
        }
        campos.emplace_back(datos.substr(salto + 1, largo));
        i = salto + 1 + largo;
    }
    return campos;
}

Hijo ejecutarHijo(const std::string &programa, const std::vector<std::string> &argumentos,
    bool sinPrivilegios, unsigned segundos)
{
    Hijo hijo;
    const int ejecutable = open(programa.c_str(), O_RDONLY | O_CLOEXEC);
    if (ejecutable < 0) {
        hijo.fallo = "no se puede abrir " + programa + ": " + std::strerror(errno);
        return hijo;
    }
    int tubo[2];
    if (pipe2(tubo, O_CLOEXEC) != 0) {
        close(ejecutable);
        hijo.fallo = "pipe2";
        return hijo;
    }
    // Everything the child needs is made before the fork: after it, only system calls.
    std::vector<std::string> textos {programa};
    textos.insert(textos.end(), argumentos.begin(), argumentos.end());
    std::vector<char *> argv;
    for (auto &texto : textos)
        argv.push_back(texto.data());
    argv.push_back(nullptr);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(tubo[1], STDOUT_FILENO);
        if (sinPrivilegios
            && (chdir("/") != 0 || setgroups(0, nullptr) != 0
                || setresgid(gidSinPrivilegios, gidSinPrivilegios, gidSinPrivilegios) != 0
                || setresuid(uidSinPrivilegios, uidSinPrivilegios, uidSinPrivilegios) != 0))
            _exit(120);
        fexecve(ejecutable, argv.data(), environ);
        _exit(121);
    }
    close(ejecutable);
    close(tubo[1]);
    if (pid < 0) {
        close(tubo[0]);
        hijo.fallo = "fork";
        return hijo;
    }
    std::string datos;
    hijo.termino = true;
    char bloque[65536];
    for (;;) {
        pollfd p {tubo[0], POLLIN, 0};
        const int listo = poll(&p, 1, static_cast<int>(segundos * 1000));
        if (listo == 0) {
            hijo.termino = false;
            kill(pid, SIGKILL);
            break;
        }
        if (listo < 0 && errno == EINTR)
            continue;
        const ssize_t n = read(tubo[0], bloque, sizeof bloque);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        datos.append(bloque, static_cast<std::size_t>(n));
    }
    close(tubo[0]);
    int estado = 0;
    while (waitpid(pid, &estado, 0) < 0 && errno == EINTR) { }
    if (hijo.termino && WIFEXITED(estado))
        hijo.codigo = WEXITSTATUS(estado);
    hijo.campos = leerCampos(datos, hijo.bienFormado);
    if (!hijo.termino)
        hijo.fallo = "el hijo no termino a tiempo";
    else if (hijo.codigo != 0)
        hijo.fallo = "el hijo salio con " + std::to_string(estado);
    else if (!hijo.bienFormado)
        hijo.fallo = "salida mal formada";
    return hijo;
}

} // namespace prueba
