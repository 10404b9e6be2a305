// SPDX-License-Identifier: MIT
#include "programa.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace prueba {

namespace {

using Reloj = std::chrono::steady_clock;

std::vector<char *> argv(const std::vector<std::string> &argumentos, std::string &programa)
{
    programa = QUELVAR_PROGRAMA;
    std::vector<char *> v {programa.data()};
    for (const std::string &a : argumentos)
        v.push_back(const_cast<char *>(a.c_str()));
    v.push_back(nullptr);
    return v;
}

// The environment without a display, made before fork: the child may only make
// async-signal-safe calls until exec.
class EntornoSinPantalla
{
public:
    EntornoSinPantalla()
    {
        for (char **e = environ; *e; ++e) {
            const std::string_view v = *e;
            if (v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY=")
                || v.starts_with("QT_QPA_PLATFORM="))
                continue;
            textos_.emplace_back(v);
        }
        textos_.emplace_back("QT_QPA_PLATFORM=ninguna");
        for (std::string &t : textos_)
            punteros_.push_back(t.data());
        punteros_.push_back(nullptr);
    }
    char **envp() { return punteros_.data(); }

private:
    std::vector<std::string> textos_;
    std::vector<char *> punteros_;
};

[[noreturn]] void ejecutar(std::vector<char *> &v, EntornoSinPantalla &entorno)
{
    execve(v[0], v.data(), entorno.envp());
    _exit(127);
}

int estadoDe(int crudo)
{
    if (WIFEXITED(crudo))
        return WEXITSTATUS(crudo);
    if (WIFSIGNALED(crudo))
        return 128 + WTERMSIG(crudo);
    return -1;
}

// Reads the descriptors to their end (a terminal's end is EIO once the child is gone) and
// reaps the child; kills it when time runs out.
int recoger(int pid, std::vector<std::pair<int, std::string *>> fuentes, unsigned segundos)
{
    const auto limite = Reloj::now() + std::chrono::seconds(segundos);
    bool matado = false;
    while (!fuentes.empty()) {
        std::vector<pollfd> p;
        for (auto &[fd, destino] : fuentes)
            p.push_back({fd, POLLIN, 0});
        const auto quedan
            = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Reloj::now()).count();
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
    return matado ? -1 : estadoDe(crudo);
}

} // namespace

ResultadoPrograma correrQuelvar(const std::vector<std::string> &argumentos, unsigned segundos)
{
    QuelvarEnCurso hijo(argumentos);
    return hijo.terminar(segundos);
}

ResultadoPrograma correrQuelvarEnTerminal(const std::vector<std::string> &argumentos, int columnas,
    bool salidaEnTerminal, unsigned segundos)
{
    std::string programa;
    auto v = argv(argumentos, programa);
    EntornoSinPantalla entorno;
    int tuberia[2] = {-1, -1};
    if (!salidaEnTerminal && pipe2(tuberia, O_CLOEXEC) != 0)
        return {};
    winsize tam {};
    tam.ws_row = 24;
    tam.ws_col = static_cast<unsigned short>(columnas);
    int maestro = -1;
    const pid_t pid = forkpty(&maestro, nullptr, nullptr, &tam);
    if (pid < 0)
        return {};
    if (pid == 0) {
        if (!salidaEnTerminal)
            dup2(tuberia[1], STDOUT_FILENO);
        ejecutar(v, entorno);
    }
    ResultadoPrograma r;
    std::vector<std::pair<int, std::string *>> fuentes {{maestro, &r.salida}};
    std::string salidaTuberia;
    if (!salidaEnTerminal) {
        close(tuberia[1]);
        fuentes.push_back({tuberia[0], &salidaTuberia});
    }
    r.estado = recoger(pid, fuentes, segundos);
    // The terminal's transcript and, apart, what went down the pipe.
    r.error = salidaTuberia;
    return r;
}

QuelvarEnCurso::QuelvarEnCurso(
    const std::vector<std::string> &argumentos, const std::string &salidaA)
{
    std::string programa;
    auto v = argv(argumentos, programa);
    EntornoSinPantalla entorno;
    int salida[2], error[2];
    if (pipe2(salida, O_CLOEXEC) != 0)
        return;
    if (pipe2(error, O_CLOEXEC) != 0) {
        close(salida[0]);
        close(salida[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        const int nulo = open("/dev/null", O_RDONLY);
        dup2(nulo, STDIN_FILENO);
        dup2(salidaA.empty() ? salida[1] : open(salidaA.c_str(), O_WRONLY), STDOUT_FILENO);
        dup2(error[1], STDERR_FILENO);
        ejecutar(v, entorno);
    }
    close(salida[1]);
    close(error[1]);
    salida_ = salida[0];
    error_ = error[0];
}

QuelvarEnCurso::~QuelvarEnCurso()
{
    if (pid_ > 0)
        terminar(0);
}

bool QuelvarEnCurso::esperarSalidaPendiente(int bytes, unsigned segundos)
{
    const auto limite = Reloj::now() + std::chrono::seconds(segundos);
    while (Reloj::now() < limite) {
        int pendientes = 0;
        if (ioctl(salida_, FIONREAD, &pendientes) == 0 && pendientes >= bytes)
            return true;
        siginfo_t estado {};
        if (waitid(P_PID, static_cast<id_t>(pid_), &estado, WEXITED | WNOHANG | WNOWAIT) != 0
            || estado.si_pid != 0)
            return false;
        usleep(2000);
    }
    return false;
}

void QuelvarEnCurso::senal(int numero)
{
    if (pid_ > 0)
        kill(pid_, numero);
}

ResultadoPrograma QuelvarEnCurso::terminar(unsigned segundos)
{
    ResultadoPrograma r;
    if (pid_ <= 0)
        return r;
    r.estado = recoger(pid_, {{salida_, &r.salida}, {error_, &r.error}}, segundos);
    pid_ = -1;
    return r;
}

} // namespace prueba
