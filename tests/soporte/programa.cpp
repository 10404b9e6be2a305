// SPDX-License-Identifier: MIT
#include "programa.h"

#include "soporte/proceso.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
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

// The real quelvar with `argumentos`, in an environment without a display; or with the
// display variables `pantalla` gives instead of a platform that is not there.
Lanzamiento quelvar(
    const std::vector<std::string> &argumentos, const std::vector<std::string> *pantalla = nullptr)
{
    Lanzamiento l;
    l.programa = programaEnPrueba();
    l.argumentos = argumentos;
    // All three variables are removed even when `pantalla` supplies them, so no inherited value
    // stays beside the new one.
    l.entorno = entornoCon({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
        pantalla ? *pantalla : std::vector<std::string> {"QT_QPA_PLATFORM=ninguna"});
    return l;
}

} // namespace

bool pruebaCli()
{
    const char *valor = std::getenv("QUELVAR_PRUEBA_CLI");
    // Only exactly "1" counts; unset, empty or "true" selects quelvar. The null test must come
    // first, as a string_view cannot be built from null.
    return valor && std::string_view(valor) == "1";
}

const char *programaEnPrueba()
{
    return pruebaCli() ? QUELVAR_PROGRAMA_CLI : QUELVAR_PROGRAMA;
}

ResultadoPrograma correrQuelvar(const std::vector<std::string> &argumentos, unsigned segundos)
{
    QuelvarEnCurso hijo(argumentos);
    // If the child could not be started, terminar returns the default result, with `estado` -1 and
    // both texts empty.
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
    Lanzamiento l = quelvar(argumentos);
    l.columnasTerminal = columnas;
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
        // mkostemp writes the chosen name over the X's in `archivo`. From here on, a non-empty
        // `archivo` means there is a file to read back and remove.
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
        // openpty takes no close-on-exec flag, so both ends are marked afterwards; otherwise the
        // child would keep extra copies of them across the exec.
        fcntl(lectura, F_SETFD, FD_CLOEXEC);
        fcntl(esclavo, F_SETFD, FD_CLOEXEC);
        extremoHijo = esclavo;
        break;
    }
    }
    // With no descriptor of its own, standard output stays on the terminal that lanzar sets up.
    if (extremoHijo >= 0)
        l.descriptores = {{extremoHijo, STDOUT_FILENO}};
    const Lanzado lanzado = lanzar(l);
    // The child has its copy; keeping this one would stop a pipe or second terminal from ever
    // reaching its end.
    if (extremoHijo >= 0)
        close(extremoHijo);
    if (lanzado.pid < 0) {
        if (lectura >= 0)
            close(lectura);
        if (!archivo.empty())
            std::filesystem::remove(archivo);
        return {};
    }
    ResultadoPrograma r;
    std::vector<std::pair<int, std::string *>> fuentes {{lanzado.terminal, &r.salida}};
    if (lectura >= 0)
        fuentes.push_back({lectura, &r.error});
    r.estado = recoger(lanzado.pid, fuentes, segundos).estado();
    // Read only after recoger has reaped the child, when its output is complete.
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
    int salida[2], error[2];
    // An early return leaves pid_ at -1, which makes terminar, senal and the destructor do
    // nothing.
    if (pipe2(salida, O_CLOEXEC) != 0)
        return;
    if (pipe2(error, O_CLOEXEC) != 0) {
        close(salida[0]);
        close(salida[1]);
        return;
    }
    const int nulo = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // The file must already exist: it is neither created nor truncated. If the open fails, the
    // child gets -1 as a source and exits with 126 before running the program.
    const int archivo = salidaA.empty() ? -1 : open(salidaA.c_str(), O_WRONLY | O_CLOEXEC);
    Lanzamiento l = quelvar(argumentos, pantalla);
    l.descriptores = {{nulo, STDIN_FILENO}, {salidaA.empty() ? salida[1] : archivo, STDOUT_FILENO},
        {error[1], STDERR_FILENO}};
    l.ignorarSigpipe = sigpipe == Sigpipe::ignorado;
    pid_ = lanzar(l).pid;
    // The parent keeps only the read ends. When `salidaA` is named the child never receives
    // salida[1], so closing it here makes that pipe end at once and `salida` comes out empty.
    for (const int fd : {nulo, archivo, salida[1], error[1]}) {
        if (fd >= 0)
            close(fd);
    }
    salida_ = salida[0];
    error_ = error[0];
    if (pid_ < 0) {
        close(salida_);
        close(error_);
        salida_ = error_ = -1;
    }
}

QuelvarEnCurso::~QuelvarEnCurso()
{
    // A limit of 0 seconds has already passed when recoger checks it, so the child is killed and
    // reaped. After an explicit terminar, pid_ is -1 and nothing happens.
    if (pid_ > 0)
        terminar(0);
}

bool QuelvarEnCurso::esperarSalidaPendiente(int bytes, unsigned segundos)
{
    const auto limite = Reloj::now() + std::chrono::seconds(segundos);
    while (Reloj::now() < limite) {
        int pendientes = 0;
        // FIONREAD counts the waiting bytes without taking them. `bytes` must not exceed what the
        // pipe can hold, since the child blocks once it is full.
        if (ioctl(salida_, FIONREAD, &pendientes) == 0 && pendientes >= bytes)
            return true;
        siginfo_t estado {};
        // WNOWAIT leaves an ended child to be reaped, so terminar can still collect its status.
        // With WNOHANG, si_pid stays 0 while the child runs.
        if (waitid(P_PID, static_cast<id_t>(pid_), &estado, WEXITED | WNOHANG | WNOWAIT) != 0
            || estado.si_pid != 0)
            return false;
        usleep(2000);
    }
    return false;
}

void QuelvarEnCurso::senal(int numero)
{
    // The guard matters: kill with -1 would signal every process this user may signal.
    if (pid_ > 0)
        kill(pid_, numero);
}

bool QuelvarEnCurso::leerLineasYCerrar(std::size_t lineas, std::string &leido, unsigned segundos)
{
    const auto limite = Reloj::now() + std::chrono::seconds(segundos);
    bool bien = false;
    while (salida_ >= 0) {
        // Counted over all of `leido`, including what the caller passed in. Asking for 2 lines of
        // "a\nb\nc" takes 4 bytes and leaves the c in the pipe; asking for 0 succeeds without
        // reading.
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
    // Marks the pipe as closed, so terminar neither reads it nor closes it again.
    salida_ = -1;
    return bien;
}

ResultadoPrograma QuelvarEnCurso::terminar(unsigned segundos)
{
    ResultadoPrograma r;
    if (pid_ <= 0)
        return r;
    // Both pipes are drained together; reading one to its end first could leave the child blocked
    // on the other once that filled up.
    std::vector<std::pair<int, std::string *>> fuentes {{error_, &r.error}};
    if (salida_ >= 0)
        fuentes.push_back({salida_, &r.salida});
    const Fin fin = recoger(pid_, fuentes, segundos);
    r.estado = fin.estado();
    r.cambiosDeContexto = fin.cambiosDeContexto;
    // recoger has closed the descriptors and reaped the child, so a second call, or the
    // destructor, must find no process here.
    pid_ = -1;
    salida_ = -1;
    return r;
}

} // namespace prueba
