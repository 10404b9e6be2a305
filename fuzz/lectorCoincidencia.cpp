// libFuzzer target: the byte-order-mark sniffing, the line reader and the matcher together,
// each checked against a plain reference that follows the rules word by word.
//
// Then the same content goes through the engine's scan of a folder (buscarEnArchivos), whose
// one recorded match must be the reference's first matching line, listed as the box shows
// it.
//
// Input layout: byte 0 picks the pattern's length (1 to 32), byte 1 holds flags, byte 2 an
// offset; then the pattern's bytes; the rest is the file's content. With flag 1 set, a run
// of filler bytes is put in after the first few bytes of the content, so that what follows
// lands on the reader's 64 KiB buffer boundary.

#include "plataforma/entrada.h"
#include "plataforma/error.h"
#include "util/busqueda.h"
#include "util/coincidencia.h"
#include "util/estado.h"

#include "plataforma/mensajes.h"

#include "soporte/ventanaPrueba.h"

#include "referencia.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t tamBufferLector = 64 * 1024;

void fallar(const char *que, std::size_t linea)
{
    std::fprintf(stderr, "discrepancia: %s (linea %zu)\n", que, linea);
    std::abort();
}

// A file in memory that ArchivoTexto opens by its /proc path, rewritten for every input.
class ArchivoMemoria
{
public:
    ArchivoMemoria()
        : fd_(memfd_create("quelvar-fuzz", MFD_CLOEXEC))
    {
        if (fd_ < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        ruta_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~ArchivoMemoria() { close(fd_); }
    ArchivoMemoria(const ArchivoMemoria &) = delete;
    ArchivoMemoria &operator=(const ArchivoMemoria &) = delete;

    const std::string &escribir(std::string_view datos)
    {
        if (ftruncate(fd_, 0) != 0
            || pwrite(fd_, datos.data(), datos.size(), 0) != static_cast<ssize_t>(datos.size())) {
            std::perror("memfd");
            std::abort();
        }
        return ruta_;
    }

private:
    int fd_;
    std::string ruta_;
};

// Any message box is a finding: the scan of a readable file shows none.
class SinMensajes final : public plataforma::PresentadorMensajes
{
public:
    void presentar(const plataforma::Mensaje &) override { fallar("caja de mensaje", 0); }
};

// A folder holding one setup file, rewritten for every input.
class CarpetaConUnArchivo
{
public:
    CarpetaConUnArchivo()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string plantilla = std::string(tmp ? tmp : "/tmp") + "/quelvar-fuzz-XXXXXX";
        if (!mkdtemp(plantilla.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        ruta_ = plantilla;
    }
    ~CarpetaConUnArchivo()
    {
        unlink((ruta_ + "/x.inf").c_str());
        rmdir(ruta_.c_str());
    }
    CarpetaConUnArchivo(const CarpetaConUnArchivo &) = delete;
    CarpetaConUnArchivo &operator=(const CarpetaConUnArchivo &) = delete;

    const std::string &escribir(std::string_view datos)
    {
        const int fd
            = open((ruta_ + "/x.inf").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || write(fd, datos.data(), datos.size()) != static_cast<ssize_t>(datos.size())) {
            std::perror("x.inf");
            std::abort();
        }
        close(fd);
        return ruta_;
    }

private:
    std::string ruta_;
};

// The line as the results box lists it: past 4096 bytes, cut there (moved back over at
// most three UTF-8 continuation bytes) and followed by "…".
std::string listada(const std::string &linea)
{
    if (linea.size() <= 4096)
        return linea;
    std::size_t corte = 4096;
    for (int i = 0; i < 3 && (static_cast<unsigned char>(linea[corte]) & 0xC0) == 0x80; ++i)
        --corte;
    return linea.substr(0, corte) + "…";
}

void compararConElMotor(
    const std::string &contenido, const std::string &patron, const std::vector<std::string> &lineas)
{
    static CarpetaConUnArchivo carpeta;
    static SinMensajes sinMensajes;
    static plataforma::SustitucionPresentador sustitucion(sinMensajes);
    plataforma::Folder folder(carpeta.escribir(contenido));

    // The small test window: its pump never hands control to a toolkit, there is none.
    prueba::VentanaPrueba ventana;
    auto vista = ventana.vista();
    prueba::reiniciarEstado();
    util::buscarEnArchivos(vista, folder, "inf", patron);
    const auto &resultados = ventana.txtResultados;
    const auto &archivos = ventana.txtArchivos;
    const auto &bomba = ventana.bomba;

    std::string esperado;
    for (const auto &linea : lineas) {
        if (referencia::hayCoincidencia(linea, patron)) {
            esperado = "x.inf: " + listada(linea);
            break;
        }
    }
    if (util::numCoincidencias != (esperado.empty() ? 0 : 1))
        fallar("cuenta del motor", 0);
    if (resultados.Text() != esperado)
        fallar("linea listada por el motor", 0);
    if (archivos.Text() != (esperado.empty() ? "" : folder.Path() + "/x.inf"))
        fallar("ruta listada por el motor", 0);
    // One pump before every line read.
    if (bomba.entregas() != static_cast<long>(lineas.size()))
        fallar("bombeos del motor", 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *datos, std::size_t tam)
{
    if (tam < 3)
        return 0;
    const std::size_t largoPatron = datos[0] % 32 + 1;
    const std::uint8_t banderas = datos[1];
    const std::uint8_t desplazamiento = datos[2];
    if (tam < 3 + largoPatron)
        return 0;
    const std::string patron(reinterpret_cast<const char *>(datos + 3), largoPatron);
    std::string contenido(
        reinterpret_cast<const char *>(datos + 3 + largoPatron), tam - 3 - largoPatron);
    if (banderas & 1) {
        const std::size_t donde = std::min<std::size_t>((banderas >> 1) & 3, contenido.size());
        const char relleno = (banderas & 8) ? '\0' : 'a';
        contenido.insert(donde, tamBufferLector - 8 + desplazamiento % 16, relleno);
    }

    static ArchivoMemoria archivo;
    const std::string &ruta = archivo.escribir(contenido);

    const auto esperadas = referencia::lineasDe(contenido);
    const util::Patron buscado(patron);
    std::size_t n = 0;
    try {
        plataforma::ArchivoTexto lector(ruta);
        while (!lector.eof()) {
            const std::string_view linea = lector.leerLinea();
            if (n >= esperadas.size())
                fallar("el lector da mas lineas", n);
            if (linea != esperadas[n])
                fallar("texto de la linea", n);
            if (buscado.aparece(linea) != referencia::hayCoincidencia(esperadas[n], patron))
                fallar("coincidencia", n);
            ++n;
        }
    } catch (const plataforma::ErrorEjecucion &e) {
        std::fprintf(stderr, "error %d: %s\n", e.numero(), e.descripcion().c_str());
        std::abort();
    }
    if (n != esperadas.size())
        fallar("el lector da menos lineas", n);

    // The matcher alone, on the raw content taken as one line, every byte included.
    if (buscado.aparece(contenido) != referencia::hayCoincidencia(contenido, patron))
        fallar("coincidencia en el contenido entero", 0);

    compararConElMotor(contenido, patron, esperadas);
    return 0;
}
