// SPDX-License-Identifier: MIT
// libFuzzer target: the byte-order-mark sniffing, the line reader and the matcher together,
// each checked against the plain reference of the tests (tests/soporte/referencia), which
// follows the rules word by word.
//
// Then the same content goes through the scan of one file (escanearArchivo), whose first
// matching line as listed, line count and pump calls must be the reference's.
//
// Input layout: byte 0 picks the pattern's length (1 to 32), byte 1 holds flags, byte 2 an
// offset; then the pattern's bytes; the rest is the file's content. With flag 1 set, a run
// of filler bytes is put in after the first few bytes of the content, so that what follows
// lands on the reader's buffer boundary (the second one with flag 64). Flag 16 scans the
// file without looking for the pattern; flag 32 gives the file up after as many of the
// scan's questions as the offset says.

#include "plataforma/descriptor.h"
#include "plataforma/entrada.h"
#include "plataforma/error.h"
#include "util/coincidencia.h"
#include "util/escaneo.h"

#include "soporte/referencia.h"

#include <algorithm>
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

constexpr std::size_t tamBufferLector = plataforma::tamBufferLectura;
static_assert(tamBufferLector == referencia::tamBuffer);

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
        if (!fd_.abierto()) {
            std::perror("memfd_create");
            std::abort();
        }
        ruta_ = "/proc/self/fd/" + std::to_string(fd_.fd());
    }

    const std::string &escribir(std::string_view datos)
    {
        if (ftruncate(fd_.fd(), 0) != 0
            || pwrite(fd_.fd(), datos.data(), datos.size(), 0)
                != static_cast<ssize_t>(datos.size())) {
            std::perror("memfd");
            std::abort();
        }
        return ruta_;
    }

private:
    plataforma::Descriptor fd_;
    std::string ruta_;
};

// Counts the pump calls; gives the file up after `limite` questions when it has one.
class ReceptorContado final : public util::ReceptorEscaneo
{
public:
    explicit ReceptorContado(long limite)
        : limite_(limite)
    { }
    void bombear(std::size_t veces) override { bombeos += veces; }
    bool abandonar() override { return limite_ >= 0 && preguntas_++ >= limite_; }

    std::uint64_t bombeos = 0;

private:
    long limite_;
    long preguntas_ = 0;
};

void compararConElEscaneo(const std::string &ruta, const std::string &contenido,
    const std::string &patron, bool buscar, long limite)
{
    const auto esperado = referencia::escanear(contenido, patron, buscar);
    const util::PatronBuscado buscado(patron);
    ReceptorContado receptor(limite);
    plataforma::ArchivoTexto archivo(ruta);
    const auto visto = util::escanearArchivo(archivo, buscado, buscar, receptor);
    if (visto.error)
        fallar("error del escaneo", 0);
    if (visto.abandonado) {
        // Given up part of the way: what it saw is the start of what the reference sees.
        if (limite < 0 || visto.lineas > esperado.lineas || receptor.bombeos > esperado.bombeos)
            fallar("escaneo abandonado", 0);
        if (visto.linea && visto.linea != esperado.linea)
            fallar("linea del escaneo abandonado", 0);
        return;
    }
    if (visto.linea != esperado.linea)
        fallar("linea listada por el escaneo", 0);
    if (visto.lineas != esperado.lineas)
        fallar("lineas del escaneo", 0);
    if (receptor.bombeos != esperado.bombeos)
        fallar("bombeos del escaneo", 0);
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
        const std::size_t bordes = 1 + ((banderas >> 6) & 1);
        contenido.insert(donde, bordes * tamBufferLector - 8 + desplazamiento % 16, relleno);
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

    const bool buscar = (banderas & 16) == 0;
    const long limite = (banderas & 32) ? desplazamiento : -1;
    compararConElEscaneo(ruta, contenido, patron, buscar, limite);
    return 0;
}
