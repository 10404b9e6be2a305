// SPDX-License-Identifier: MIT
#include "equipo.h"

#include "busquedaConsola.h"
#include "explicar.h"
#include "formatoSalida.h"
#include "lineaComandos.h"
#include "nombreOrden.h"

#include "util/candidatos.h"
#include "util/dispositivos.h"
#include "util/equipo.h"
#include "util/hilos.h"
#include "util/rango.h"

#include "plataforma/error.h"
#include "plataforma/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string_view>

namespace {

// Answers --dispositivos on the command line: it lists the machine's devices or matches them
// against a folder of drivers. pideEquipo tells whether the arguments ask for this. ejecutarEquipo
// has leerArgumentosEquipo parse them, reads the devices, lets one walk of the folder feed each
// device's running summary, and writes one row per device. Rows go to standard output, while
// messages and the closing count go to standard error. Paths that have written rows end through
// terminar, which turns a failed write into exit status 2.
constexpr std::string_view nombreDispositivos = "--dispositivos";

void escribir(std::FILE *flujo, std::string_view texto)
{
    std::fwrite(texto.data(), 1, texto.size(), flujo);
}

// Standard output is flushed first, so that rows already written come before the message when both
// streams go to the same place.
void error(const std::string &texto)
{
    std::fflush(stdout);
    escribir(stderr, prefijoOrden() + texto + "\n");
    std::fflush(stderr);
}

// "--d" … "--dispositivos": the search's other options start otherwise.
bool nombraDispositivos(std::string_view a) noexcept
{
    // The minimum of three characters keeps out "-" and "--", which are prefixes of the name too.
    return a.size() >= 3 && nombreDispositivos.starts_with(a);
}

std::string textoJson(const std::string &texto)
{
    return cadenaJson(plataforma::comoLoMuestraUnControl(texto));
}

std::string listaJson(const std::vector<std::string> &ids)
{
    std::string s = "[";
    // The comma goes before each element but the first: two ids give ["a","b"], and an empty list
    // gives [].
    for (std::size_t i = 0; i < ids.size(); ++i)
        s += (i ? "," : "") + textoJson(ids[i]);
    return s + "]";
}

// The object of a device as the list writes it, without its closing brace.
std::string inicioJson(const util::Dispositivo &d)
{
    // The brace is left open so that the caller can close it at once or add the search's fields
    // first.
    return "{\"id\":" + textoJson(d.idHardware) + ",\"ids\":" + listaJson(d.ids.hardware)
        + ",\"compatibles\":" + listaJson(d.ids.compatibles)
        + ",\"nombre\":" + textoJson(d.descripcion);
}

void mensajesDeLectura(const util::ListaDispositivos &lista)
{
    for (const auto &mensaje : lista.errores)
        escribir(stderr, mensaje + "\n");
    std::fflush(stderr);
}

// Takes the exit status earned so far and keeps it only if the output was really written;
// otherwise 2 replaces it.
int terminar(int estado)
{
    if (salidaEscrita())
        return estado;
    escribir(stderr, textoSalidaNoEscrita() + "\n");
    return 2;
}

} // namespace

// A request for help or the version wins wherever it stands before "--", so "--dispositivos
// --help" answers false.
bool pideEquipo(const std::vector<std::string> &argumentos)
{
    bool dispositivos = false;
    for (const std::string &a : argumentos) {
        if (a == "--")
            break;
        const bool largaAyudaOVersion = a.size() >= 3
            && (std::string_view("--help").starts_with(a)
                || std::string_view("--version").starts_with(a));
        if (largaAyudaOVersion)
            return false;
        // Short options may be run together, so the letters are looked for anywhere in the
        // argument: "-sh" counts as a request for help.
        if (a.size() >= 2 && a[0] == '-' && a[1] != '-'
            && (a.find('h') != std::string::npos || a.find('V') != std::string::npos))
            return false;
        // The answer waits for the end of the loop, because a later argument may still ask for
        // help.
        dispositivos = dispositivos || nombraDispositivos(a);
    }
    return dispositivos;
}

// Stops at the first bad option and reports it through error. The rules on combinations are
// checked after the loop, once all the operands are known.
OrdenEquipo leerArgumentosEquipo(const std::vector<std::string> &argumentos)
{
    OrdenEquipo o;
    std::vector<std::string> operandos;
    bool finOpciones = false;
    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        const std::string &a = argumentos[i];
        // An empty argument or a lone "-" is an operand, as is everything after "--".
        if (finOpciones || a.size() < 2 || a[0] != '-') {
            operandos.push_back(a);
        } else if (a == "--") {
            finOpciones = true;
        } else if (nombraDispositivos(a)) {
        } else if (a == "-s" || a == "--sin-subdirectorios") {
            o.incluirSubdirs = false;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--csv") {
            o.csv = true;
        } else if (a == "--objetivo") {
            if (i + 1 == argumentos.size()) {
                o.error = "falta el valor de «--objetivo»";
                return o;
            }
            // The next argument is taken as the value whatever it looks like, and the loop then
            // skips it.
            o.objetivo = argumentos[++i];
        } else if (a.starts_with("--objetivo=")) {
            // "--objetivo=" has 11 characters, so "--objetivo=x86" leaves "x86".
            o.objetivo = a.substr(11);
        } else {
            o.error = "opción desconocida «" + a + "»";
            return o;
        }
    }
    // The first rule that is broken gives the message; carpeta is set only when none is.
    if (o.json && o.csv)
        o.error = "--json y --csv no van juntas";
    else if (operandos.size() > 1)
        o.error = "sobra el argumento «" + operandos[1] + "»";
    else if (operandos.size() == 1 && operandos[0].empty())
        o.error = "CARPETA vacía";
    else if (operandos.empty() && (o.csv || o.objetivo || !o.incluirSubdirs))
        o.error = "-s, --csv y --objetivo van con CARPETA";
    else if (!operandos.empty())
        o.carpeta = operandos[0];
    return o;
}

plataforma::OrigenesDispositivos origenesDelEntorno()
{
    plataforma::OrigenesDispositivos origenes;
    // A variable that is set but empty counts as not set, and the default root stays.
    if (const char *sys = std::getenv("QUELVAR_SYSFS"); sys && *sys)
        origenes.raizSys = sys;
    // QUELVAR_PROCFS=/tmp/p makes the sound devices be read from /tmp/p/asound.
    if (const char *proc = std::getenv("QUELVAR_PROCFS"); proc && *proc)
        origenes.raizAsound = std::string(proc) + "/asound";
    return origenes;
}

int ejecutarEquipo(const std::vector<std::string> &argumentos)
{
    const OrdenEquipo orden = leerArgumentosEquipo(argumentos);
    if (!orden.error.empty()) {
        error(orden.error + "\n" + textoPruebeAyuda());
        return 2;
    }
    const auto origenes = origenesDelEntorno();
    // The plain list has a writer of its own. No option is lost here, as the parser refuses -s,
    // --csv and --objetivo without a folder.
    if (!orden.carpeta && !orden.json)
        return terminar(util::listarDispositivos(std::cout, std::cerr, origenes));

    util::Objetivo objetivo;
    if (orden.objetivo) {
        const auto leido = util::leerObjetivo(*orden.objetivo);
        // An unreadable target is refused before the devices are read or the folder is walked.
        if (!leido) {
            error("objetivo no válido: «" + *orden.objetivo
                + "» (x86, amd64 o arm64, y si acaso :mayor.menor[.compilación])\n"
                + textoPruebeAyuda());
            return 2;
        }
        objetivo = *leido;
    }

    const auto lista = util::dispositivosDelEquipo(origenes);
    mensajesDeLectura(lista);
    // What could not be read is an error, as for the list; the rest is still answered.
    const int estadoLectura = lista.errores.empty() ? 0 : 2;
    if (!orden.carpeta) {
        for (const auto &d : lista.dispositivos)
            escribir(stdout, inicioJson(d) + "}\n");
        // Status 1 means a clean reading that found no devices; a reading error keeps its 2.
        if (estadoLectura == 0 && lista.dispositivos.empty())
            return terminar(1);
        return terminar(estadoLectura);
    }

    // Only each device's best candidate is kept, so that memory does not grow with the lines
    // of a large collection.
    std::vector<util::ResumenEnCurso> resultado(lista.dispositivos.size());
    // Without devices the folder is not walked at all, and the run ends below with status 1 or 2.
    if (!lista.dispositivos.empty()) {
        std::vector<util::IdsDispositivo> ids;
        for (const auto &d : lista.dispositivos)
            ids.push_back(d.ids);
        try {
            // Faults in single files are printed as they come and do not change the exit status.
            // Each candidate is moved into the summary of its device, found by its position in
            // ids.
            util::recorrerCandidatos(
                *orden.carpeta, orden.incluirSubdirs, ids, objetivo,
                util::configuracionDelEntorno().hilos,
                [](const std::string &ruta, const std::string &texto) {
                    error(ruta + ": " + texto);
                },
                {}, [&](std::size_t d, util::Candidato &&c) { resultado[d].anadir(std::move(c)); },
                util::ResumenEnCurso::podar);
        } catch (const plataforma::ErrorEjecucion &e) {
            // Leaves before the header or any row is written, so a failed walk puts nothing on
            // standard output.
            error(*orden.carpeta + ": " + e.descripcion());
            return 2;
        }
    }

    if (orden.csv)
        escribir(stdout, std::string(util::cabeceraCsvEquipo) + "\r\n");
    std::size_t conCandidato = 0;
    for (std::size_t i = 0; i < lista.dispositivos.size(); ++i) {
        const util::Dispositivo &d = lista.dispositivos[i];
        const util::ResumenDispositivo r = resultado[i].resumen();
        conCandidato += r.conCandidato();
        std::string s;
        if (orden.csv) {
            s = util::filaCsvEquipo(d.idHardware, d.descripcion, r);
        } else if (orden.json) {
            // A device without a best candidate gets "mejor":null, so the field is present in
            // every object.
            s = inicioJson(d) + ",\"estado\":\"" + util::textoEstado(r.estado)
                + "\",\"candidatos\":" + std::to_string(r.candidatos)
                + ",\"mejor\":" + (r.mejor ? candidatoJson(*r.mejor) : "null") + "}\n";
        } else {
            s = d.idHardware + "\t" + plataforma::comoLoMuestraUnControl(d.descripcion) + "\t"
                + util::textoEstado(r.estado) + "\t" + std::to_string(r.candidatos);
            // A row has four fields, or eight when there is a best candidate. A missing range is
            // written as an empty field, which keeps the match type in the eighth place.
            if (r.mejor)
                s += "\t" + r.mejor->ruta + "\t" + textoDriverVer(*r.mejor) + "\t"
                    + util::textoRango(*r.mejor).value_or("") + "\t"
                    + util::textoTipo(r.mejor->tipo);
            s += "\n";
        }
        escribir(stdout, s);
    }
    // The rows go out before the closing count, which is on the other stream and would otherwise
    // be able to overtake them.
    std::fflush(stdout);
    escribir(stderr, util::textoCierreEquipo(lista.dispositivos.size(), conCandidato) + "\n");
    std::fflush(stderr);
    if (estadoLectura == 0 && lista.dispositivos.empty())
        return terminar(1);
    return terminar(estadoLectura);
}

// Describes the options that leerArgumentosEquipo accepts and the statuses that ejecutarEquipo
// returns, so a change to either has to be made here too.
std::string textoAyudaEquipo()
{
    return "\n"
           "Los dispositivos de este equipo contra una colección:\n"
           "  quelvar --dispositivos [--json]\n"
           "  quelvar --dispositivos [-s] [--json|--csv] [--objetivo OBJ] CARPETA\n"
           "  Sin CARPETA, la lista de dispositivos (PCI, HD Audio y USB); con --json un\n"
           "  objeto por dispositivo: id, ids, compatibles, nombre. Con CARPETA la recorre\n"
           "  una vez y escribe por dispositivo, en el orden de la lista: su id, su nombre,\n"
           "  su estado («candidato», «solo compatible», «otra arquitectura» o «sin\n"
           "  candidato»), cuántos candidatos valen y el mejor: ruta, DriverVer, rango y\n"
           "  cómo coincidió. Al final, en la salida de errores: «N dispositivos, M con\n"
           "  candidato, K sin candidato». --json añade estado, candidatos y mejor (como\n"
           "  --explicar --json, o null); --csv escribe RFC 4180 en UTF-8 con la cabecera\n"
           "  id,nombre,estado,candidatos,archivo,fecha,version,rango.\n"
           "  Estado de salida: 0 se recorrió, 1 el equipo no tiene dispositivos, 2\n"
           "  argumentos no válidos o un error.\n"
           "  QUELVAR_SYSFS=DIR y QUELVAR_PROCFS=DIR leen los dispositivos de DIR en lugar\n"
           "  de /sys y /proc.\n";
}
