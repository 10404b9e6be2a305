// SPDX-License-Identifier: MIT
#include "util/equipo.h"

#include "plataforma/terminal.h"

namespace util {

// Grades a device by the driver candidates found for it and writes the result as a CSV row. The
// candidates are reduced from a whole list by resumirCandidatos, or one at a time by
// ResumenEnCurso, which keeps just the best one, a count and two flags; podar trims a list to what
// such a summary needs. Both ways pass over extensions and entries that are not models.
// filaCsvEquipo writes its fields in the order of this header, so the two must change together.
const char *const cabeceraCsvEquipo = "id,nombre,estado,candidatos,archivo,fecha,version,rango";

const char *textoEstado(EstadoDispositivo estado) noexcept
{
    switch (estado) {
    case EstadoDispositivo::candidato:
        return "candidato";
    case EstadoDispositivo::soloCompatible:
        return "solo compatible";
    case EstadoDispositivo::otraArquitectura:
        return "otra arquitectura";
    case EstadoDispositivo::sinCandidato:
        break;
    }
    return "sin candidato";
}

// `mejor` points into `candidatos`, so the vector must outlive the summary unchanged. The best is
// not worked out here but read from the `elegido` mark, which must be set beforehand.
ResumenDispositivo resumirCandidatos(const std::vector<Candidato> &candidatos) noexcept
{
    ResumenDispositivo r;
    bool porHardware = false, otroObjetivo = false;
    for (const Candidato &c : candidatos) {
        if (!c.esModelo() || c.extension)
            continue;
        if (c.elegido)
            r.mejor = &c;
        if (!c.aplica) {
            otroObjetivo = true;
            continue;
        }
        ++r.candidatos;
        // One hardware match is enough: three applicable candidates with a single hwHw among them
        // give `candidato` with a count of 3.
        porHardware = porHardware || c.tipo == TipoCoincidencia::hwHw
            || c.tipo == TipoCoincidencia::hwCompatible;
    }
    // Candidates for another target decide the state only when none applies.
    if (r.candidatos > 0)
        r.estado = porHardware ? EstadoDispositivo::candidato : EstadoDispositivo::soloCompatible;
    else
        r.estado
            = otroObjetivo ? EstadoDispositivo::otraArquitectura : EstadoDispositivo::sinCandidato;
    return r;
}

// Order of arrival matters only between equals. `c` is moved from only when it becomes the best,
// after its other fields have been read.
void ResumenEnCurso::anadir(Candidato &&c)
{
    if (!c.esModelo() || c.extension)
        return;
    if (!c.aplica) {
        otroObjetivo_ = true;
        return;
    }
    ++candidatos_;
    porHardware_ = porHardware_ || c.tipo == TipoCoincidencia::hwHw
        || c.tipo == TipoCoincidencia::hwCompatible;
    // Only a candidate strictly before the best replaces it: of equals, the sort keeps the
    // first taken too.
    if (!mejor_ || antesQue(c, *mejor_)) {
        mejor_ = std::move(c);
        mejor_->elegido = true;
    }
}

// Every applicable candidate stays, since each is counted, but just the first inapplicable one,
// which only raises a flag: three applicable and four not leave four.
void ResumenEnCurso::podar(std::vector<Candidato> &deUnArchivo)
{
    const Candidato *mejor = nullptr;
    for (const Candidato &c : deUnArchivo)
        if (c.esModelo() && !c.extension && c.aplica && (!mejor || antesQue(c, *mejor)))
            mejor = &c;
    std::vector<Candidato> r;
    bool otroObjetivo = false;
    for (Candidato &c : deUnArchivo) {
        if (!c.esModelo() || c.extension || (!c.aplica && otroObjetivo))
            continue;
        otroObjetivo = otroObjetivo || !c.aplica;
        // Compared by address: the source vector is not resized until the end, so the pointer from
        // the first pass still holds.
        if (&c == mejor) {
            r.push_back(std::move(c));
            continue;
        }
        // Its keys stay, so that it still compares as it did: never before the best.
        Candidato ligero;
        ligero.linea = c.linea;
        ligero.aplica = c.aplica;
        ligero.tipo = c.tipo;
        ligero.identificador = c.identificador;
        ligero.caracteristica = c.caracteristica;
        ligero.driverVer = c.driverVer;
        ligero.catalogo = c.catalogo;
        ligero.orden = c.orden;
        r.push_back(std::move(ligero));
    }
    deUnArchivo = std::move(r);
}

// `mejor` points into this object: it must not outlive it, and a later anadir() may change what it
// shows.
ResumenDispositivo ResumenEnCurso::resumen() const noexcept
{
    ResumenDispositivo r;
    r.candidatos = candidatos_;
    r.mejor = mejor_ ? &*mejor_ : nullptr;
    if (candidatos_ > 0)
        r.estado = porHardware_ ? EstadoDispositivo::candidato : EstadoDispositivo::soloCompatible;
    else
        r.estado
            = otroObjetivo_ ? EstadoDispositivo::otraArquitectura : EstadoDispositivo::sinCandidato;
    return r;
}

// `conCandidato` must not exceed `dispositivos`, or the unsigned subtraction wraps around.
std::string textoCierreEquipo(std::size_t dispositivos, std::size_t conCandidato)
{
    return std::to_string(dispositivos) + " dispositivos, " + std::to_string(conCandidato)
        + " con candidato, " + std::to_string(dispositivos - conCandidato) + " sin candidato";
}

// Text with a comma, quote or line break is wrapped in quotes and its own quotes are doubled:
// a"b,c becomes "a""b,c". Other text is returned as it is.
std::string campoCsv(const std::string &texto)
{
    if (texto.find_first_of(",\"\r\n") == std::string::npos)
        return texto;
    std::string r = "\"";
    for (const char c : texto) {
        if (c == '"')
            r += '"';
        r += c;
    }
    return r + "\"";
}

std::string filaCsvEquipo(
    const std::string &id, const std::string &nombre, const ResumenDispositivo &resumen)
{
    std::string fila = campoCsv(id) + "," + campoCsv(nombre) + ","
        + campoCsv(textoEstado(resumen.estado)) + "," + std::to_string(resumen.candidatos) + ",";
    if (const Candidato *m = resumen.mejor) {
        // The path is converted for display first, so that the quoting covers the text actually
        // written.
        fila += campoCsv(plataforma::comoLoMuestraUnControl(m->ruta)) + ",";
        fila += (m->driverVer.fecha ? textoFecha(*m->driverVer.fecha) : std::string()) + ",";
        fila += (m->driverVer.version ? textoVersion(*m->driverVer.version) : std::string()) + ",";
        fila += textoRango(*m).value_or("");
    } else {
        // Three commas separate four empty fields, keeping the row at eight columns.
        fila += ",,,";
    }
    return fila + "\r\n";
}

} // namespace util
