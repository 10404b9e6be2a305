// libFuzzer target: the byte-order-mark sniffing, the line reader and the matcher together,
// each checked against a plain reference that follows the rules word by word.
//
// Input layout: byte 0 picks the pattern's length (1 to 32), byte 1 holds flags, byte 2 an
// offset; then the pattern's bytes; the rest is the file's content. With flag 1 set, a run
// of filler bytes is put in after the first few bytes of the content, so that what follows
// lands on the reader's 64 KiB buffer boundary.

#include "plataforma/entrada.h"
#include "plataforma/error.h"
#include "util/coincidencia.h"

#include "referencia.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>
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
    return 0;
}
