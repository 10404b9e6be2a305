// SPDX-License-Identifier: MIT
#include "plataforma/paquete.h"

#include "plataforma/error.h"

#include "util/utf8.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <functional>
#include <locale.h>
#include <new>

#include <dlfcn.h>

namespace plataforma {

namespace {

// What libarchive reads from the pack's file at a time.
constexpr std::size_t tamBufferPaquete = 64 * 1024;
// What it reads first after a seek while only headers are wanted: a zip's local header.
// Each entry passed over is a seek, and a reader that starts far into a zip passes over
// thousands.
constexpr std::size_t tamTrasBusqueda = 4 * 1024;

bool terminaEn(std::string_view nombre, std::string_view fin) noexcept
{
    if (nombre.size() < fin.size())
        return false;
    const std::string_view cola = nombre.substr(nombre.size() - fin.size());
    return std::equal(cola.begin(), cola.end(), fin.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

// C.UTF-8, made once for the whole program and never freed: a locale object may serve
// any number of threads at once.
locale_t localeUtf8() noexcept
{
    static const locale_t l = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return l;
}

// What a codec ID in libarchive's messages names.
struct Codec
{
    const char *id;
    const char *nombre;
};
constexpr Codec codecs[] = {
    {"a", "ARM64"},
    {"b", "RISCV"},
    {"40109", "Deflate64"},
};

bool contiene(const std::string &texto, const char *parte)
{
    return texto.find(parte) != std::string::npos;
}

// The hex codec ID a message of libarchive's names ("Unknown codec ID: 40109"), if any.
std::optional<std::string> codecEn(const std::string &texto)
{
    for (const char *prefijo : {"codec ID: ", "Codec ID: ", "codec id: "}) {
        const auto p = texto.find(prefijo);
        if (p == std::string::npos)
            continue;
        std::size_t i = p + std::strlen(prefijo);
        std::size_t j = i;
        while (j < texto.size() && std::isxdigit(static_cast<unsigned char>(texto[j])))
            ++j;
        if (j > i)
            return texto.substr(i, j - i);
    }
    return std::nullopt;
}

// The method a zip message names ("Unsupported ZIP compression method (9: deflation-64-bit)").
std::optional<std::string> metodoZipEn(const std::string &texto)
{
    const auto p = texto.find("compression method (");
    if (p == std::string::npos)
        return std::nullopt;
    const auto inicio = p + std::strlen("compression method (");
    const auto fin = texto.find(')', inicio);
    const std::string dentro = texto.substr(inicio, fin == std::string::npos ? fin : fin - inicio);
    const auto dosPuntos = dentro.find(": ");
    const std::string numero = dentro.substr(0, dosPuntos);
    if (numero == "9")
        return "Deflate64";
    return dosPuntos == std::string::npos ? dentro : dentro.substr(dosPuntos + 2);
}

// Reads `n` bytes of the pack's file or memory at a place, as LectorPaquete::leerEn.
using LeerEn = std::function<ssize_t(off_t, char *, std::size_t)>;

// Whether the 7z that begins at the start of what `leer` reads (of `tamanoTotal` bytes)
// ends before the header its start names: libarchive says only that the archive is
// malformed.
bool sieteZipCorto(const LeerEn &leer, off_t tamanoTotal)
{
    unsigned char c[32];
    if (tamanoTotal < 0
        || leer(0, reinterpret_cast<char *>(c), sizeof c) != static_cast<ssize_t>(sizeof c))
        return false;
    if (std::memcmp(c, "7z\xBC\xAF\x27\x1C", 6) != 0)
        return false;
    const auto u64 = [&c](int i) {
        std::uint64_t v = 0;
        for (int k = 7; k >= 0; --k)
            v = (v << 8) | c[i + k];
        return v;
    };
    const std::uint64_t desplazamiento = u64(12), tam = u64(20);
    const auto tamArchivo = static_cast<std::uint64_t>(tamanoTotal);
    return desplazamiento > tamArchivo || tam > tamArchivo
        || 32 + desplazamiento + tam > tamArchivo;
}

// Whether the zip `leer` reads (of `tamanoTotal` bytes) begins as a zip and has no end of
// central directory where it must lie (its last 64 KiB and 22 bytes): cut short, it is
// then read entry by entry from its start, and libarchive sees no fault in it.
bool zipSinDirectorio(const LeerEn &leer, off_t tamanoTotal)
{
    char inicio[4];
    if (tamanoTotal < 0 || leer(0, inicio, 4) != 4 || std::memcmp(inicio, "PK\x03\x04", 4) != 0)
        return false;
    const auto tam = static_cast<std::size_t>(std::min<off_t>(tamanoTotal, 65535 + 22));
    std::string cola(tam, '\0');
    if (leer(tamanoTotal - static_cast<off_t>(tam), cola.data(), tam) != static_cast<ssize_t>(tam))
        return false;
    return cola.find(std::string_view("PK\x05\x06", 4)) == std::string::npos;
}

// A wide name as UTF-8, what cannot be converted as U+FFFD.
std::string utf8DeAncho(const wchar_t *ancho)
{
    std::string salida;
    for (; *ancho; ++ancho) {
        auto u = static_cast<std::uint32_t>(*ancho);
        if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
            u = util::reemplazoUnicode;
        util::agregarUtf8(salida, u);
    }
    return salida;
}

// libarchive, loaded the first time a pack is opened: a search without packs, and the
// program's start, do not pay for loading it and the libraries it brings (libxml2 among
// them, about 2 ms at every start).
#define QUELVAR_FUNCIONES_LIBARCHIVE(X)                                                            \
    X(archive_entry_filetype)                                                                      \
    X(archive_entry_pathname)                                                                      \
    X(archive_entry_pathname_w)                                                                    \
    X(archive_entry_size)                                                                          \
    X(archive_entry_size_is_set)                                                                   \
    X(archive_error_string)                                                                        \
    X(archive_read_data_block)                                                                     \
    X(archive_read_data_skip)                                                                      \
    X(archive_read_free)                                                                           \
    X(archive_read_new)                                                                            \
    X(archive_read_next_header)                                                                    \
    X(archive_read_open1)                                                                          \
    X(archive_read_set_callback_data)                                                              \
    X(archive_read_set_read_callback)                                                              \
    X(archive_read_set_seek_callback)                                                              \
    X(archive_read_set_skip_callback)                                                              \
    X(archive_read_support_filter_all)                                                             \
    X(archive_read_support_format_7zip)                                                            \
    X(archive_read_support_format_cab)                                                             \
    X(archive_read_support_format_iso9660)                                                         \
    X(archive_read_support_format_rar)                                                             \
    X(archive_read_support_format_rar5)                                                            \
    X(archive_read_support_format_tar)                                                             \
    X(archive_read_support_format_zip)                                                             \
    X(archive_read_support_format_zip_seekable)

struct Libarchive
{
#define QUELVAR_PUNTERO(f) decltype(&::f) f = nullptr;
    QUELVAR_FUNCIONES_LIBARCHIVE(QUELVAR_PUNTERO)
#undef QUELVAR_PUNTERO
};

// The library's functions; throws FalloPaquete when it cannot be loaded. Never unloaded.
const Libarchive &la()
{
    static const std::optional<Libarchive> cargada = []() -> std::optional<Libarchive> {
        void *h = ::dlopen("libarchive.so.13", RTLD_NOW | RTLD_LOCAL);
        if (!h)
            return std::nullopt;
        Libarchive l;
        bool completa = true;
#define QUELVAR_CARGAR(f)                                                                          \
    l.f = reinterpret_cast<decltype(l.f)>(::dlsym(h, #f));                                         \
    completa = completa && l.f;
        QUELVAR_FUNCIONES_LIBARCHIVE(QUELVAR_CARGAR)
#undef QUELVAR_CARGAR
        if (!completa)
            return std::nullopt;
        return l;
    }();
    if (!cargada)
        throw FalloPaquete("no se pudo cargar libarchive", true);
    return *cargada;
}

} // namespace

std::optional<FormatoPaquete> formatoPorNombre(std::string_view nombre) noexcept
{
    struct Final
    {
        std::string_view fin;
        FormatoPaquete formato;
    };
    static constexpr Final finales[] = {
        {".zip", FormatoPaquete::zip},
        {".7z", FormatoPaquete::sieteZip},
        {".cab", FormatoPaquete::cab},
        {".rar", FormatoPaquete::rar},
        {".tar", FormatoPaquete::tar},
        {".tar.gz", FormatoPaquete::tar},
        {".tgz", FormatoPaquete::tar},
        {".tar.xz", FormatoPaquete::tar},
        {".txz", FormatoPaquete::tar},
        {".tar.bz2", FormatoPaquete::tar},
        {".tar.zst", FormatoPaquete::tar},
        {".iso", FormatoPaquete::iso},
        {".exe", FormatoPaquete::instalador},
    };
    // A name that is its ending alone ("/x/.zip" too) is still a pack's.
    for (const auto &f : finales) {
        if (terminaEn(nombre, f.fin))
            return f.formato;
    }
    return std::nullopt;
}

const char *nombreFormato(FormatoPaquete formato) noexcept
{
    switch (formato) {
    case FormatoPaquete::zip:
        return "zip";
    case FormatoPaquete::sieteZip:
        return "7z";
    case FormatoPaquete::cab:
        return "cab";
    case FormatoPaquete::rar:
        return "rar";
    case FormatoPaquete::tar:
        return "tar";
    case FormatoPaquete::iso:
        return "iso";
    case FormatoPaquete::instalador:
        return "exe";
    }
    return "";
}

// libarchive's calls into the pack's bytes: reads, and for zip seeks and skips, at places
// counted from where the pack begins.
struct CallbacksPaquete
{
    static la_ssize_t leer(archive *, void *datos, const void **bloque)
    {
        auto &l = *static_cast<LectorPaquete *>(datos);
        if (l.memoria_) {
            const auto total = static_cast<off_t>(l.memoria_->size());
            const off_t en = std::min(total, l.desde_ + l.posicion_);
            const auto n = static_cast<std::size_t>(
                std::min<off_t>(total - en, static_cast<off_t>(tamBufferPaquete)));
            *bloque = l.memoria_->data() + en;
            l.posicion_ += static_cast<off_t>(n);
            l.finArchivo_ = n == 0;
            avanzar(l.avance_);
            return static_cast<la_ssize_t>(n);
        }
        const std::size_t pedido
            = l.lecturaCorta_ && l.trasBusqueda_ ? tamTrasBusqueda : tamBufferPaquete;
        l.trasBusqueda_ = false;
        const ssize_t n = l.leerEn(l.desde_ + l.posicion_, l.bufferEntrada_.get(), pedido);
        *bloque = l.bufferEntrada_.get();
        if (n > 0)
            l.posicion_ += n;
        if (n == 0)
            l.finArchivo_ = true;
        return n;
    }
    static la_int64_t saltar(archive *, void *datos, la_int64_t cuanto)
    {
        auto &l = *static_cast<LectorPaquete *>(datos);
        const off_t total = l.tamano();
        if (total < 0 || cuanto < 0)
            return 0;
        const off_t quedan = std::max<off_t>(0, total - l.desde_ - l.posicion_);
        const off_t n = std::min<off_t>(static_cast<off_t>(cuanto), quedan);
        l.posicion_ += n;
        return n;
    }
    static la_int64_t buscar(archive *, void *datos, la_int64_t desplazamiento, int desde)
    {
        auto &l = *static_cast<LectorPaquete *>(datos);
        const off_t total = l.tamano();
        off_t base = 0;
        if (desde == SEEK_CUR)
            base = l.posicion_;
        else if (desde == SEEK_END)
            base = total - l.desde_;
        else if (desde != SEEK_SET)
            return ARCHIVE_FATAL;
        const off_t destino = base + static_cast<off_t>(desplazamiento);
        if (total < 0 || destino < 0)
            return ARCHIVE_FATAL;
        l.trasBusqueda_ = destino != l.posicion_;
        l.posicion_ = destino;
        l.finArchivo_ = false;
        return destino;
    }
};

std::optional<std::uint64_t> entradasZip(std::shared_ptr<FuenteBytes> fuente, Avance *avance)
{
    std::optional<LectorPaquete> lector;
    try {
        lector.emplace(std::move(fuente), FormatoPaquete::zip, 0, avance);
    } catch (const FalloPaquete &) {
        return std::nullopt;
    }
    // Only headers are read: each entry's data is passed over by a seek.
    lector->lecturaCorta(true);
    std::uint64_t entradas = 0;
    try {
        while (lector->siguiente())
            ++entradas;
    } catch (const FalloPaquete &) {
        // Those before the fault: whoever reads the zip finds the fault where it is.
    }
    return entradas;
}

void LectorPaquete::Cierre::operator()(archive *a) const noexcept
{
    la().archive_read_free(a);
}

LectorPaquete::LectorPaquete(std::shared_ptr<FuenteBytes> fuente, FormatoPaquete formato,
    std::uint64_t desde, Avance *avance)
    : fuente_(std::move(fuente))
    , avance_(avance)
    , formato_(formato)
    , desde_(static_cast<off_t>(desde))
    , bufferEntrada_(std::make_unique_for_overwrite<char[]>(tamBufferPaquete))
{
    abrir();
}

LectorPaquete::LectorPaquete(std::shared_ptr<const std::string> memoria, FormatoPaquete formato,
    std::uint64_t desde, Avance *avance)
    : memoria_(std::move(memoria))
    , avance_(avance)
    , formato_(formato)
    , desde_(static_cast<off_t>(std::min<std::uint64_t>(desde, memoria_->size())))
{
    abrir();
}

ssize_t LectorPaquete::leerEn(off_t donde, char *destino, std::size_t n) const noexcept
{
    if (memoria_) {
        const auto total = static_cast<off_t>(memoria_->size());
        if (donde < 0 || donde >= total)
            return 0;
        const auto m
            = static_cast<std::size_t>(std::min<off_t>(total - donde, static_cast<off_t>(n)));
        std::memcpy(destino, memoria_->data() + donde, m);
        return static_cast<ssize_t>(m);
    }
    if (donde < 0)
        return 0;
    const ssize_t r = fuente_->leerEn(static_cast<std::uint64_t>(donde), destino, n);
    if (r > 0)
        avanzar(avance_);
    return r;
}

off_t LectorPaquete::tamano() const noexcept
{
    if (memoria_)
        return static_cast<off_t>(memoria_->size());
    return fuente_->tamano();
}

LectorPaquete::LocaleUtf8::LocaleUtf8() noexcept
{
    if (const locale_t l = localeUtf8())
        anterior = uselocale(l);
}

LectorPaquete::LocaleUtf8::~LocaleUtf8()
{
    if (anterior)
        uselocale(static_cast<locale_t>(anterior));
}

void LectorPaquete::abrir()
{
    archivo_.reset(la().archive_read_new());
    if (!archivo_)
        throw std::bad_alloc();
    archive *a = archivo_.get();
    // Each name its own readers: with every format on, a text file named x.zip reads as
    // an mtree listing without an error.
    switch (formato_) {
    case FormatoPaquete::zip:
        la().archive_read_support_format_zip(a);
        break;
    case FormatoPaquete::sieteZip:
        la().archive_read_support_format_7zip(a);
        break;
    case FormatoPaquete::cab:
        la().archive_read_support_format_cab(a);
        break;
    case FormatoPaquete::rar:
        la().archive_read_support_format_rar(a);
        la().archive_read_support_format_rar5(a);
        break;
    case FormatoPaquete::tar:
        la().archive_read_support_format_tar(a);
        la().archive_read_support_filter_all(a);
        break;
    case FormatoPaquete::iso:
        la().archive_read_support_format_iso9660(a);
        break;
    case FormatoPaquete::instalador:
        // The seekable reader finds the zip from its directory at the end, wherever the
        // program's code before it ends.
        la().archive_read_support_format_zip_seekable(a);
        break;
    }
    la().archive_read_set_callback_data(a, this);
    la().archive_read_set_read_callback(a, &CallbacksPaquete::leer);
    // Seeks in the pack's own bytes: zip and 7z find their directories at the end. Entry
    // data is passed over by seeking only in zip (see pasar()).
    la().archive_read_set_seek_callback(a, &CallbacksPaquete::buscar);
    la().archive_read_set_skip_callback(a, &CallbacksPaquete::saltar);
    const int r = la().archive_read_open1(a);
    if (r != ARCHIVE_OK)
        throw fallo(r);
    const LeerEn leer = [this](off_t donde, char *destino, std::size_t n) {
        return leerEn(desde_ + donde, destino, n);
    };
    cortado_ = formato_ == FormatoPaquete::zip && zipSinDirectorio(leer, tamano() - desde_);
}

LectorPaquete::~LectorPaquete()
{
    archivo_.reset();
}

FalloPaquete LectorPaquete::fallo(int resultado) const
{
    archive *a = archivo_.get();
    const char *texto = la().archive_error_string(a);
    const std::string mensaje = texto ? texto : "";
    const bool fatal = resultado == ARCHIVE_FATAL;
    if (const auto codec = codecEn(mensaje)) {
        std::string id = *codec;
        std::transform(id.begin(), id.end(), id.begin(),
            [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        if (id == "6f10701")
            return FalloPaquete("cifrado con contraseña", fatal);
        for (const auto &c : codecs) {
            if (id == c.id)
                return FalloPaquete(
                    std::string("método de compresión no admitido (") + c.nombre + ")", fatal);
        }
        std::string mayus = *codec;
        std::transform(mayus.begin(), mayus.end(), mayus.begin(),
            [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
        return FalloPaquete("método de compresión no admitido (" + mayus + ")", fatal);
    }
    if (const auto metodo = metodoZipEn(mensaje))
        return FalloPaquete("método de compresión no admitido (" + *metodo + ")", fatal);
    const LeerEn leer = [this](off_t donde, char *destino, std::size_t n) {
        return leerEn(desde_ + donde, destino, n);
    };
    if (formato_ == FormatoPaquete::sieteZip && fatal && sieteZipCorto(leer, tamano() - desde_))
        return FalloPaquete("el archivo está truncado", true);
    if (contiene(mensaje, "ncrypt") || contiene(mensaje, "assphrase"))
        return FalloPaquete("cifrado con contraseña", fatal);
    if (mensaje.empty() || contiene(mensaje, "runcated") || contiene(mensaje, "remature end"))
        return FalloPaquete("el archivo está truncado", fatal);
    // An entry's data that ends with the file, the decoder wanting more.
    if (entrada_ && fatal && finArchivo_)
        return FalloPaquete("el archivo está truncado", fatal);
    if (contiene(mensaje, "nsupported") && contiene(mensaje, "ompression"))
        return FalloPaquete("método de compresión no admitido", fatal);
    if (entrada_)
        return FalloPaquete("datos dañados en " + nombreEntrada_, fatal);
    return FalloPaquete(
        std::string("no es un archivo ") + nombreFormato(formato_) + " válido", true);
}

std::optional<LectorPaquete::Entrada> LectorPaquete::siguiente()
{
    pendiente_ = nullptr;
    quedan_ = 0;
    finDatos_ = false;
    archive_entry *e = nullptr;
    const int r = la().archive_read_next_header(archivo_.get(), &e);
    if (r == ARCHIVE_EOF) {
        entrada_ = nullptr;
        if (cortado_)
            throw FalloPaquete("el archivo está truncado", true);
        return std::nullopt;
    }
    if (r < ARCHIVE_WARN) {
        FalloPaquete f = fallo(r);
        entrada_ = nullptr;
        throw f;
    }
    entrada_ = e;
    Entrada entrada;
    if (const char *nombre = la().archive_entry_pathname(e))
        entrada.nombre = nombre;
    else if (const wchar_t *ancho = la().archive_entry_pathname_w(e))
        entrada.nombre = utf8DeAncho(ancho);
    nombreEntrada_ = entrada.nombre;
    const auto tipo = la().archive_entry_filetype(e);
    entrada.carpeta = tipo == AE_IFDIR;
    entrada.regular = tipo == AE_IFREG;
    if (la().archive_entry_size_is_set(e) && la().archive_entry_size(e) >= 0)
        entrada.tamano = static_cast<std::uint64_t>(la().archive_entry_size(e));
    return entrada;
}

std::size_t LectorPaquete::leer(char *destino, std::size_t maximo)
{
    while (quedan_ == 0) {
        if (finDatos_)
            return 0;
        const void *bloque = nullptr;
        std::size_t tam = 0;
        la_int64_t desplazamiento = 0;
        const int r = la().archive_read_data_block(archivo_.get(), &bloque, &tam, &desplazamiento);
        if (r == ARCHIVE_EOF) {
            finDatos_ = true;
            return 0;
        }
        if (r < ARCHIVE_WARN)
            throw fallo(r);
        // A warning on the data is its checksum: the entry is damaged, the pack readable.
        if (r == ARCHIVE_WARN)
            throw FalloPaquete("datos dañados en " + nombreEntrada_, false);
        avanzar(avance_);
        pendiente_ = static_cast<const char *>(bloque);
        quedan_ = tam;
    }
    const std::size_t n = std::min(maximo, quedan_);
    std::memcpy(destino, pendiente_, n);
    pendiente_ += n;
    quedan_ -= n;
    return n;
}

bool LectorPaquete::pasar(const std::function<bool()> &parar)
{
    if (formato_ == FormatoPaquete::zip) {
        const int r = la().archive_read_data_skip(archivo_.get());
        if (r < ARCHIVE_WARN)
            throw fallo(r);
        finDatos_ = true;
        return true;
    }
    quedan_ = 0;
    while (!finDatos_) {
        if (parar())
            return false;
        const void *bloque = nullptr;
        std::size_t tam = 0;
        la_int64_t desplazamiento = 0;
        const int r = la().archive_read_data_block(archivo_.get(), &bloque, &tam, &desplazamiento);
        if (r == ARCHIVE_EOF)
            finDatos_ = true;
        else if (r < ARCHIVE_WARN)
            throw fallo(r);
        else if (r == ARCHIVE_WARN)
            throw FalloPaquete("datos dañados en " + nombreEntrada_, false);
        avanzar(avance_);
    }
    return true;
}

} // namespace plataforma
