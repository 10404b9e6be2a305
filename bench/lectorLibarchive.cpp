// SPDX-License-Identifier: MIT
// libarchive alone, as a floor for searching packs: every setup file (`.inf`, any case) of
// every pack given is read to its end with archive_read_data_block, nothing else done with
// its bytes; the other entries are skipped (a solid 7z still decodes them). HILOS threads
// take the packs in turn, one pack per thread at a time, as quelvar's workers do.
//
//   quelvar_bench_libarchive [--hilos=N] PAQUETE...
//
// Prints `archivos_inf N` and `bytes_inf B` (what it read) on standard output. Exits 1 when
// a pack cannot be read to its end, 2 on a wrong command line.

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

bool esInf(const char *ruta)
{
    const char *barra = std::strrchr(ruta, '/');
    const char *nombre = barra != nullptr ? barra + 1 : ruta;
    const char *punto = std::strrchr(nombre, '.');
    return punto != nullptr && std::strlen(punto) == 4 && (punto[1] | 0x20) == 'i'
        && (punto[2] | 0x20) == 'n' && (punto[3] | 0x20) == 'f';
}

struct Lectura
{
    std::uint64_t archivos = 0;
    std::uint64_t bytes = 0;
    std::string error; // empty when the pack was read to its end
};

Lectura leerPaquete(const std::string &ruta)
{
    Lectura r;
    archive *a = archive_read_new();
    archive_read_support_filter_all(a);
    archive_read_support_format_all(a);
    if (archive_read_open_filename(a, ruta.c_str(), 64 * 1024) != ARCHIVE_OK) {
        r.error = archive_error_string(a);
        archive_read_free(a);
        return r;
    }
    archive_entry *entrada = nullptr;
    int estado = ARCHIVE_OK;
    while ((estado = archive_read_next_header(a, &entrada)) == ARCHIVE_OK) {
        const char *nombre = archive_entry_pathname(entrada);
        if (archive_entry_filetype(entrada) != AE_IFREG || nombre == nullptr || !esInf(nombre))
            continue; // the next header skips its data
        ++r.archivos;
        const void *bloque = nullptr;
        size_t tam = 0;
        la_int64_t desplazamiento = 0;
        int e = ARCHIVE_OK;
        while ((e = archive_read_data_block(a, &bloque, &tam, &desplazamiento)) == ARCHIVE_OK)
            r.bytes += tam;
        if (e != ARCHIVE_EOF) {
            r.error = std::string(nombre) + ": " + archive_error_string(a);
            break;
        }
    }
    if (r.error.empty() && estado != ARCHIVE_EOF)
        r.error = archive_error_string(a);
    archive_read_free(a);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    unsigned hilos = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    std::vector<std::string> paquetes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--hilos=", 0) == 0)
            hilos = static_cast<unsigned>(std::max(1, std::atoi(a.c_str() + 8)));
        else
            paquetes.push_back(a);
    }
    if (paquetes.empty()) {
        std::fprintf(stderr, "uso: quelvar_bench_libarchive [--hilos=N] PAQUETE...\n");
        return 2;
    }
    std::atomic<std::size_t> siguiente {0};
    std::mutex cerrojo;
    Lectura total;
    std::vector<std::string> errores;
    {
        std::vector<std::jthread> trabajadores;
        for (unsigned h = 0; h < std::min<std::size_t>(hilos, paquetes.size()); ++h)
            trabajadores.emplace_back([&] {
                for (std::size_t i; (i = siguiente.fetch_add(1)) < paquetes.size();) {
                    const Lectura r = leerPaquete(paquetes[i]);
                    const std::lock_guard bloqueo(cerrojo);
                    total.archivos += r.archivos;
                    total.bytes += r.bytes;
                    if (!r.error.empty())
                        errores.push_back(paquetes[i] + ": " + r.error);
                }
            });
    }
    for (const std::string &e : errores)
        std::fprintf(stderr, "quelvar_bench_libarchive: %s\n", e.c_str());
    std::printf("archivos_inf %llu\nbytes_inf %llu\n",
        static_cast<unsigned long long>(total.archivos),
        static_cast<unsigned long long>(total.bytes));
    return errores.empty() ? 0 : 1;
}
