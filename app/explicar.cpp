// SPDX-License-Identifier: MIT
#include "explicar.h"

#include "busquedaConsola.h"
#include "formatoSalida.h"
#include "lineaComandos.h"
#include "nombreOrden.h"

#include "util/candidatos.h"
#include "util/hilos.h"
#include "util/idsDispositivo.h"
#include "util/mayusculas.h"
#include "util/rango.h"

#include "plataforma/error.h"
#include "plataforma/lectorBytes.h"
#include "plataforma/terminal.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string_view>

namespace {

// Finds which drivers in a folder match a device and writes them ranked, or writes the best one
// for each ID of a list. The arguments first become an OrdenExplicar, where only their syntax is
// judged. peticionDesde then checks the values and turns them into device ID lists, and
// util::buscarCandidatos matches these against the folder. Its results come back by device index,
// so the IDs, the devices and the results must keep the same order. Listings go to standard
// output, while warnings and errors go to standard error through error().
void escribir(std::FILE *flujo, std::string_view texto)
{
    // The count that fwrite returns is dropped here. ejecutarExplicar asks salidaEscrita() once,
    // after the last write, so a caller that writes to stdout must still end with that check.
    std::fwrite(texto.data(), 1, texto.size(), flujo);
}

// An option that takes a value: "--opcion VALOR" or "--opcion=VALOR".
struct ConValor
{
    const char *nombre;
    // A plain function pointer, so the lambdas of the table can't capture anything; all they
    // change is the order they are given.
    void (*aplicar)(OrdenExplicar &orden, const std::string &valor);
};

// Repeating an option differs by row: --id and --compatible add to their lists, keeping the order
// given, while for -f, --objetivo and --clase the last value replaces the earlier ones.
constexpr ConValor opcionesConValor[] = {
    {"-f",
        [](OrdenExplicar &o, const std::string &v) {
            o.lista = true;
            o.archivoLista = v;
        }},
    {"--objetivo", [](OrdenExplicar &o, const std::string &v) { o.objetivo = v; }},
    {"--clase", [](OrdenExplicar &o, const std::string &v) { o.clase = v; }},
    {"--id", [](OrdenExplicar &o, const std::string &v) { o.ids.push_back(v); }},
    {"--compatible", [](OrdenExplicar &o, const std::string &v) { o.compatibles.push_back(v); }},
};

// A PCI part given on the command line: `nombre` for the message, its digits.
struct ParteHex
{
    const char *nombre;
    std::size_t digitos;
};
// In the order of the operands after CARPETA: operand i is checked against entry i - 1. A new part
// needs its place here and a higher operand limit in peticionDesde.
constexpr ParteHex partesPci[] = {{"VEN", 4}, {"DEV", 4}, {"SUBSYS", 8}, {"REV", 2}};

std::string digitos(std::size_t n)
{
    return std::to_string(n) + (n == 1 ? " dígito hexadecimal" : " dígitos hexadecimales");
}

// What the command line asks for, in the ranking's own terms.
struct Peticion
{
    std::string carpeta;
    util::Objetivo objetivo;
    std::vector<std::string> ids; // as given, one per device (-f), or the device's own
    // Parallel to `ids`: entry d of both is the same device. With -f both stay empty until
    // ejecutarExplicar has read the list.
    std::vector<util::IdsDispositivo> dispositivos;
};

// Returns the message for the first thing wrong, or nothing when `p` is ready. On an error `p` may
// be half filled and must not be used. The three forms are tried in turn: a list, --id, and then
// the PCI parts as operands.
std::optional<std::string> peticionDesde(const OrdenExplicar &o, Peticion &p)
{
    const auto objetivo = util::leerObjetivo(o.objetivo);
    if (!objetivo)
        return "objetivo no válido: «" + o.objetivo
            + "» (x86, amd64 o arm64, y si acaso :mayor.menor[.compilación])";
    p.objetivo = *objetivo;
    if (o.clase && !util::esHex(*o.clase, 6))
        return "--clase no válida: «" + *o.clase + "» (CCSSPP, " + digitos(6) + ")";
    // Checked before the forms are told apart, so -f with --compatible alone gets this message
    // too.
    if (!o.compatibles.empty() && o.ids.empty())
        return "--compatible va con --id";
    if (o.lista) {
        if (!o.ids.empty() || o.clase)
            return o.ids.empty() ? "-f no lleva --clase" : "-f no lleva --id";
        if (o.operandos.size() != 1)
            return o.operandos.empty() ? "falta CARPETA" : "sobran argumentos tras CARPETA";
        p.carpeta = o.operandos[0];
        // The list itself is not opened here; the devices are added once the whole command line
        // has proved right.
        return std::nullopt;
    }
    if (!o.ids.empty()) {
        if (o.clase)
            return "--clase no va con --id";
        if (o.operandos.size() != 1)
            return o.operandos.empty() ? "falta CARPETA" : "sobran argumentos tras CARPETA";
        util::IdsDispositivo d;
        // One loop serves both lists, and the address of the list tells which one is being read:
        // it picks the option named in the message and the vector filled. Uppercasing changes each
        // ID but not its place in the list.
        for (const auto *lista : {&o.ids, &o.compatibles})
            for (const std::string &id : *lista) {
                if (id.empty())
                    return std::string(lista == &o.ids ? "--id" : "--compatible") + " vacío";
                (lista == &o.ids ? d.hardware : d.compatibles).push_back(util::mayusculas(id));
            }
        p.carpeta = o.operandos[0];
        // hardware[0] exists because this branch needs at least one --id and an empty one has
        // already returned. The copy has to be taken before `d` is moved away on the next line.
        p.ids.push_back(d.hardware[0]);
        p.dispositivos.push_back(std::move(d));
        return std::nullopt;
    }
    // Three to five operands: CARPETA VEN DEV, then SUBSYS, then REV. They go by position, so REV
    // can't be given without SUBSYS: in "drv 8086 1234 02" the "02" is checked as an 8-digit
    // SUBSYS and the message names SUBSYS.
    if (o.operandos.size() < 3)
        return o.operandos.empty() ? "faltan CARPETA, VEN y DEV" : "faltan argumentos";
    if (o.operandos.size() > 5)
        return "sobran argumentos";
    for (std::size_t i = 1; i < o.operandos.size(); ++i) {
        // The limit of five operands above keeps i - 1 within the four entries of partesPci.
        const ParteHex &parte = partesPci[i - 1];
        if (!util::esHex(o.operandos[i], parte.digitos))
            return std::string(parte.nombre) + " no válido: «" + o.operandos[i] + "» ("
                + digitos(parte.digitos) + ")";
    }
    p.carpeta = o.operandos[0];
    // An operand that was not given becomes nullopt rather than an empty string, so idsPci can
    // tell that the part is missing.
    const auto operando = [&](std::size_t i) {
        return i < o.operandos.size() ? std::optional(o.operandos[i]) : std::nullopt;
    };
    auto d = util::idsPci({o.operandos[1], o.operandos[2], operando(3), operando(4), o.clase});
    // When there is no hardware ID the device is named by its first compatible one. at() throws if
    // that list were empty as well, where [] would read past its end.
    p.ids.push_back(d.hardware.empty() ? d.compatibles.at(0) : d.hardware[0]);
    p.dispositivos.push_back(std::move(d));
    return std::nullopt;
}

// The IDs of a list, one per line: what comes before a tab, trimmed; empty lines skipped.
std::vector<std::string> idsDeLista(std::string_view texto)
{
    std::vector<std::string> ids;
    while (!texto.empty()) {
        // A last line without a newline gives npos: substr then takes all that is left and
        // remove_prefix empties the text, which ends the loop.
        const std::size_t fin = texto.find('\n');
        std::string_view linea = texto.substr(0, fin);
        texto.remove_prefix(fin == std::string_view::npos ? texto.size() : fin + 1);
        // The tab is cut before trimming, so in "ID<tab>name\r\n" the carriage return goes with
        // the name; in "ID\r\n" the trimming below removes it. A line that starts with a tab ends
        // up empty and is skipped. Repeated IDs are kept, each with its own result.
        linea = linea.substr(0, linea.find('\t'));
        while (!linea.empty() && (linea.back() == '\r' || linea.back() == ' '))
            linea.remove_suffix(1);
        while (!linea.empty() && linea.front() == ' ')
            linea.remove_prefix(1);
        if (!linea.empty())
            ids.emplace_back(linea);
    }
    return ids;
}

std::string opcionalJson(const std::optional<std::string> &texto)
{
    // An absent text gives null and an empty one gives "", so a reader of the JSON can tell them
    // apart.
    return texto ? cadenaJson(plataforma::comoLoMuestraUnControl(*texto)) : "null";
}

std::string numeroJson(const std::optional<unsigned> &n)
{
    // Written in decimal, since JSON has no hexadecimal numbers.
    return n ? std::to_string(*n) : "null";
}

const char *siNo(bool valor)
{
    return valor ? "true" : "false";
}

std::optional<std::string> fecha(const util::Candidato &c)
{
    return c.driverVer.fecha ? std::optional(util::textoFecha(*c.driverVer.fecha)) : std::nullopt;
}

std::optional<std::string> version(const util::Candidato &c)
{
    return c.driverVer.version ? std::optional(util::textoVersion(*c.driverVer.version))
                               : std::nullopt;
}

} // namespace

// Ends without a newline so that it can also be nested as the value of "mejor"; callers add their
// own. The path goes through archivoJson because its bytes may not be UTF-8, while the optional
// texts are first converted to what a control would show.
std::string candidatoJson(const util::Candidato &c)
{
    std::string s = "{\"archivo\":" + archivoJson(c.ruta);
    s += ",\"linea\":" + std::to_string(c.linea);
    s += ",\"descripcion\":" + opcionalJson(c.descripcion);
    s += ",\"fabricante\":" + opcionalJson(c.fabricante);
    s += ",\"seccion\":" + opcionalJson(c.seccion);
    s += ",\"instalacion\":" + opcionalJson(c.instalacion);
    s += std::string(",\"aplica\":") + siNo(c.aplica);
    s += ",\"motivo\":" + cadenaJson(c.motivo);
    s += std::string(",\"tipo\":\"") + util::textoTipo(c.tipo) + "\"";
    // This ID and the next are plain strings that become optionals in the call, so they are
    // written as strings even when empty, never as null.
    s += ",\"id_dispositivo\":" + opcionalJson(c.idDispositivo);
    s += ",\"id_inf\":" + opcionalJson(c.idInf);
    s += ",\"identificador\":" + numeroJson(c.identificador);
    s += ",\"caracteristica\":" + numeroJson(c.caracteristica);
    s += ",\"fecha\":" + opcionalJson(fecha(c));
    s += ",\"version\":" + opcionalJson(version(c));
    s += ",\"proveedor\":" + opcionalJson(c.proveedor);
    s += ",\"clase\":" + opcionalJson(c.clase);
    s += std::string(",\"catalogo\":") + siNo(c.catalogo);
    s += std::string(",\"extension\":") + siNo(c.extension);
    s += std::string(",\"elegido\":") + siNo(c.elegido);
    s += "}";
    return s;
}

std::string textoCatalogo(const util::Candidato &c)
{
    return c.catalogo ? "catálogo presente (no verificado)" : "sin CatalogFile";
}

std::string textoDriverVer(const util::Candidato &c)
{
    return fecha(c).value_or("sin fecha") + ", " + version(c).value_or("sin versión");
}

namespace { } // namespace

std::string bloqueCandidato(const util::Candidato &c)
{
    const auto campo = [](const char *nombre, const std::optional<std::string> &valor) {
        // Padded by characters, not bytes: the names have accents.
        std::string linea = std::string("  ") + nombre;
        std::size_t ancho = 0;
        for (const char ch : linea)
            ancho += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
        linea += std::string(ancho < 16 ? 16 - ancho : 1, ' ');
        return linea + plataforma::comoLoMuestraUnControl(valor.value_or("(no consta)")) + "\n";
    };
    std::string s;
    // A candidate without a rank is headed as a mention, so the "elegiría" mark can only appear
    // beside a rank.
    if (const auto rango = util::textoRango(c))
        s += *rango + (c.elegido ? "  Windows elegiría este" : "") + "\n";
    else
        s += "mención\n";
    // The INF's ID is added after " = " only when it differs from the device's, so an exact match
    // shows the ID once.
    if (c.esModelo())
        s += campo("coincide:",
            std::string(util::textoTipo(c.tipo)) + ", " + c.idDispositivo
                + (c.idDispositivo == c.idInf ? "" : " = " + c.idInf));
    else
        s += campo("menciona:", c.idDispositivo);
    s += campo("aplica:", std::string(c.aplica ? "sí, " : "no, ") + c.motivo);
    if (c.esModelo()) {
        s += campo("descripción:", c.descripcion);
        s += campo("fabricante:", c.fabricante);
        s += campo("sección:", c.seccion);
        s += campo("instalación:", c.instalacion);
    } else {
        s += campo("sección:", c.seccion);
        s += campo("línea:", c.textoLinea);
    }
    s += campo("proveedor:", c.proveedor);
    s += campo("clase:", c.clase);
    s += campo("DriverVer:", textoDriverVer(c));
    s += campo("firma:", "?? " + textoCatalogo(c));
    s += "  ";
    s += c.ruta; // its own bytes, as the search lists it
    s += ':';
    s += std::to_string(c.linea);
    s += '\n';
    return s;
}

namespace { } // namespace

const util::Candidato *elegido(const std::vector<util::Candidato> &candidatos)
{
    // The result points into the caller's vector, so it is valid only while that vector lives and
    // isn't changed.
    for (const auto &c : candidatos)
        if (c.elegido)
            return &c;
    return nullptr;
}

namespace {

void error(const std::string &texto)
{
    // Standard output is flushed first so that, when both streams go to the same place, the
    // message comes after the lines already written.
    std::fflush(stdout);
    escribir(stderr, prefijoOrden() + texto + "\n");
    std::fflush(stderr);
}

// Everything that standard input holds.
std::string leerEntrada()
{
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

} // namespace

bool pideExplicar(const std::vector<std::string> &argumentos)
{
    // Both names must match whole: neither a prefix of --explicar nor "-fLISTA" counts.
    for (const std::string &a : argumentos) {
        if (a == "--")
            return false;
        if (a == "--explicar" || a == "-f")
            return true;
    }
    return false;
}

OrdenExplicar leerArgumentosExplicar(const std::vector<std::string> &argumentos)
{
    OrdenExplicar o;
    bool finOpciones = false;
    bool explicar = false;
    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        const std::string &a = argumentos[i];
        // A lone "-" and an empty argument are operands, and the size is tested first so that a[0]
        // is never read from an empty string. After "--" everything is an operand, even with a
        // leading dash.
        if (finOpciones || a.size() < 2 || a[0] != '-') {
            o.operandos.push_back(a);
            continue;
        }
        if (a == "--") {
            finOpciones = true;
        } else if (a == "--explicar") {
            explicar = true;
        } else if (a == "-s" || a == "--sin-subdirectorios") {
            o.incluirSubdirs = false;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "-h" || a == "--help") {
            o.ayuda = true;
        } else {
            const ConValor *opcion = nullptr;
            std::optional<std::string> valor;
            for (const ConValor &c : opcionesConValor) {
                const std::string nombre = c.nombre;
                if (a == nombre) {
                    opcion = &c;
                    // The next argument is taken whatever it looks like, so "-f -" works and "--id
                    // --json" makes "--json" the ID. Advancing `i` keeps the value from being read
                    // again as an option.
                    if (i + 1 < argumentos.size())
                        valor = argumentos[++i];
                } else if (nombre.starts_with("--") && a.starts_with(nombre + "=")) {
                    opcion = &c;
                    valor = a.substr(nombre.size() + 1);
                }
                // Tests the option and not its value, so a known option at the end of the line is
                // reported as lacking its value instead of as unknown.
                if (opcion)
                    break;
            }
            if (!opcion) {
                o.error = "opción desconocida «" + a + "»";
                return o;
            }
            if (!valor) {
                o.error = "falta el valor de «" + std::string(opcion->nombre) + "»";
                return o;
            }
            opcion->aplicar(o, *valor);
        }
    }
    // Tested after the loop because the two may come in either order.
    if (explicar && o.lista)
        o.error = "--explicar y -f no van juntas";
    return o;
}

int ejecutarExplicar(const std::vector<std::string> &argumentos)
{
    const OrdenExplicar orden = leerArgumentosExplicar(argumentos);
    // Help is answered before the request is checked, so it needs neither CARPETA nor a device,
    // but a syntax error found while reading wins over it.
    if (orden.ayuda && orden.error.empty()) {
        escribir(stdout, textoAyuda());
        return salidaEscrita() ? 0 : 2;
    }
    Peticion peticion;
    std::optional<std::string> mal
        = orden.error.empty() ? peticionDesde(orden, peticion) : std::optional(orden.error);
    if (mal) {
        error(*mal + "\n" + textoPruebeAyuda());
        return 2;
    }
    // Read only now that the arguments are known to be right, so a wrong command line fails at
    // once instead of waiting for standard input to end.
    if (orden.lista) {
        std::string texto;
        if (orden.archivoLista == "-") {
            texto = leerEntrada();
        } else {
            try {
                texto = plataforma::LectorBytes(orden.archivoLista).todo();
            } catch (const plataforma::ErrorEjecucion &e) {
                error(orden.archivoLista + ": " + e.descripcion());
                return 2;
            }
        }
        for (std::string &id : idsDeLista(texto)) {
            // The device is built before the ID is moved, and both vectors grow together to stay
            // parallel.
            peticion.dispositivos.push_back(util::idsDesdeId(id));
            peticion.ids.push_back(std::move(id));
        }
    }

    std::vector<std::vector<util::Candidato>> resultado;
    try {
        // All devices go in one call. The callback only prints its warning: it neither stops the
        // search nor changes the exit status, whereas an ErrorEjecucion ends with 2.
        resultado = util::buscarCandidatos(peticion.carpeta, orden.incluirSubdirs,
            peticion.dispositivos, peticion.objetivo, util::configuracionDelEntorno().hilos,
            [](const std::string &ruta, const std::string &texto) { error(ruta + ": " + texto); });
    } catch (const plataforma::ErrorEjecucion &e) {
        error(peticion.carpeta + ": " + e.descripcion());
        return 2;
    }

    bool alguno = false;
    if (orden.lista) {
        for (std::size_t d = 0; d < resultado.size(); ++d) {
            const util::Candidato *mejor = elegido(resultado[d]);
            alguno = alguno || mejor;
            std::string s;
            if (orden.json) {
                s = "{\"id\":" + cadenaJson(plataforma::comoLoMuestraUnControl(peticion.ids[d]))
                    + ",\"mejor\":" + (mejor ? candidatoJson(*mejor) : "null") + "}\n";
            } else {
                // The text form keeps the ID's own bytes, unlike the JSON one. With a candidate
                // the line has four tab-separated columns: ID, path, DriverVer and rank; without
                // one it has two.
                s = peticion.ids[d] + "\t";
                if (mejor)
                    s += mejor->ruta + "\t" + textoDriverVer(*mejor) + "\t"
                        + util::textoRango(*mejor).value_or("");
                else
                    s += "sin candidato";
                s += "\n";
            }
            escribir(stdout, s);
        }
    } else {
        // Without -f peticionDesde has added exactly one device, so its candidates are the first
        // result.
        const auto &candidatos = resultado.at(0);
        for (std::size_t i = 0; i < candidatos.size(); ++i) {
            const util::Candidato &c = candidatos[i];
            // Mentions are listed but don't count: a listing made only of them still returns 1.
            alguno = alguno || c.esModelo();
            escribir(stdout,
                orden.json ? candidatoJson(c) + "\n" : (i ? "\n" : "") + bloqueCandidato(c));
        }
    }
    // Output that could not be written turns even a successful search into 2, so a cut listing
    // isn't taken for a whole one.
    if (!salidaEscrita()) {
        escribir(stderr, textoSalidaNoEscrita() + "\n");
        return 2;
    }
    return alguno ? 0 : 1;
}

// The default target in this text repeats that of OrdenExplicar::objetivo, and the exit statuses
// those of ejecutarExplicar; they have to be changed together.
std::string textoAyudaExplicar()
{
    return "\n"
           "El controlador que Windows elegiría:\n"
           "  quelvar --explicar [-s] [--json] [--objetivo OBJ] [--clase CCSSPP]\n"
           "          CARPETA VEN DEV [SUBSYS [REV]]\n"
           "  quelvar --explicar [-s] [--json] [--objetivo OBJ] --id ID [--id ID...]\n"
           "          [--compatible ID...] CARPETA\n"
           "  quelvar -f LISTA [-s] [--json] [--objetivo OBJ] CARPETA\n"
           "  --explicar lista cada línea de los .inf que tiene uno de los ids del\n"
           "  dispositivo (VEN y DEV de 4 dígitos hexadecimales, SUBSYS de 8, REV de 2),\n"
           "  ordenadas como las ordena Windows: primero las líneas de modelos, la mejor\n"
           "  primero, y luego las menciones. El rango 0x??GGTHHH: GG la puntuación de la\n"
           "  sección de instalación (FeatureScore), THHH cómo coincidió el id; ?? es la\n"
           "  firma, que desde aquí no se comprueba.\n"
           "  --objetivo x86|amd64|arm64[:mayor.menor[.compilación]] (por defecto\n"
           "  amd64:10.0.26100). --id y --compatible dan las listas del dispositivo tal\n"
           "  cual.\n"
           "  -f LISTA (\"-\": la entrada estándar) da un id de hardware por línea, como los\n"
           "  escribe «quelvar --dispositivos | cut -f1», y escribe el mejor de\n"
           "  cada uno.\n"
           "  Estado de salida: 0 coincidió una línea de modelos (con -f: algún id tiene\n"
           "  candidato), 1 ninguna, 2 argumentos no válidos o un error.\n";
}
