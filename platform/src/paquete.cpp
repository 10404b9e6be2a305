// SPDX-License-Identifier: MIT
#include "plataforma/paquete.h"

#include "plataforma/error.h"

#include "util/utf8.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <locale.h>

#include <unistd.h>

namespace plataforma {

namespace {

// What libarchive reads from the pack's file at a time.
constexpr std::size_t tamBufferPaquete = 64 * 1024;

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
    }
    return "";
}

// libarchive's calls into the pack's file: reads, and for zip seeks and skips.
struct CallbacksPaquete
{
    static la_ssize_t leer(archive *, void *datos, const void **bloque)
    {
        auto &l = *static_cast<LectorPaquete *>(datos);
        for (;;) {
            const ssize_t n = ::read(l.fd_.fd(), l.bufferEntrada_.get(), tamBufferPaquete);
            if (n < 0 && errno == EINTR)
                continue;
            *bloque = l.bufferEntrada_.get();
            return n;
        }
    }
    static la_int64_t saltar(archive *, void *datos, la_int64_t cuanto)
    {
        auto &l = *static_cast<LectorPaquete *>(datos);
        const off_t antes = ::lseek(l.fd_.fd(), 0, SEEK_CUR);
        if (antes < 0)
            return 0;
        const off_t despues = ::lseek(l.fd_.fd(), static_cast<off_t>(cuanto), SEEK_CUR);
        return despues < 0 ? 0 : despues - antes;
    }
    static la_int64_t buscar(archive *, void *datos, la_int64_t desplazamiento, int desde)
    {
        auto &l = *static_cast<LectorPaquete *>(datos);
        const off_t r = ::lseek(l.fd_.fd(), static_cast<off_t>(desplazamiento), desde);
        return r < 0 ? ARCHIVE_FATAL : r;
    }
};

void LectorPaquete::Cierre::operator()(archive *a) const noexcept
{
    archive_read_free(a);
}

LectorPaquete::LectorPaquete(const std::string &ruta, FormatoPaquete formato)
    : fd_(abrirArchivoRegular(ruta))
    , formato_(formato)
    , bufferEntrada_(std::make_unique_for_overwrite<char[]>(tamBufferPaquete))
{
    if (const locale_t l = localeUtf8())
        localeAnterior_ = uselocale(l);
    archivo_.reset(archive_read_new());
    if (!archivo_)
        throw errorNumero(errMemoriaInsuficiente, ruta);
    archive *a = archivo_.get();
    // Each name its own readers: with every format on, a text file named x.zip reads as
    // an mtree listing without an error.
    switch (formato) {
    case FormatoPaquete::zip:
        archive_read_support_format_zip(a);
        break;
    case FormatoPaquete::sieteZip:
        archive_read_support_format_7zip(a);
        break;
    case FormatoPaquete::cab:
        archive_read_support_format_cab(a);
        break;
    case FormatoPaquete::rar:
        archive_read_support_format_rar(a);
        archive_read_support_format_rar5(a);
        break;
    case FormatoPaquete::tar:
        archive_read_support_format_tar(a);
        archive_read_support_filter_all(a);
        break;
    case FormatoPaquete::iso:
        archive_read_support_format_iso9660(a);
        break;
    }
    archive_read_set_callback_data(a, this);
    archive_read_set_read_callback(a, &CallbacksPaquete::leer);
    // Seeks in the pack's own bytes: zip and 7z find their directories at the end. Entry
    // data is passed over by seeking only in zip (see pasar()).
    archive_read_set_seek_callback(a, &CallbacksPaquete::buscar);
    archive_read_set_skip_callback(a, &CallbacksPaquete::saltar);
    const int r = archive_read_open1(a);
    if (r != ARCHIVE_OK)
        throw fallo(r);
}

LectorPaquete::~LectorPaquete()
{
    archivo_.reset();
    if (localeAnterior_)
        uselocale(static_cast<locale_t>(localeAnterior_));
}

FalloPaquete LectorPaquete::fallo(int resultado) const
{
    archive *a = archivo_.get();
    const char *texto = archive_error_string(a);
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
    if (contiene(mensaje, "ncrypt") || contiene(mensaje, "assphrase"))
        return FalloPaquete("cifrado con contraseña", fatal);
    if (mensaje.empty() || contiene(mensaje, "runcated") || contiene(mensaje, "remature end"))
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
    const int r = archive_read_next_header(archivo_.get(), &e);
    if (r == ARCHIVE_EOF) {
        entrada_ = nullptr;
        return std::nullopt;
    }
    if (r < ARCHIVE_WARN) {
        FalloPaquete f = fallo(r);
        entrada_ = nullptr;
        throw f;
    }
    entrada_ = e;
    Entrada entrada;
    if (const char *nombre = archive_entry_pathname(e))
        entrada.nombre = nombre;
    else if (const wchar_t *ancho = archive_entry_pathname_w(e))
        entrada.nombre = utf8DeAncho(ancho);
    nombreEntrada_ = entrada.nombre;
    const auto tipo = archive_entry_filetype(e);
    entrada.carpeta = tipo == AE_IFDIR;
    entrada.regular = tipo == AE_IFREG;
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
        const int r = archive_read_data_block(archivo_.get(), &bloque, &tam, &desplazamiento);
        if (r == ARCHIVE_EOF) {
            finDatos_ = true;
            return 0;
        }
        if (r < ARCHIVE_WARN)
            throw fallo(r);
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
        const int r = archive_read_data_skip(archivo_.get());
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
        const int r = archive_read_data_block(archivo_.get(), &bloque, &tam, &desplazamiento);
        if (r == ARCHIVE_EOF)
            finDatos_ = true;
        else if (r < ARCHIVE_WARN)
            throw fallo(r);
    }
    return true;
}

} // namespace plataforma
