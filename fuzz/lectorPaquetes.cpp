// SPDX-License-Identifier: MIT
// libFuzzer target: a pack read whole, as a worker of the walk reads it (util::leerPaquete
// over libarchive), from bytes of any shape.
//
// Input layout: byte 0 picks the format the pack's name asks for (zip, 7z, cab, rar, tar
// with its filters, iso, a self-extracting program); the rest is the pack's file, and
// packs inside it are read too, three levels down. What it must hold whatever the
// bytes: no crash, no leak, and a tree the walk can replay: every folder and file has a
// name, none with a separator in it, and every fault has its text. What crashes inside
// libarchive itself shows here as a crash too.

#include "plataforma/descriptor.h"
#include "plataforma/paquete.h"
#include "util/escaneo.h"
#include "util/paquetes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using plataforma::FormatoPaquete;

constexpr FormatoPaquete formatos[]
    = {FormatoPaquete::zip, FormatoPaquete::sieteZip, FormatoPaquete::cab, FormatoPaquete::rar,
        FormatoPaquete::tar, FormatoPaquete::iso, FormatoPaquete::instalador};

void fallar(const char *que)
{
    std::fprintf(stderr, "discrepancia: %s\n", que);
    std::abort();
}

void comprobar(const util::CarpetaEnPaquete &c, bool raiz)
{
    if (!raiz && c.nombre.empty())
        fallar("carpeta sin nombre");
    if (c.nombre.find_first_of("/\\") != std::string::npos)
        fallar("separador en el nombre de una carpeta");
    for (const auto &a : c.archivos) {
        if (a.nombre.empty() || a.nombre.find_first_of("/\\") != std::string::npos)
            fallar("nombre de archivo");
        if (a.escaneo.error)
            fallar("error de lectura fuera de los fallos del paquete");
    }
    for (const auto &s : c.subcarpetas)
        comprobar(s, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *datos, std::size_t tam)
{
    if (tam < 1)
        return 0;
    static const plataforma::Descriptor fd(memfd_create("quelvar-paquete", MFD_CLOEXEC));
    static const std::string ruta = "/proc/self/fd/" + std::to_string(fd.fd());
    static const util::PatronBuscado patron("VEN_8086&DEV_10D3");
    if (ftruncate(fd.fd(), 0) != 0
        || pwrite(fd.fd(), datos + 1, tam - 1, 0) != static_cast<ssize_t>(tam - 1)) {
        std::perror("memfd");
        std::abort();
    }
    const FormatoPaquete formato = formatos[datos[0] % std::size(formatos)];
    const util::PaqueteLeido leido
        = util::leerPaquete(ruta, formato, "inf", patron, [] { return false; });
    if (leido.abandonado)
        fallar("abandonado sin parada");
    for (const auto &f : leido.fallos) {
        if (f.empty())
            fallar("fallo sin texto");
    }
    comprobar(leido.raiz, true);
    return 0;
}
