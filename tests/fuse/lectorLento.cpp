// SPDX-License-Identifier: MIT
// A small file system for tests of reads that block, crawl or fail. Mount it only inside
// a private mount namespace (unshare -m): a mount the whole machine sees would hang any
// other walk of `/` on its blocking file.
//
//   quelvar_fuse_lento MOUNTPOINT [libfuse options]
//
// Its tree, read-only:
//   a/a.inf          a small setup file whose line holds PCI\VEN_8086&DEV_1234
//   b/bloqueado.inf  its reads never return (until the file system is told to end)
//   c/lento.inf      64 MiB of one line, served 4 KiB at a time, each read 2 ms late,
//                    its last bytes holding the same ID
//   d/falla.inf      its reads fail with EIO
//   e/1.inf          the same as a/a.inf
//   e/2.inf          its reads never return, as b/bloqueado.inf's

#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <sys/stat.h>

static const char linea[] = "%d% = i, PCI\\VEN_8086&DEV_1234\r\n";
constexpr off_t tamLento = off_t {64} << 20;
constexpr off_t trozoLento = 4096;

static std::atomic<bool> terminando {false};

struct entrada
{
    const char *ruta;
    int carpeta;
    off_t tam;
};

static const entrada entradas[] = {
    {"/", 1, 0},
    {"/a", 1, 0},
    {"/b", 1, 0},
    {"/c", 1, 0},
    {"/d", 1, 0},
    {"/e", 1, 0},
    {"/a/a.inf", 0, static_cast<off_t>(sizeof linea - 1)},
    {"/e/1.inf", 0, static_cast<off_t>(sizeof linea - 1)},
    {"/e/2.inf", 0, 4096},
    {"/b/bloqueado.inf", 0, 4096},
    {"/c/lento.inf", 0, tamLento},
    {"/d/falla.inf", 0, 4096},
};

static const entrada *buscar(const char *ruta)
{
    for (size_t i = 0; i < sizeof entradas / sizeof entradas[0]; ++i)
        if (strcmp(entradas[i].ruta, ruta) == 0)
            return &entradas[i];
    return nullptr;
}

static int atributos(const char *ruta, struct stat *st, fuse_file_info *fi)
{
    (void)fi;
    const entrada *e = buscar(ruta);
    if (!e)
        return -ENOENT;
    std::memset(st, 0, sizeof *st);
    st->st_mode = e->carpeta ? S_IFDIR | 0555 : S_IFREG | 0444;
    st->st_nlink = e->carpeta ? 2 : 1;
    st->st_size = e->tam;
    return 0;
}

static int listar(const char *ruta, void *buf, fuse_fill_dir_t llenar, off_t desde,
    fuse_file_info *fi, fuse_readdir_flags flags)
{
    (void)desde;
    (void)fi;
    (void)flags;
    const entrada *e = buscar(ruta);
    if (!e || !e->carpeta)
        return -ENOENT;
    llenar(buf, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    llenar(buf, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    const size_t largo = strcmp(ruta, "/") == 0 ? 0 : strlen(ruta);
    for (size_t i = 1; i < sizeof entradas / sizeof entradas[0]; ++i) {
        const char *r = entradas[i].ruta;
        if (strncmp(r, ruta, largo) != 0 || r[largo] != '/' || strchr(r + largo + 1, '/'))
            continue;
        llenar(buf, r + largo + 1, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    }
    return 0;
}

static int abrir(const char *ruta, fuse_file_info *fi)
{
    const entrada *e = buscar(ruta);
    if (!e)
        return -ENOENT;
    if (e->carpeta)
        return -EISDIR;
    // Every read reaches this file system: nothing is served from the page cache.
    fi->direct_io = 1;
    return 0;
}

static void dormirMs(long ms)
{
    const timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

static int leer(const char *ruta, char *buf, size_t tam, off_t desde, fuse_file_info *fi)
{
    (void)fi;
    if (strcmp(ruta, "/a/a.inf") == 0 || strcmp(ruta, "/e/1.inf") == 0) {
        const off_t total = sizeof linea - 1;
        if (desde >= total)
            return 0;
        const auto n = std::min(static_cast<size_t>(total - desde), tam);
        std::memcpy(buf, linea + desde, n);
        return static_cast<int>(n);
    }
    if (strcmp(ruta, "/b/bloqueado.inf") == 0 || strcmp(ruta, "/e/2.inf") == 0) {
        while (!terminando.load())
            dormirMs(10);
        return -EINTR;
    }
    if (strcmp(ruta, "/d/falla.inf") == 0)
        return -EIO;
    if (strcmp(ruta, "/c/lento.inf") == 0) {
        if (desde >= tamLento)
            return 0;
        dormirMs(2);
        const auto n = static_cast<size_t>(std::min<off_t>(
            std::min<off_t>(static_cast<off_t>(tam), trozoLento), tamLento - desde));
        std::memset(buf, 'x', n);
        // The ID at the very end of the one line.
        const off_t cola = tamLento - static_cast<off_t>(sizeof linea - 1);
        for (size_t i = 0; i < n; ++i)
            if (desde + static_cast<off_t>(i) >= cola)
                buf[i] = linea[desde + static_cast<off_t>(i) - cola];
        return static_cast<int>(n);
    }
    return -ENOENT;
}

static void alTerminar(int senal)
{
    (void)senal;
    terminando.store(true);
}

static fuse_operations operacionesDe()
{
    fuse_operations o {};
    o.getattr = atributos;
    o.open = abrir;
    o.read = leer;
    o.readdir = listar;
    return o;
}

int main(int argc, char *argv[])
{
    std::signal(SIGUSR1, alTerminar);
    const fuse_operations operaciones = operacionesDe();
    return fuse_main(argc, argv, &operaciones, nullptr);
}
