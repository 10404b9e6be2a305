// SPDX-License-Identifier: MIT
#include "escaneoCarpeta.h"

#include "util/busqueda.h"
#include "util/escaneo.h"
#include "util/estado.h"
#include "util/mayusculas.h"

#include "plataforma/entrada.h"
#include "plataforma/error.h"
#include "plataforma/mensajes.h"

#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>

namespace util {

namespace {

// Converts whatever was caught to the platform's own error, so a folder that can't be listed, a
// file that can't be opened and a match that can't be recorded are all shown in the same box.
void avisarErrorLectura(const std::exception &e)
{
    const auto error = plataforma::errorDesdeExcepcion(e);
    // Refused access ends here without a box. The callers still act on the error: a folder refused
    // at listing still makes escanearCarpeta return false.
    if (error.numero() == plataforma::errPermisoDenegado)
        return;
    plataforma::MsgBox("Error al leer archivos\r\n\r\n" + std::to_string(error.numero()) + ":"
            + error.descripcion(),
        plataforma::vbCritical, "Error");
}

void registrarCoincidencia(
    VentanaBusqueda &frmBusqueda, const plataforma::File &archivo, const std::string &mostrada)
{
    // Tested before anything changes: at 2147483647 the increment would overflow a signed integer,
    // so the error is thrown with the count and both boxes untouched.
    if (numCoincidencias == std::numeric_limits<std::int32_t>::max())
        throw plataforma::errorNumero(plataforma::errDesbordamiento);
    // Counted before the boxes are written, so a throw from them leaves the match in the count.
    ++numCoincidencias;
    agregarResultado(
        frmBusqueda.txtResultados, crearFso().GetFileName(archivo.Path()) + ": " + mostrada);
    agregarArchivo(frmBusqueda.txtArchivos, archivo);
    if (frmBusqueda.oyente)
        frmBusqueda.oyente->coincidencia(archivo.Path(), mostrada);
}

// How long a file being read when the stop is first seen may still be read.
constexpr std::chrono::milliseconds graciaTrasParada(200);

// What the scan of one file needs of the window's thread: the window's pump, and the stop
// flag with the grace a file being read still gets after the stop is first seen.
class ReceptorVentana final : public ReceptorEscaneo
{
public:
    explicit ReceptorVentana(plataforma::BombaEventos &bomba) noexcept
        : bomba_(bomba)
    { }

    void bombear(std::size_t veces) override { bomba_.DoEventsVeces(veces); }

    // The grace runs from the first call that sees the flag raised, not from the moment it was
    // raised. That call returns false, as does one exactly 200 ms later; one at 201 ms returns
    // true.
    bool abandonar() override
    {
        if (detenerBusqueda != verdadero)
            return false;
        const auto ahora = std::chrono::steady_clock::now();
        if (!paradaVista_)
            paradaVista_ = ahora;
        return ahora - *paradaVista_ > graciaTrasParada;
    }

private:
    plataforma::BombaEventos &bomba_;
    std::optional<std::chrono::steady_clock::time_point> paradaVista_;
};

// The folder's files read here and now, on the window's thread.
class OrigenLocal final : public detalle::OrigenArchivos
{
public:
    OrigenLocal(VentanaBusqueda &frmBusqueda, plataforma::Folder &carpeta,
        const std::string &extension, const std::string &patron)
        : frmBusqueda_(frmBusqueda)
        , carpeta_(carpeta)
        , extension_(mayusculas(extension))
        , patron_(patron)
    { }

    const plataforma::Archivos &archivos() override
    {
        // `carpeta_` is a reference, so the fresh lookup also replaces the caller's Folder. What
        // these two calls throw is caught in escanearCarpeta.
        carpeta_ = crearFso().GetFolder(carpeta_.Path());
        contenido_ = carpeta_.Leer();
        return contenido_.archivos;
    }

    // The subfolders that the same reading found.
    plataforma::Carpetas subcarpetas() { return std::move(contenido_.subcarpetas); }

    bool esSetup(std::size_t i) override
    {
        // Both sides are in capitals, the wanted one since the constructor, so "inf" matches "INF"
        // and "Inf".
        return mayusculas(fso->GetExtensionName(contenido_.archivos[i].Path())) == extension_;
    }

    // The second index goes unnamed because files are opened here by their place in the listing. A
    // result is returned even on failure, with the error in `errorApertura`.
    std::optional<detalle::ArchivoEscaneado> escanear(
        std::size_t i, std::size_t, bool buscar) override
    {
        detalle::ArchivoEscaneado r;
        int numero = 0;
        try {
            numero = tabla_.FreeFile();
            tabla_.Open(numero, contenido_.archivos[i].Path());
            ReceptorVentana receptor(frmBusqueda_.bomba);
            r.escaneo = escanearArchivo(tabla_.archivo(numero), patron_, buscar, receptor);
        } catch (const std::exception &e) {
            r.errorApertura = plataforma::errorDesdeExcepcion(e);
        }
        // Reached after a failure too, since the catch above doesn't rethrow.
        tabla_.Close(numero);
        return r;
    }

private:
    VentanaBusqueda &frmBusqueda_;
    plataforma::Folder &carpeta_;
    std::string extension_;
    PatronBuscado patron_;
    plataforma::Folder::Contenido contenido_;
    plataforma::TablaArchivos tabla_;
};

} // namespace

// False means only that the listing failed. A stop, a file's error or a match that couldn't be
// recorded still gives true.
bool detalle::escanearCarpeta(VentanaBusqueda &frmBusqueda, OrigenArchivos &origen)
{
    bool encontrado = false;
    const plataforma::Archivos *archivos = nullptr;
    try {
        archivos = &origen.archivos();
    } catch (const std::exception &e) {
        avisarErrorLectura(e);
        return false;
    }
    std::size_t k = 0;
    for (std::size_t i = 0; i < archivos->size(); ++i) {
        if (detenerBusqueda == verdadero)
            break;
        if (!origen.esSetup(i))
            continue;
        // `k` counts setup files alone: with a.txt, b.inf and c.inf, the calls get (1, 0) and (2,
        // 1). Once a match is recorded, later files are still scanned, with `buscar` false, so
        // their errors are still shown.
        const auto archivo = origen.escanear(i, k++, !encontrado);
        if (!archivo)
            continue;
        if (archivo->errorApertura) {
            avisarErrorLectura(*archivo->errorApertura);
            continue;
        }
        // A match read before a read error is listed before the error is shown.
        if (archivo->escaneo.linea && !encontrado) {
            try {
                registrarCoincidencia(frmBusqueda, (*archivos)[i], *archivo->escaneo.linea);
            } catch (const std::exception &e) {
                avisarErrorLectura(e);
                origen.terminar();
                return true;
            }
            encontrado = true;
        }
        if (archivo->escaneo.error)
            avisarErrorLectura(*archivo->escaneo.error);
    }
    return true;
}

// Null when the folder couldn't be listed, which differs from an empty list: a folder with no
// subfolders.
std::optional<plataforma::Carpetas> buscarEnArchivos(VentanaBusqueda &frmBusqueda,
    plataforma::Folder &carpeta, const std::string &extension, const std::string &patron)
{
    OrigenLocal origen(frmBusqueda, carpeta, extension, patron);
    if (!detalle::escanearCarpeta(frmBusqueda, origen))
        return std::nullopt;
    return origen.subcarpetas();
}

// The first text goes in bare and later ones between line breaks: "a", then "b", gives
// "a\r\nb\r\n". The 4 reserved are those two breaks.
void agregarResultado(plataforma::CajaSalida &caja, const std::string &texto)
{
    if (caja.vacia()) {
        caja.setText(texto);
        return;
    }
    std::string entrada;
    entrada.reserve(texto.size() + 4);
    entrada += "\r\n";
    entrada += texto;
    entrada += "\r\n";
    caja.agregar(entrada);
}

void agregarArchivo(plataforma::CajaSalida &caja, const std::string &valor)
{
    if (caja.vacia()) {
        caja.setText(valor);
        return;
    }
    std::string entrada;
    entrada.reserve(valor.size() + 2);
    entrada += "\r\n";
    entrada += valor;
    caja.agregar(entrada);
}

// Lowers the stop flag as well, so a stop asked for before this call is forgotten.
void reiniciarBusqueda(plataforma::CajaSalida &txtResultados, plataforma::CajaSalida &txtArchivos)
{
    numCoincidencias = 0;
    detenerBusqueda = falso;
    txtResultados.setText(std::string());
    txtArchivos.setText(std::string());
}

} // namespace util
