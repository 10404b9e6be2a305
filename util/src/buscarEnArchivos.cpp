#include "util/busqueda.h"

#include "util/coincidencia.h"
#include "util/estado.h"
#include "util/mayusculas.h"

#include "plataforma/entrada.h"
#include "plataforma/error.h"
#include "plataforma/mensajes.h"

#include <cstddef>
#include <limits>
#include <optional>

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

// The pattern as its characters stand in UTF-16 text of either byte order, compared as
// bytes: a zero between every two of them. A decoded line holds the pattern exactly when
// its units do, as long as the pattern is ASCII; otherwise there is none, and UTF-16 text
// is compared line by line.
std::optional<Patron> patronUtf16(const std::string &patron)
{
    std::string ancho;
    for (const char c : patron) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::nullopt;
        if (!ancho.empty())
            ancho += '\0';
        ancho += c;
    }
    return Patron(ancho);
}

// How many bytes of the lines already buffered for file `numero` hold no window equal to
// the pattern, counted in whole lines from the next one: all of them, or those before the
// line of the first match. They are compared as one text; a window that spans a line break
// does not matter, as it only makes the count shorter.
std::size_t bytesSinCoincidencia(plataforma::TablaArchivos &tabla, int numero,
    const Patron &buscado, const std::optional<Patron> &buscadoUtf16)
{
    const std::string_view tramo = tabla.LineasEnBuffer(numero);
    if (tramo.empty())
        return 0;
    const Patron *patron = &buscado;
    if (tabla.EsUtf16(numero)) {
        if (!buscadoUtf16)
            return 0;
        patron = &*buscadoUtf16;
    }
    const std::size_t primera = patron->primera(tramo);
    if (primera == std::string_view::npos)
        return tramo.size();
    return tabla.InicioDeLinea(numero, tramo, primera);
}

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
    const std::optional<Patron> buscadoUtf16 = patronUtf16(patron);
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
            while (!tabla.Eof(numero)) {
                // Lines known to hold no match are passed over together: nothing but the
                // pump, once for each of them, would come of reading them one by one.
                const std::size_t limpios
                    = bytesSinCoincidencia(tabla, numero, buscado, buscadoUtf16);
                if (limpios > 0) {
                    frmBusqueda.bomba.DoEventsVeces(tabla.PasarLineas(numero, limpios));
                    continue;
                }
                frmBusqueda.bomba.DoEvents();
                const std::string_view linea = tabla.LineInput(numero);
                if (buscado.aparece(linea) && encontrado == falso) {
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
