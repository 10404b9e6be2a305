#include "util/busqueda.h"

#include "util/coincidencia.h"
#include "util/estado.h"
#include "util/mayusculas.h"

#include "plataforma/entrada.h"
#include "plataforma/error.h"
#include "plataforma/mensajes.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace util {

namespace {

void avisarErrorLectura(const std::exception &e)
{
    const auto error = plataforma::errorDesdeExcepcion(e);
    if (error.numero() == plataforma::errPermisoDenegado)
        return;
    plataforma::MsgBox("Error al leer archivos\r\n\r\n" + std::to_string(error.numero()) + ":"
            + error.descripcion(),
        plataforma::vbCritical, "Error");
}

// The line as it is listed: a line too long for a text box is cut, never inside a
// UTF-8 sequence, and marked with "…".
std::string lineaMostrada(std::string_view linea)
{
    if (linea.size() <= maxLineaMostrada)
        return std::string(linea);
    std::size_t corte = maxLineaMostrada;
    for (int i = 0; i < 3 && corte > 0 && (static_cast<unsigned char>(linea[corte]) & 0xC0) == 0x80;
         ++i)
        --corte;
    return std::string(linea.substr(0, corte)) + "…";
}

// Compares a run of buffered lines with the pattern at once, so that the lines before its
// first matching window are known to hold none: comparing them one by one would give the
// same answer, line for line, at a cost per line instead of per byte.
class TramoSinAciertos
{
public:
    // Before the next line of file `numero` is read (after its end-of-file test).
    void antesDeLinea(plataforma::TablaArchivos &tabla, int numero, const Patron &patron)
    {
        desde_ = tabla.Posicion(numero);
        if (desde_ < consultarEn_)
            return;
        const std::string_view tramo = tabla.LineasEnBuffer(numero);
        hasta_ = desde_ + tramo.size();
        const std::size_t primera = patron.primera(tramo);
        acierto_ = desde_ + (primera == std::string_view::npos ? tramo.size() : primera);
        // Past the first match the run is compared afresh.
        consultarEn_ = std::min(hasta_, acierto_ + 1);
    }

    // Whether the line just read, `largo` bytes from where antesDeLinea saw it start, may
    // hold a window equal to the pattern: it does not lie in the run, or one of its windows
    // starts at or after the run's first match.
    bool hayQueComparar(std::size_t largo, const Patron &patron) const noexcept
    {
        return desde_ >= hasta_ || desde_ + largo >= acierto_ + patron.largo();
    }

private:
    std::uint64_t desde_ = 0;
    std::uint64_t hasta_ = 0;
    std::uint64_t acierto_ = 0;
    std::uint64_t consultarEn_ = 0;
};

void registrarCoincidencia(
    VentanaBusqueda &frmBusqueda, const plataforma::File &archivo, std::string_view linea)
{
    if (numCoincidencias == std::numeric_limits<std::int32_t>::max())
        throw plataforma::errorNumero(plataforma::errDesbordamiento);
    ++numCoincidencias;
    agregarResultado(frmBusqueda.txtResultados,
        crearFso().GetFileName(archivo.Path()) + ": " + lineaMostrada(linea));
    agregarArchivo(frmBusqueda.txtArchivos, archivo);
}

} // namespace

void buscarEnArchivos(VentanaBusqueda &frmBusqueda, plataforma::Folder &carpeta,
    const std::string &extension, const std::string &patron)
{
    std::int16_t encontrado = falso;
    plataforma::Archivos archivos;
    try {
        carpeta = crearFso().GetFolder(carpeta.Path());
        archivos = carpeta.Files();
    } catch (const std::exception &e) {
        avisarErrorLectura(e);
        return;
    }

    const std::string extensionBuscada = mayusculas(extension);
    const Patron buscado(patron);
    plataforma::TablaArchivos tabla;
    for (const auto &archivo : archivos) {
        if (detenerBusqueda == verdadero)
            break;
        int numero = 0;
        bool terminar = false;
        try {
            if (mayusculas(fso->GetExtensionName(archivo.Path())) != extensionBuscada)
                continue;
            numero = tabla.FreeFile();
            tabla.Open(numero, archivo.Path());
            TramoSinAciertos tramo;
            while (!tabla.Eof(numero)) {
                tramo.antesDeLinea(tabla, numero, buscado);
                frmBusqueda.bomba.DoEvents();
                const std::string_view linea = tabla.LineInput(numero);
                if (tramo.hayQueComparar(linea.size(), buscado) && buscado.aparece(linea)
                    && encontrado == falso) {
                    terminar = true;
                    registrarCoincidencia(frmBusqueda, archivo, linea);
                    terminar = false;
                    encontrado = verdadero;
                }
            }
            tabla.Close(numero);
        } catch (const std::exception &e) {
            // One file's error is that file's alone; the folder's other files are still
            // read. A failure to record a match ends the folder's scan.
            tabla.Close(numero);
            avisarErrorLectura(e);
            if (terminar)
                return;
        }
    }
}

void agregarResultado(plataforma::CajaTexto &caja, const std::string &texto)
{
    if (caja.Text().empty()) {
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

void agregarArchivo(plataforma::CajaTexto &caja, const std::string &valor)
{
    if (caja.Text().empty()) {
        caja.setText(valor);
        return;
    }
    std::string entrada;
    entrada.reserve(valor.size() + 2);
    entrada += "\r\n";
    entrada += valor;
    caja.agregar(entrada);
}

} // namespace util
