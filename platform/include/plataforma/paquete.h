// SPDX-License-Identifier: MIT
#pragma once

// Compressed packs (zip, 7z, cab, rar, tar, iso) read entry by entry, through libarchive.
// Only the readers a pack's name asks for are enabled. Names are only text: nothing is
// created or opened on disk by them.

#include "plataforma/fuenteBytes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <sys/types.h>

struct archive;
struct archive_entry;

namespace plataforma {

// `instalador`: a self-extracting program (.exe), whose pack, a zip, 7z or cab, lies
// after the program's own code.
enum class FormatoPaquete { zip, sieteZip, cab, rar, tar, iso, instalador };

// The format a file's name makes it a pack of, its case not mattering: .zip, .7z, .cab,
// .rar, .tar, .tar.gz, .tgz, .tar.xz, .txz, .tar.bz2, .tar.zst, .iso, and .exe for a
// self-extracting program. None for any other name.
std::optional<FormatoPaquete> formatoPorNombre(std::string_view nombre) noexcept;

// How many entries libarchive lists in the zip of `fuente`, each as LectorPaquete gives
// them, their data passed over, up to the first that cannot be read; none when it does
// not open as a zip. Bumps `avance` at every read.
std::optional<std::uint64_t> entradasZip(
    std::shared_ptr<FuenteBytes> fuente, Avance *avance = nullptr);

// The word the messages name a format by ("zip", "7z", "cab", "rar", "tar", "iso", "exe").
const char *nombreFormato(FormatoPaquete formato) noexcept;

// What keeps a pack, or one of its entries, from being read: the message's tail in
// Spanish ("el archivo está truncado", "cifrado con contraseña", …). When `fatal`, nothing
// more of the pack can be read.
class FalloPaquete : public std::runtime_error
{
public:
    FalloPaquete(std::string motivo, bool fatal)
        : std::runtime_error(motivo)
        , motivo_(std::move(motivo))
        , fatal_(fatal)
    { }
    const std::string &motivo() const noexcept { return motivo_; }
    bool fatal() const noexcept { return fatal_; }

private:
    std::string motivo_;
    bool fatal_;
};

// One pack open for reading, its entries in stored order. Used on one thread only: it
// sets that thread's locale to C.UTF-8 while it lives, so that libarchive gives names as
// UTF-8, and puts the thread's own back when it goes.
class LectorPaquete
{
public:
    // Opens the bytes of `fuente` as a pack of `formato` that begins `desde` bytes in (a 7z
    // or a cab inside a self-extracting program); as `instalador`, it is the zip a
    // self-extracting program ends with that is opened. Throws FalloPaquete when it is no
    // valid pack of its format. Every read of its bytes and every block of data it decodes
    // bumps `avance`, when given.
    LectorPaquete(std::shared_ptr<FuenteBytes> fuente, FormatoPaquete formato,
        std::uint64_t desde = 0, Avance *avance = nullptr);
    // The same for a pack held in memory (one found inside another).
    LectorPaquete(std::shared_ptr<const std::string> memoria, FormatoPaquete formato,
        std::uint64_t desde = 0, Avance *avance = nullptr);
    ~LectorPaquete();
    LectorPaquete(const LectorPaquete &) = delete;
    LectorPaquete &operator=(const LectorPaquete &) = delete;

    struct Entrada
    {
        // Its stored name as bytes (UTF-8 where the pack says or libarchive converts it);
        // units that cannot be converted are U+FFFD.
        std::string nombre;
        bool carpeta = false;
        // A regular file, whose data may be read.
        bool regular = false;
        // The size of its data as the pack stores it; none when the pack does not say (a
        // zip entry written as a stream).
        std::optional<std::uint64_t> tamano;
    };

    // The next entry, its data ready to read; none after the last. Throws FalloPaquete.
    std::optional<Entrada> siguiente();

    // Up to `maximo` bytes of the current entry's data: how many, 0 at its end. Throws
    // FalloPaquete (damaged data, encryption, an unsupported method).
    std::size_t leer(char *destino, std::size_t maximo);

    // While `corta`, the first read of the pack's bytes after a seek is short (4 KiB),
    // as when mostly headers are read: entries passed over one after another, each a seek
    // and a local header in zip. Off at first.
    void lecturaCorta(bool corta) noexcept { lecturaCorta_ = corta; }

    // Reads the rest of the current entry's data and drops it, a block at a time, asking
    // `parar` before each block: false when it said to stop. Where the format allows it
    // (zip) the data is passed over instead. Throws FalloPaquete.
    bool pasar(const std::function<bool()> &parar);

private:
    // The reason of the pack's last error, told as the messages tell it.
    FalloPaquete fallo(int resultado) const;
    // Enables the readers of `formato_` and opens the pack from `desde_`.
    void abrir();
    // Up to `n` bytes of the file (or memory) from `donde`: how many, -1 on a read error.
    ssize_t leerEn(off_t donde, char *destino, std::size_t n) const noexcept;
    // The size of the file (or memory); -1 when it cannot be known.
    off_t tamano() const noexcept;

    struct Cierre
    {
        void operator()(archive *a) const noexcept;
    };
    // C.UTF-8 for this thread while the reader lives, the thread's own put back after,
    // also when opening fails.
    struct LocaleUtf8
    {
        LocaleUtf8() noexcept;
        ~LocaleUtf8();
        LocaleUtf8(const LocaleUtf8 &) = delete;
        LocaleUtf8 &operator=(const LocaleUtf8 &) = delete;
        void *anterior = nullptr;
    };
    LocaleUtf8 locale_;
    // Where the pack's bytes are: a source, or memory.
    std::shared_ptr<FuenteBytes> fuente_;
    std::shared_ptr<const std::string> memoria_;
    Avance *avance_ = nullptr;
    FormatoPaquete formato_;
    // Where the pack begins in the file: libarchive sees the file from there on, and its
    // places are counted from there.
    off_t desde_ = 0;
    // Where libarchive's next read begins, counted from `desde_`.
    off_t posicion_ = 0;
    std::unique_ptr<archive, Cierre> archivo_;
    std::unique_ptr<char[]> bufferEntrada_;
    // What the last block held beyond what leer() gave.
    const char *pendiente_ = nullptr;
    std::size_t quedan_ = 0;
    bool finDatos_ = false;
    // A zip cut short before its central directory: its entries are read, then it fails.
    bool cortado_ = false;
    // The last read of the file found its end (and no seek came after it).
    bool finArchivo_ = false;
    // Short reads after a seek asked for, and a seek came since the last read.
    bool lecturaCorta_ = false;
    bool trasBusqueda_ = false;
    archive_entry *entrada_ = nullptr;
    std::string nombreEntrada_;

    friend struct CallbacksPaquete;
};

} // namespace plataforma
