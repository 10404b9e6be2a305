// SPDX-License-Identifier: MIT
#include "proceso.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a child program to its end and measures it, with a median to sum up several runs. The
// child's environment and arguments are prepared before the clock starts, so the time covers the
// spawn, the run and the wait.
extern char **environ;

namespace bench {

namespace {

std::string_view nombreDe(std::string_view variable)
{
    return variable.substr(0, variable.find('='));
}

} // namespace

Proceso correrProceso(const std::vector<std::string> &argumentos, const std::string &salida,
    const std::vector<std::string> &cambios)
{
    std::vector<std::string> entorno;
    for (char **v = environ; *v != nullptr; ++v) {
        const std::string_view variable(*v);
        // Only the part before '=' is compared: "LANG=C" drops an inherited "LANG=es", so the name
        // doesn't appear twice.
        const bool cambiada = std::any_of(cambios.begin(), cambios.end(),
            [&](const std::string &c) { return nombreDe(c) == nombreDe(variable); });
        if (!cambiada)
            entorno.emplace_back(variable);
    }
    entorno.insert(entorno.end(), cambios.begin(), cambios.end());
    // Pointers into `argumentos` and `entorno`, whose strings must stay unchanged until the spawn;
    // each array ends in a null pointer.
    std::vector<char *> argv, envp;
    for (const auto &a : argumentos)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (auto &v : entorno)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(
        &acciones, STDOUT_FILENO, salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&acciones, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    Proceso p;
    pid_t pid = 0;
    const auto inicio = std::chrono::steady_clock::now();
    const int error = posix_spawnp(&pid, argv[0], &acciones, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acciones);
    if (error != 0)
        return p;
    int estado = 0;
    rusage uso {};
    // wait4 gives the usage of this child, not of all children together; a signal that interrupts
    // the wait just restarts it.
    while (wait4(pid, &estado, 0, &uso) < 0 && errno == EINTR) { }
    p.segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    p.estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    p.picoKiB = uso.ru_maxrss;
    return p;
}

// Sorts its own copy, leaving the caller's order alone. An even count averages the middle two: {4,
// 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double mediana(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace bench
