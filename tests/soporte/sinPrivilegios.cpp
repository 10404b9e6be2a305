#include "soporte/sinPrivilegios.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace prueba {

namespace {

// Writes all of `datos`, retrying short writes; false when the pipe is gone.
bool escribirTodo(int fd, const void *datos, std::size_t tam)
{
    const char *p = static_cast<const char *>(datos);
    while (tam > 0) {
        const ssize_t n = ::write(fd, p, tam);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        tam -= static_cast<std::size_t>(n);
    }
    return true;
}

// Each text goes as its length (8 bytes, native order) followed by its bytes. A first
// text "ok" or "!" plus a reason says whether the case ran.
bool enviar(int fd, const std::string &texto)
{
    const std::uint64_t tam = texto.size();
    return escribirTodo(fd, &tam, sizeof tam) && escribirTodo(fd, texto.data(), texto.size());
}

[[noreturn]] void ejecutarHijo(
    int fd, const std::function<std::vector<std::string>()> &caso, unsigned segundos)
{
    alarm(segundos);
    if (setgroups(0, nullptr) != 0
        || setresgid(gidSinPrivilegios, gidSinPrivilegios, gidSinPrivilegios) != 0
        || setresuid(uidSinPrivilegios, uidSinPrivilegios, uidSinPrivilegios) != 0) {
        enviar(fd,
            std::string("!no se pudieron soltar los privilegios (la suite corre como root): ")
                + std::strerror(errno));
        _exit(2);
    }
    if (geteuid() != uidSinPrivilegios || getegid() != gidSinPrivilegios) {
        enviar(fd, "!el hijo no quedo como el usuario sin privilegios");
        _exit(2);
    }
    try {
        const auto observaciones = caso();
        bool bien = enviar(fd, "ok");
        for (const auto &o : observaciones)
            bien = bien && enviar(fd, o);
        _exit(bien ? 0 : 3);
    } catch (const std::exception &e) {
        enviar(fd, std::string("!excepcion en el caso: ") + e.what());
    } catch (...) {
        enviar(fd, "!excepcion desconocida en el caso");
    }
    _exit(4);
}

std::string leerTodo(int fd)
{
    std::string datos;
    char bloque[4096];
    for (;;) {
        const ssize_t n = ::read(fd, bloque, sizeof bloque);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        datos.append(bloque, static_cast<std::size_t>(n));
    }
    return datos;
}

std::vector<std::string> decodificar(const std::string &datos, bool &integro)
{
    std::vector<std::string> textos;
    std::size_t pos = 0;
    integro = true;
    while (pos < datos.size()) {
        std::uint64_t tam = 0;
        if (datos.size() - pos < sizeof tam) {
            integro = false;
            break;
        }
        std::memcpy(&tam, datos.data() + pos, sizeof tam);
        pos += sizeof tam;
        if (datos.size() - pos < tam) {
            integro = false;
            break;
        }
        textos.emplace_back(datos.substr(pos, tam));
        pos += tam;
    }
    return textos;
}

} // namespace

ResultadoSinPrivilegios ejecutarSinPrivilegios(
    const std::function<std::vector<std::string>()> &caso, unsigned segundos)
{
    ResultadoSinPrivilegios resultado;
    int tubo[2];
    if (pipe(tubo) != 0) {
        resultado.fallo = std::string("pipe: ") + std::strerror(errno);
        return resultado;
    }
    // Buffered output would otherwise be written twice, once by each process.
    std::fflush(nullptr);
    const pid_t hijo = fork();
    if (hijo < 0) {
        resultado.fallo = std::string("fork: ") + std::strerror(errno);
        close(tubo[0]);
        close(tubo[1]);
        return resultado;
    }
    if (hijo == 0) {
        close(tubo[0]);
        ejecutarHijo(tubo[1], caso, segundos);
    }
    close(tubo[1]);
    const std::string datos = leerTodo(tubo[0]);
    close(tubo[0]);
    int estado = 0;
    while (waitpid(hijo, &estado, 0) < 0 && errno == EINTR) { }

    bool integro = false;
    auto textos = decodificar(datos, integro);
    if (!textos.empty() && !textos.front().empty() && textos.front()[0] == '!') {
        resultado.fallo = textos.front().substr(1);
        return resultado;
    }
    if (WIFSIGNALED(estado)) {
        resultado.fallo
            = std::string("el hijo termino por la senal ") + strsignal(WTERMSIG(estado));
        return resultado;
    }
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0 || !integro || textos.empty()
        || textos.front() != "ok") {
        resultado.fallo = "el hijo no termino bien (estado " + std::to_string(estado) + ")";
        return resultado;
    }
    textos.erase(textos.begin());
    resultado.completo = true;
    resultado.observaciones = std::move(textos);
    return resultado;
}

void abrirParaTodos(const std::string &ruta)
{
    std::error_code ec;
    // The folders above, but only those inside the temporary area: a folder outside it
    // (a home folder named by TMPDIR, say) is never changed; if the user cannot get
    // through it, the test says so rather than failing for a reason it does not name.
    const char *tmp = std::getenv("TMPDIR");
    const fs::path temporal = fs::weakly_canonical(tmp && *tmp ? tmp : "/tmp", ec);
    for (fs::path p = fs::path(ruta).parent_path(); !p.empty() && p != p.root_path();
         p = p.parent_path()) {
        struct stat st
        {
        };
        if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) != 0)
            continue;
        const auto dentro = fs::relative(p, temporal, ec);
        if (!ec && !dentro.empty() && *dentro.begin() != ".." && dentro != ".")
            ::chmod(p.c_str(), (st.st_mode & 07777) | S_IXOTH);
        else
            ADD_FAILURE() << "the unprivileged user cannot enter " << p
                          << "; point TMPDIR to a folder that every user can enter";
    }
    ::chmod(ruta.c_str(), 0755);
    for (auto it = fs::recursive_directory_iterator(ruta, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_symlink())
            continue;
        ::chmod(it->path().c_str(), it->is_directory() ? 0755 : 0644);
    }
}

} // namespace prueba
