// SPDX-License-Identifier: MIT
#include "soporte/sinPrivilegios.h"

#include "soporte/proceso.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <sstream>
#include <string_view>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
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

// Each text goes as one field (see escribirCampo). A first text "ok" or "!" plus a
// reason says whether the case ran.
bool enviar(int fd, const std::string &texto)
{
    std::ostringstream campo;
    escribirCampo(campo, texto);
    const std::string datos = campo.str();
    return escribirTodo(fd, datos.data(), datos.size());
}

// The descriptors a child repeating its test is started with: where it writes what its
// case returned, and what the parent hands it (see datosParaElHijo).
constexpr int fdResultados = 3;
constexpr int fdDatos = 4;
constexpr const char *variableHijo = "QUELVAR_PRUEBA_HIJO";

std::string nombrePruebaActual()
{
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A parameterized test's suite and name already carry their prefix and suffix.
    return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

// What the parent has seen of the current test: the trees it made and what each call
// handed back, in order.
struct Padre
{
    std::string prueba;
    std::vector<std::string> arboles;
    std::vector<ResultadoSinPrivilegios> resultados;
};

Padre &padre()
{
    static Padre estado;
    const std::string actual = nombrePruebaActual();
    if (actual != estado.prueba)
        estado = Padre {actual, {}, {}};
    return estado;
}

// What a child repeating its test was handed, and how far it has got.
struct Repeticion
{
    bool activa = false;
    bool enCaso = false;
    std::size_t llamada = 0;
    std::vector<std::string> arboles;
    std::vector<ResultadoSinPrivilegios> previos;
    std::size_t arbolesDados = 0;
    std::size_t llamadasVistas = 0;
};

[[noreturn]] void ejecutarCaso(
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
    uid_t r = 0, e = 0, s = 0;
    gid_t gr = 0, ge = 0, gs = 0;
    if (getresuid(&r, &e, &s) != 0 || getresgid(&gr, &ge, &gs) != 0 || r != uidSinPrivilegios
        || e != uidSinPrivilegios || s != uidSinPrivilegios || gr != gidSinPrivilegios
        || ge != gidSinPrivilegios || gs != gidSinPrivilegios || getgroups(0, nullptr) != 0) {
        enviar(fd, "!el hijo no quedo como el usuario sin privilegios");
        _exit(2);
    }
    try {
        const auto observaciones = caso();
        bool bien = enviar(fd, "ok");
        for (const auto &o : observaciones)
            bien = bien && enviar(fd, o);
        _exit(bien ? 0 : 3);
    } catch (const std::exception &ex) {
        enviar(fd, std::string("!excepcion en el caso: ") + ex.what());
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

// As fields: the call to run, the trees (a count, then their folders), then each earlier
// result (completo as "1" or "0", fallo, a count, then the observaciones).
std::string datosParaElHijo(const Padre &estado)
{
    std::ostringstream datos;
    escribirCampo(datos, std::to_string(estado.resultados.size()));
    escribirCampo(datos, std::to_string(estado.arboles.size()));
    for (const auto &raiz : estado.arboles)
        escribirCampo(datos, raiz);
    for (const auto &previo : estado.resultados) {
        escribirCampo(datos, previo.completo ? "1" : "0");
        escribirCampo(datos, previo.fallo);
        escribirCampo(datos, std::to_string(previo.observaciones.size()));
        for (const auto &o : previo.observaciones)
            escribirCampo(datos, o);
    }
    return datos.str();
}

bool leerRepeticion(const std::string &datos, Repeticion &r)
{
    bool bien = false;
    const auto campos = leerCampos(datos, bien);
    std::size_t i = 0;
    const auto numero = [&](std::size_t &n) {
        if (i >= campos.size())
            return false;
        char *fin = nullptr;
        n = std::strtoul(campos[i].c_str(), &fin, 10);
        return !campos[i++].empty() && *fin == '\0';
    };
    std::size_t arboles = 0;
    if (!bien || !numero(r.llamada) || !numero(arboles) || campos.size() - i < arboles)
        return false;
    r.arboles.assign(campos.begin() + static_cast<std::ptrdiff_t>(i),
        campos.begin() + static_cast<std::ptrdiff_t>(i + arboles));
    i += arboles;
    for (std::size_t k = 0; k < r.llamada; ++k) {
        ResultadoSinPrivilegios previo;
        std::size_t observaciones = 0;
        if (campos.size() - i < 2)
            return false;
        previo.completo = campos[i++] == "1";
        previo.fallo = campos[i++];
        if (!numero(observaciones) || campos.size() - i < observaciones)
            return false;
        previo.observaciones.assign(campos.begin() + static_cast<std::ptrdiff_t>(i),
            campos.begin() + static_cast<std::ptrdiff_t>(i + observaciones));
        i += observaciones;
        r.previos.push_back(std::move(previo));
    }
    return i == campos.size();
}

Repeticion cargarRepeticion()
{
    Repeticion r;
    const char *marca = std::getenv(variableHijo);
    if (!marca || std::string(marca) != "1")
        return r;
    r.activa = true;
    ::fcntl(fdResultados, F_SETFD, FD_CLOEXEC);
    const std::string datos = ::lseek(fdDatos, 0, SEEK_SET) == 0 ? leerTodo(fdDatos) : "";
    ::close(fdDatos);
    if (!leerRepeticion(datos, r)) {
        enviar(fdResultados, "!el hijo no pudo leer lo que le paso el padre");
        _exit(5);
    }
    return r;
}

Repeticion &repeticion()
{
    static Repeticion estado = cargarRepeticion();
    return estado;
}

ResultadoSinPrivilegios correrEnHijo(const Padre &estado, unsigned segundos)
{
    ResultadoSinPrivilegios resultado;
    const std::string datos = datosParaElHijo(estado);
    const int memoria = memfd_create("sinPrivilegios", MFD_CLOEXEC);
    if (memoria < 0 || !escribirTodo(memoria, datos.data(), datos.size())) {
        resultado.fallo = std::string("memfd: ") + std::strerror(errno);
        if (memoria >= 0)
            close(memoria);
        return resultado;
    }
    int tubo[2];
    if (pipe2(tubo, O_CLOEXEC) != 0) {
        resultado.fallo = std::string("pipe: ") + std::strerror(errno);
        close(memoria);
        return resultado;
    }
    const int nulo = open("/dev/null", O_RDWR | O_CLOEXEC);

    std::error_code ec;
    Lanzamiento lanzamiento;
    lanzamiento.programa = fs::read_symlink("/proc/self/exe", ec).string();
    lanzamiento.argumentos
        = {"--gtest_filter=" + estado.prueba, "--gtest_color=no", "--gtest_output="};
    // The child writes no report files of its own and repeats nothing: GoogleTest's
    // settings from the environment stay out.
    for (std::string &v : entornoCon({variableHijo}, {std::string(variableHijo) + "=1"})) {
        if (!v.starts_with("GTEST_"))
            lanzamiento.entorno.push_back(std::move(v));
    }
    // Its GoogleTest report goes nowhere; its standard error (a sanitizer's report, say)
    // stays with ours.
    if (nulo >= 0)
        lanzamiento.descriptores = {{nulo, STDIN_FILENO}, {nulo, STDOUT_FILENO}};
    lanzamiento.descriptores.push_back({tubo[1], fdResultados});
    lanzamiento.descriptores.push_back({memoria, fdDatos});
    const Lanzado lanzado = lanzar(lanzamiento);
    close(memoria);
    close(tubo[1]);
    if (nulo >= 0)
        close(nulo);
    if (lanzado.pid < 0) {
        resultado.fallo = lanzado.fallo;
        close(tubo[0]);
        return resultado;
    }
    // The case has its own alarm; this only covers a child that hangs before it gets there.
    std::string leido;
    const Fin fin = recoger(lanzado.pid, {{tubo[0], &leido}}, segundos + 120);
    const bool aTiempo = fin.aTiempo;
    const int estadoHijo = fin.crudo;

    bool integro = false;
    auto textos2 = leerCampos(leido, integro);
    if (!textos2.empty() && !textos2.front().empty() && textos2.front()[0] == '!') {
        resultado.fallo = textos2.front().substr(1);
        return resultado;
    }
    if (!aTiempo) {
        resultado.fallo = "el hijo no llego a tiempo al caso";
        return resultado;
    }
    if (WIFSIGNALED(estadoHijo)) {
        resultado.fallo
            = std::string("el hijo termino por la senal ") + strsignal(WTERMSIG(estadoHijo));
        return resultado;
    }
    if (textos2.empty()) {
        resultado.fallo = "el hijo termino (estado " + std::to_string(estadoHijo)
            + ") sin llegar a la llamada " + std::to_string(estado.resultados.size()) + " de "
            + estado.prueba + ": la prueba debe hacer las mismas llamadas cada vez";
        return resultado;
    }
    if (!WIFEXITED(estadoHijo) || WEXITSTATUS(estadoHijo) != 0 || !integro
        || textos2.front() != "ok") {
        resultado.fallo = "el hijo no termino bien (estado " + std::to_string(estadoHijo) + ")";
        return resultado;
    }
    textos2.erase(textos2.begin());
    resultado.completo = true;
    resultado.observaciones = std::move(textos2);
    return resultado;
}

} // namespace

ResultadoSinPrivilegios ejecutarSinPrivilegios(
    const std::function<std::vector<std::string>()> &caso, unsigned segundos)
{
    auto &r = repeticion();
    if (r.activa && !r.enCaso) {
        const std::size_t n = r.llamadasVistas++;
        if (n < r.llamada)
            return r.previos[n];
        r.enCaso = true;
        ejecutarCaso(fdResultados, caso, segundos);
    }
    auto &estado = padre();
    auto resultado = correrEnHijo(estado, segundos);
    estado.resultados.push_back(resultado);
    return resultado;
}

bool repitiendoEnHijo()
{
    const auto &r = repeticion();
    return r.activa && !r.enCaso;
}

std::string raizDeArbolNuevo()
{
    auto &r = repeticion();
    if (!r.activa || r.enCaso || r.arbolesDados >= r.arboles.size())
        return {};
    return r.arboles[r.arbolesDados++];
}

void anotarArbol(const std::string &raiz)
{
    if (!repeticion().activa)
        padre().arboles.push_back(raiz);
}

void abrirParaTodos(const std::string &ruta)
{
    if (repitiendoEnHijo())
        return;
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
