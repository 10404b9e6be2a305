// SPDX-License-Identifier: MIT
#include "programa.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    // `pantalla`: the display variables to give instead of a platform that is not there.
    explicit EntornoSinPantalla(const std::vector<std::string> *pantalla = nullptr)
    {
        for (char **e = environ; *e; ++e) {
            const std::string_view v = *e;
            if (v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY=")
                || v.starts_with("QT_QPA_PLATFORM="))
                continue;
            textos_.emplace_back(v);
        }
        if (pantalla)
            textos_.insert(textos_.end(), pantalla->begin(), pantalla->end());
        else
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

ResultadoPrograma correrQuelvarConPantalla(const std::vector<std::string> &argumentos,
    const std::vector<std::string> &pantalla, unsigned segundos)
{
    QuelvarEnCurso hijo(argumentos, {}, Sigpipe::porDefecto, &pantalla);
    return hijo.terminar(segundos);
}

ResultadoPrograma correrQuelvarEnTerminal(const std::vector<std::string> &argumentos, int columnas,
    SalidaJuntoATerminal salida, unsigned segundos)
{
    using Destino = SalidaJuntoATerminal;
    std::string programa;
    auto v = argv(argumentos, programa);
    EntornoSinPantalla entorno;
    winsize tam {};
    tam.ws_row = 24;
    tam.ws_col = static_cast<unsigned short>(columnas);
    // Standard output's end in the child (-1: the terminal's), and where the parent reads
    // it: a pipe or a second terminal as it comes, a file once the child has ended.
    int extremoHijo = -1;
    int lectura = -1;
    std::string archivo;
    switch (salida) {
    case Destino::mismaTerminal:
        break;
    case Destino::tuberia: {
        int tuberia[2];
        if (pipe2(tuberia, O_CLOEXEC) != 0)
            return {};
        lectura = tuberia[0];
        extremoHijo = tuberia[1];
        break;
    }
    case Destino::archivo: {
        archivo = (std::filesystem::temp_directory_path() / "quelvar-salida-XXXXXX").string();
        extremoHijo = mkostemp(archivo.data(), O_CLOEXEC);
        if (extremoHijo < 0)
            return {};
        break;
    }
    case Destino::nulo:
        extremoHijo = open("/dev/null", O_WRONLY | O_CLOEXEC);
        break;
    case Destino::otraTerminal: {
        int esclavo = -1;
        if (openpty(&lectura, &esclavo, nullptr, nullptr, &tam) != 0)
            return {};
        fcntl(lectura, F_SETFD, FD_CLOEXEC);
        fcntl(esclavo, F_SETFD, FD_CLOEXEC);
        extremoHijo = esclavo;
        break;
    }
    }
    int maestro = -1;
    const pid_t pid = forkpty(&maestro, nullptr, nullptr, &tam);
    if (pid < 0)
        return {};
    if (pid == 0) {
        if (extremoHijo >= 0)
            dup2(extremoHijo, STDOUT_FILENO);
        ejecutar(v, entorno);
    }
    if (extremoHijo >= 0)
        close(extremoHijo);
    ResultadoPrograma r;
    std::vector<std::pair<int, std::string *>> fuentes {{maestro, &r.salida}};
    if (lectura >= 0)
        fuentes.push_back({lectura, &r.error});
    r.estado = recoger(pid, fuentes, segundos);
    if (!archivo.empty()) {
        std::ifstream escrito(archivo, std::ios::binary);
        r.error.assign(std::istreambuf_iterator<char>(escrito), {});
        std::filesystem::remove(archivo);
    }
    return r;
}

QuelvarEnCurso::QuelvarEnCurso(const std::vector<std::string> &argumentos,
    const std::string &salidaA, Sigpipe sigpipe, const std::vector<std::string> *pantalla)
{
    std::string programa;
    auto v = argv(argumentos, programa);
    EntornoSinPantalla entorno(pantalla);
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
        // Kept across the exec; set either way, whatever this process has.
        signal(SIGPIPE, sigpipe == Sigpipe::ignorado ? SIG_IGN : SIG_DFL);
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

bool QuelvarEnCurso::leerLineasYCerrar(std::size_t lineas, std::string &leido, unsigned segundos)
{
    const auto limite = Reloj::now() + std::chrono::seconds(segundos);
    bool bien = false;
    while (salida_ >= 0) {
        std::size_t vistas = 0;
        for (const char c : leido)
            vistas += c == '\n';
        if (vistas >= lineas) {
            bien = true;
            break;
        }
        const auto quedan
            = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Reloj::now()).count();
        pollfd p {salida_, POLLIN, 0};
        if (quedan <= 0 || poll(&p, 1, static_cast<int>(quedan)) <= 0)
            break;
        // One byte at a time: nothing past the lines asked for is taken from the pipe.
        char c;
        if (read(salida_, &c, 1) != 1)
            break;
        leido += c;
    }
    if (salida_ >= 0)
        close(salida_);
    salida_ = -1;
    return bien;
}

ResultadoPrograma QuelvarEnCurso::terminar(unsigned segundos)
{
    ResultadoPrograma r;
    if (pid_ <= 0)
        return r;
    std::vector<std::pair<int, std::string *>> fuentes {{error_, &r.error}};
    if (salida_ >= 0)
        fuentes.push_back({salida_, &r.salida});
    r.estado = recoger(pid_, fuentes, segundos);
    pid_ = -1;
    salida_ = -1;
    return r;
}

} // namespace prueba
