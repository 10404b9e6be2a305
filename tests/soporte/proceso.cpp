// SPDX-License-Identifier: MIT
#include "soporte/proceso.h"

#include "soporte/sinPrivilegios.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts child processes, collects what they write and reaps them. lanzar prepares the program,
// arguments and environment before forking; the child then places its descriptors, sets SIGPIPE
// and may drop its privileges before the exec. recoger drains the pipes or terminal until they end
// or time runs out, then waits for the child. ejecutarHijo joins the two over one pipe and parses
// the output with leerCampos, the counterpart of escribirCampo. A caller must close its own copy
// of a pipe's write end before recoger, or the end of the data never comes.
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
    // Lengths bound the fields, so a text may itself hold line feeds: "4", a line feed, "hola0"
    // and a line feed give "hola" and an empty field. Empty input is well formed and has no
    // fields.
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

std::vector<std::string> entornoCon(
    std::initializer_list<std::string_view> quitar, const std::vector<std::string> &agregar)
{
    std::vector<std::string> entorno;
    for (char **e = environ; *e; ++e) {
        const std::string_view v(*e);
        bool fuera = false;
        // The name must be followed by '=', so removing DISPLAY leaves a variable like DISPLAY_X
        // in place.
        for (const std::string_view nombre : quitar)
            fuera = fuera || (v.starts_with(nombre) && v.substr(nombre.size()).starts_with('='));
        if (!fuera)
            entorno.emplace_back(v);
    }
    entorno.insert(entorno.end(), agregar.begin(), agregar.end());
    return entorno;
}

Lanzado lanzar(const Lanzamiento &lanzamiento)
{
    Lanzado lanzado;
    const int ejecutable = open(lanzamiento.programa.c_str(), O_RDONLY | O_CLOEXEC);
    if (ejecutable < 0) {
        lanzado.fallo = "no se puede abrir " + lanzamiento.programa + ": " + std::strerror(errno);
        return lanzado;
    }
    // Every string is in place before its data() is taken; adding one later could move them and
    // leave argv dangling.
    std::vector<std::string> textos {lanzamiento.programa};
    textos.insert(textos.end(), lanzamiento.argumentos.begin(), lanzamiento.argumentos.end());
    std::vector<char *> argv;
    for (auto &texto : textos)
        argv.push_back(texto.data());
    argv.push_back(nullptr);
    std::vector<std::string> entorno = lanzamiento.entorno;
    std::vector<char *> envp;
    for (auto &texto : entorno)
        envp.push_back(texto.data());
    envp.push_back(nullptr);
    // Where each descriptor waits on its way to its place, clear of every place.
    constexpr int apartados = 100;
    std::vector<int> intermedios(lanzamiento.descriptores.size(), -1);
    winsize tam {};
    tam.ws_row = 24;
    tam.ws_col = static_cast<unsigned short>(lanzamiento.columnasTerminal);

    // What this process has buffered is its own, written once.
    std::fflush(nullptr);
    const pid_t pid = lanzamiento.columnasTerminal > 0
        ? forkpty(&lanzado.terminal, nullptr, nullptr, &tam)
        : fork();
    if (pid == 0) {
        // In two steps, so that no descriptor is put where another still waits to be read.
        for (std::size_t i = 0; i < intermedios.size(); ++i) {
            // To swap 5 and 6, a direct dup2 of 5 onto 6 would overwrite the 6 still to be copied.
            // An invalid descriptor, such as -1 from a failed open, ends the child here with 126.
            intermedios[i] = fcntl(lanzamiento.descriptores[i].first, F_DUPFD_CLOEXEC, apartados);
            if (intermedios[i] < 0)
                _exit(126);
        }
        for (std::size_t i = 0; i < intermedios.size(); ++i) {
            // dup2 clears close-on-exec on the copy, so it survives the exec while the
            // intermediate is closed. Target numbers must stay below `apartados`.
            if (dup2(intermedios[i], lanzamiento.descriptores[i].second) < 0)
                _exit(126);
        }
        // Kept across the exec.
        signal(SIGPIPE, lanzamiento.ignorarSigpipe ? SIG_IGN : SIG_DFL);
        // The uid goes last: once root is given up, the groups and gid can no longer be changed.
        if (lanzamiento.sinPrivilegios
            && (chdir("/") != 0 || setgroups(0, nullptr) != 0
                || setresgid(gidSinPrivilegios, gidSinPrivilegios, gidSinPrivilegios) != 0
                || setresuid(uidSinPrivilegios, uidSinPrivilegios, uidSinPrivilegios) != 0))
            _exit(120);
        fexecve(ejecutable, argv.data(), envp.data());
        // _exit skips the exit handlers and buffers inherited from the parent. A failed exec does
        // not set `fallo`; it shows as exit status 127.
        _exit(127);
    }
    close(ejecutable);
    if (pid < 0) {
        lanzado.fallo = std::string("fork: ") + std::strerror(errno);
        return lanzado;
    }
    lanzado.pid = pid;
    return lanzado;
}

int Fin::estado() const noexcept
{
    // Checked first, since a child killed by SIGKILL would otherwise give 128 + 9 = 137. One that
    // dies of SIGPIPE by itself gives 141.
    if (!aTiempo)
        return -1;
    if (WIFEXITED(crudo))
        return WEXITSTATUS(crudo);
    if (WIFSIGNALED(crudo))
        return 128 + WTERMSIG(crudo);
    return -1;
}

Fin recoger(pid_t pid, std::vector<std::pair<int, std::string *>> fuentes, unsigned segundos)
{
    using Reloj = std::chrono::steady_clock;
    const auto limite = Reloj::now() + std::chrono::seconds(segundos);
    Fin fin;
    while (!fuentes.empty()) {
        std::vector<pollfd> p;
        for (auto &[fd, destino] : fuentes)
            p.push_back({fd, POLLIN, 0});
        // Computed anew each round, so the limit covers the whole reading and not each poll. Less
        // than a millisecond left truncates to 0 and counts as expired.
        const auto quedan
            = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Reloj::now()).count();
        if (quedan <= 0) {
            kill(pid, SIGKILL);
            fin.aTiempo = false;
            break;
        }
        // An interrupted poll is no failure: revents is still 0 everywhere, nothing is read, and
        // the next round recomputes the time left.
        if (poll(p.data(), p.size(), static_cast<int>(quedan)) < 0 && errno != EINTR)
            break;
        // Backwards, so that erasing entry i leaves the lower ones still aligned with `p`.
        for (std::size_t i = p.size(); i-- > 0;) {
            if (p[i].revents == 0)
                continue;
            char bloque[65536];
            const ssize_t n = read(p[i].fd, bloque, sizeof bloque);
            if (n > 0) {
                fuentes[i].second->append(bloque, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            close(p[i].fd);
            fuentes.erase(fuentes.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (auto &[fd, destino] : fuentes)
        close(fd);
    rusage uso {};
    while (wait4(pid, &fin.crudo, 0, &uso) < 0 && errno == EINTR) { }
    fin.cambiosDeContexto = uso.ru_nvcsw + uso.ru_nivcsw;
    return fin;
}

Hijo ejecutarHijo(const std::string &programa, const std::vector<std::string> &argumentos,
    bool sinPrivilegios, unsigned segundos)
{
    Hijo hijo;
    int tubo[2];
    if (pipe2(tubo, O_CLOEXEC) != 0) {
        hijo.fallo = "pipe2";
        return hijo;
    }
    Lanzamiento lanzamiento;
    lanzamiento.programa = programa;
    lanzamiento.argumentos = argumentos;
    // A platform already set in the environment wins over the offscreen one.
    lanzamiento.entorno = std::getenv("QT_QPA_PLATFORM")
        ? entornoCon({}, {})
        : entornoCon({}, {"QT_QPA_PLATFORM=offscreen"});
    lanzamiento.descriptores = {{tubo[1], STDOUT_FILENO}};
    lanzamiento.sinPrivilegios = sinPrivilegios;
    const Lanzado lanzado = lanzar(lanzamiento);
    // While this copy of the write end stayed open, recoger would never see the end of the pipe.
    close(tubo[1]);
    if (lanzado.pid < 0) {
        close(tubo[0]);
        hijo.fallo = lanzado.fallo;
        return hijo;
    }
    std::string datos;
    const Fin fin = recoger(lanzado.pid, {{tubo[0], &datos}}, segundos);
    hijo.termino = fin.aTiempo;
    if (hijo.termino && WIFEXITED(fin.crudo))
        hijo.codigo = WEXITSTATUS(fin.crudo);
    // Parsed even after a kill or a bad exit, so `campos` keeps the complete fields that arrived.
    // The checks below then report one cause, the earliest that applies.
    hijo.campos = leerCampos(datos, hijo.bienFormado);
    if (!hijo.termino)
        hijo.fallo = "el hijo no termino a tiempo";
    else if (hijo.codigo != 0)
        hijo.fallo = "el hijo salio con " + std::to_string(fin.crudo);
    else if (!hijo.bienFormado)
        hijo.fallo = "salida mal formada";
    return hijo;
}

} // namespace prueba
