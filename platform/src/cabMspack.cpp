// SPDX-License-Identifier: MIT
#include "plataforma/cabMspack.h"

#include <mspack.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace plataforma {

namespace {

// The names libmspack is handed: it opens the cabinet by the first and writes a file's
// data to the second, and our system knows them apart by them.
constexpr const char *nombreEntrada = "entrada";
constexpr const char *nombreSalida = "salida";

} // namespace

// Our mspack_system, with what its callbacks need. libmspack hands the callbacks the
// system itself (open) or a file it opened (the rest).
struct LectorCab::Sistema
{
    mspack_system base {};
    Origen origen;
    std::uint64_t tamano = 0;
    std::function<bool()> parar;
    Avance *avance = nullptr;
    // The piece receiver of the file being decoded.
    const std::function<bool(std::string_view)> *recibir = nullptr;
    bool parado = false;
    bool errorLectura = false;
    mscab_decompressor *cabd = nullptr;
    mscabd_cabinet *cabinas = nullptr;
    mscabd_cabinet *cabina = nullptr;
    // The cabinet's files in stored order, as libmspack holds them.
    std::vector<mscabd_file *> archivos;
};

namespace {

// One file libmspack opened: the cabinet to read, with its own position, or the sink.
struct ArchivoMspack
{
    LectorCab::Sistema *sistema;
    bool salida;
    std::uint64_t posicion = 0;
};

LectorCab::Sistema &sistemaDe(mspack_system *self)
{
    return *reinterpret_cast<LectorCab::Sistema *>(self);
}

mspack_file *abrirMspack(mspack_system *self, const char *nombre, int modo)
{
    LectorCab::Sistema &s = sistemaDe(self);
    const bool salida = std::strcmp(nombre, nombreSalida) == 0;
    if (salida != (modo == MSPACK_SYS_OPEN_WRITE))
        return nullptr;
    if (!salida && std::strcmp(nombre, nombreEntrada) != 0)
        return nullptr;
    return reinterpret_cast<mspack_file *>(new (std::nothrow) ArchivoMspack {&s, salida});
}

ArchivoMspack &archivoDe(mspack_file *file)
{
    return *reinterpret_cast<ArchivoMspack *>(file);
}

// libmspack 0.11 may hand a read a file it never opened (null) for a damaged cabinet:
// every call on a file takes that as an error.
void cerrarMspack(mspack_file *file)
{
    delete reinterpret_cast<ArchivoMspack *>(file);
}

// Up to `n` bytes of the origin from `posicion`: how many, fewer only at its end; -1 when
// the file cannot be read.
long leerOrigen(LectorCab::Sistema &s, std::uint64_t posicion, char *destino, std::size_t n)
{
    if (posicion >= s.tamano)
        return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, s.tamano - posicion));
    if (!s.origen.archivo) {
        std::memcpy(destino, s.origen.memoria.data() + s.origen.desde + posicion, n);
        return static_cast<long>(n);
    }
    std::size_t leidos = 0;
    while (leidos < n) {
        const ssize_t r = s.origen.archivo->leerEn(
            s.origen.desde + posicion + leidos, destino + leidos, n - leidos);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        leidos += static_cast<std::size_t>(r);
    }
    return static_cast<long>(leidos);
}

int leerMspack(mspack_file *file, void *buffer, int bytes)
{
    if (file == nullptr)
        return -1;
    ArchivoMspack &f = archivoDe(file);
    LectorCab::Sistema &s = *f.sistema;
    if (f.salida || bytes < 0)
        return -1;
    if (s.parar && s.parar()) {
        s.parado = true;
        return -1;
    }
    const long n
        = leerOrigen(s, f.posicion, static_cast<char *>(buffer), static_cast<std::size_t>(bytes));
    if (n < 0) {
        s.errorLectura = true;
        return -1;
    }
    f.posicion += static_cast<std::uint64_t>(n);
    if (n > 0)
        avanzar(s.avance);
    return static_cast<int>(n);
}

int escribirMspack(mspack_file *file, void *buffer, int bytes)
{
    if (file == nullptr)
        return -1;
    ArchivoMspack &f = archivoDe(file);
    LectorCab::Sistema &s = *f.sistema;
    if (!f.salida || bytes < 0 || s.recibir == nullptr)
        return -1;
    if (!(*s.recibir)(
            std::string_view(static_cast<const char *>(buffer), static_cast<std::size_t>(bytes)))) {
        s.parado = true;
        return -1;
    }
    avanzar(s.avance);
    return bytes;
}

int buscarMspack(mspack_file *file, off_t desplazamiento, int modo)
{
    if (file == nullptr)
        return -1;
    ArchivoMspack &f = archivoDe(file);
    const std::uint64_t tamano = f.sistema->tamano;
    std::int64_t base = 0;
    switch (modo) {
    case MSPACK_SYS_SEEK_START:
        break;
    case MSPACK_SYS_SEEK_CUR:
        base = static_cast<std::int64_t>(f.posicion);
        break;
    case MSPACK_SYS_SEEK_END:
        base = static_cast<std::int64_t>(tamano);
        break;
    default:
        return -1;
    }
    const std::int64_t destino = base + static_cast<std::int64_t>(desplazamiento);
    if (f.salida || destino < 0 || static_cast<std::uint64_t>(destino) > tamano)
        return -1;
    f.posicion = static_cast<std::uint64_t>(destino);
    return 0;
}

off_t decirMspack(mspack_file *file)
{
    return file == nullptr ? -1 : static_cast<off_t>(archivoDe(file).posicion);
}

// libmspack's warnings are for a person at a console; the reader reports its own faults.
void mensajeMspack(mspack_file *, const char *, ...) { }

// Zeroed: a damaged folder may refer back past what was decoded into the window, and the
// bytes found there must be the same on every reading, never what the heap held before.
void *reservarMspack(mspack_system *, std::size_t bytes)
{
    return std::calloc(1, bytes);
}

void liberarMspack(void *p)
{
    std::free(p);
}

void copiarMspack(void *desde, void *hasta, std::size_t bytes)
{
    std::memcpy(hasta, desde, bytes);
}

// Whether the origin's first bytes are a cabinet's signature.
bool empiezaComoCab(LectorCab::Sistema &s)
{
    char firma[4] {};
    return leerOrigen(s, 0, firma, sizeof firma) == static_cast<long>(sizeof firma)
        && std::memcmp(firma, "MSCF", sizeof firma) == 0;
}

} // namespace

LectorCab::LectorCab(Origen origen, bool buscar, std::function<bool()> parar, Avance *avance)
    : sistema_(std::make_unique<Sistema>())
{
    Sistema &s = *sistema_;
    s.base.open = abrirMspack;
    s.base.close = cerrarMspack;
    s.base.read = leerMspack;
    s.base.write = escribirMspack;
    s.base.seek = buscarMspack;
    s.base.tell = decirMspack;
    s.base.message = mensajeMspack;
    s.base.alloc = reservarMspack;
    s.base.free = liberarMspack;
    s.base.copy = copiarMspack;
    s.base.null_ptr = nullptr;
    s.origen = std::move(origen);
    s.parar = std::move(parar);
    s.avance = avance;

    std::uint64_t total = s.origen.memoria.size();
    if (s.origen.archivo) {
        const off_t t = s.origen.archivo->tamano();
        if (t < 0) {
            fallo_ = FalloCab::leer;
            return;
        }
        total = static_cast<std::uint64_t>(t);
    }
    s.tamano = total > s.origen.desde ? total - s.origen.desde : 0;

    int prueba = MSPACK_ERR_OK;
    MSPACK_SYS_SELFTEST(prueba);
    if (prueba != MSPACK_ERR_OK) {
        fallo_ = FalloCab::leer;
        return;
    }
    s.cabd = mspack_create_cab_decompressor(&s.base);
    if (s.cabd == nullptr) {
        fallo_ = FalloCab::leer;
        return;
    }
    // Bad checksums and offsets are passed over: what can still be decoded is read.
    s.cabd->set_param(s.cabd, MSCABD_PARAM_SALVAGE, 1);
    s.cabd->set_param(s.cabd, MSCABD_PARAM_FIXMSZIP, 1);
    s.cabinas
        = buscar ? s.cabd->search(s.cabd, nombreEntrada) : s.cabd->open(s.cabd, nombreEntrada);
    s.cabina = s.cabinas;
    if (s.cabina == nullptr) {
        const int error = s.cabd->last_error(s.cabd);
        // Too short for a header reads as cut short: it is only that when it begins as one.
        fallo_ = error == MSPACK_ERR_OK || (!buscar && !empiezaComoCab(s)) ? FalloCab::noEsCab
                                                                           : falloDe(error);
        return;
    }
    inicio_ = static_cast<std::uint64_t>(s.cabina->base_offset);
    std::vector<mscabd_folder *> carpetas;
    for (mscabd_folder *c = s.cabina->folders; c != nullptr; c = c->next)
        carpetas.push_back(c);
    for (mscabd_file *a = s.cabina->files; a != nullptr; a = a->next) {
        const auto c = std::find(carpetas.begin(), carpetas.end(), a->folder);
        archivos_.push_back({a->filename, a->length, static_cast<unsigned>(c - carpetas.begin())});
        s.archivos.push_back(a);
    }
}

LectorCab::~LectorCab()
{
    if (sistema_ && sistema_->cabd != nullptr) {
        if (sistema_->cabinas != nullptr)
            sistema_->cabd->close(sistema_->cabd, sistema_->cabinas);
        mspack_destroy_cab_decompressor(sistema_->cabd);
    }
}

FalloCab LectorCab::falloDe(int error) const noexcept
{
    if (sistema_->parado)
        return FalloCab::parado;
    if (sistema_->errorLectura)
        return FalloCab::leer;
    switch (error) {
    case MSPACK_ERR_OK:
        return FalloCab::ninguno;
    case MSPACK_ERR_SIGNATURE:
        return FalloCab::noEsCab;
    case MSPACK_ERR_READ:
    case MSPACK_ERR_SEEK:
        return FalloCab::truncado;
    default:
        return FalloCab::danado;
    }
}

FalloCab LectorCab::extraer(std::size_t i, const std::function<bool(std::string_view)> &recibir)
{
    Sistema &s = *sistema_;
    if (fallo_ != FalloCab::ninguno || i >= archivos_.size())
        return FalloCab::noEsCab;
    mscabd_file *a = s.archivos[i];
    std::uint64_t entregados = 0;
    const std::function<bool(std::string_view)> contar = [&](std::string_view trozo) {
        entregados += trozo.size();
        return recibir(trozo);
    };
    s.recibir = &contar;
    s.parado = false;
    s.errorLectura = false;
    const int error = s.cabd->extract(s.cabd, a, nombreSalida);
    s.recibir = nullptr;
    FalloCab fallo = falloDe(error);
    // Salvaging, libmspack ends a file whose folder gives out early without a word: what
    // was not decoded to its stored length is damaged all the same.
    if (fallo == FalloCab::ninguno && entregados != a->length)
        fallo = FalloCab::danado;
    // A folder cut short may fail as undecodable data before the read that finds the end:
    // it is the cabinet that is short when its header says it is longer than what is here.
    if (fallo == FalloCab::danado && s.cabina->length > s.tamano - inicio_)
        return FalloCab::truncado;
    return fallo;
}

} // namespace plataforma
