// SPDX-License-Identifier: MIT
#include "soporte/conEntrada.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace prueba {

ResultadoPrograma correrQuelvarConEntrada(
    const std::vector<std::string> &argumentos, const std::string &entradaDe, unsigned segundos)
{
    ResultadoPrograma r;
    // Everything the child needs is made before fork: it may only make async-signal-safe
    // calls until exec.
    std::string programa = QUELVAR_PROGRAMA;
    std::vector<char *> argv {programa.data()};
    for (const std::string &a : argumentos)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> entorno;
    for (char **e = environ; *e; ++e) {
        const std::string_view v = *e;
        if (!v.starts_with("DISPLAY=") && !v.starts_with("WAYLAND_DISPLAY=")
            && !v.starts_with("QT_QPA_PLATFORM="))
            entorno.emplace_back(v);
    }
    entorno.emplace_back("QT_QPA_PLATFORM=ninguna");
    std::vector<char *> envp;
    for (std::string &v : entorno)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    int salida[2], error[2];
    if (pipe2(salida, O_CLOEXEC) != 0)
        return r;
    if (pipe2(error, O_CLOEXEC) != 0) {
        close(salida[0]);
        close(salida[1]);
        return r;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int entrada = open(entradaDe.c_str(), O_RDONLY);
        dup2(entrada, STDIN_FILENO);
        dup2(salida[1], STDOUT_FILENO);
        dup2(error[1], STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(salida[1]);
    close(error[1]);
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
    std::vector<std::pair<int, std::string *>> fuentes {
        {salida[0], &r.salida}, {error[0], &r.error}};
    bool matado = false;
    while (!fuentes.empty()) {
        std::vector<pollfd> p;
        for (auto &[fd, destino] : fuentes)
            p.push_back({fd, POLLIN, 0});
        const auto quedan = std::chrono::duration_cast<std::chrono::milliseconds>(
            limite - std::chrono::steady_clock::now())
                                .count();
        if (quedan <= 0) {
            kill(pid, SIGKILL);
            matado = true;
            break;
        }
        if (poll(p.data(), p.size(), static_cast<int>(quedan)) < 0 && errno != EINTR)
            break;
        for (std::size_t i = p.size(); i-- > 0;) {
            if (p[i].revents == 0)
                continue;
            char buf[65536];
            const ssize_t n = read(p[i].fd, buf, sizeof buf);
            if (n > 0) {
                fuentes[i].second->append(buf, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            close(p[i].fd);
            fuentes.erase(fuentes.begin() + static_cast<long>(i));
        }
    }
    for (auto &[fd, destino] : fuentes)
        close(fd);
    int crudo = 0;
    waitpid(pid, &crudo, 0);
    if (!matado)
        r.estado = WIFEXITED(crudo) ? WEXITSTATUS(crudo)
            : WIFSIGNALED(crudo)    ? 128 + WTERMSIG(crudo)
                                    : -1;
    return r;
}

} // namespace prueba
