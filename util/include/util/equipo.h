// SPDX-License-Identifier: MIT
#pragma once

// This computer's devices against a driver collection: what the ranking walk found for
// each device, in the few words the command line and the devices dialog show.

#include "util/rango.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace util {

enum class EstadoDispositivo { candidato, soloCompatible, otraArquitectura, sinCandidato };

// "candidato", "solo compatible", "otra arquitectura" or "sin candidato".
const char *textoEstado(EstadoDispositivo estado) noexcept;

// What one device's candidates (as buscarCandidatos gives them, in Windows' order) come to.
struct ResumenDispositivo
{
    // candidato: a line applies through one of the device's hardware IDs; soloCompatible:
    // lines apply, all through its compatible IDs; otraArquitectura: none applies, but a
    // Models line matched in a section for another target; sinCandidato: nothing matched.
    EstadoDispositivo estado = EstadoDispositivo::sinCandidato;
    // How many lines apply.
    std::size_t candidatos = 0;
    // The one Windows would choose, or nullptr; points into the vector summed up.
    const Candidato *mejor = nullptr;

    // Whether it counts as "con candidato" in the closing line.
    bool conCandidato() const noexcept
    {
        return estado == EstadoDispositivo::candidato
            || estado == EstadoDispositivo::soloCompatible;
    }
};

ResumenDispositivo resumirCandidatos(const std::vector<Candidato> &candidatos) noexcept;

// The same summary built as a walk gives one device's candidates (recorrerCandidatos, in
// walk order), keeping only the best that applies by the order ordenarCandidatos sorts
// with: the same best a sort of them all would choose, ties falling to the first taken.
class ResumenEnCurso
{
public:
    void anadir(Candidato &&c);

    // What the candidates taken so far come to; `mejor` points into this object (its
    // elegido set) and holds until the next anadir.
    ResumenDispositivo resumen() const noexcept;

    // Trims one file's candidates for one device to what anadir needs to give the same
    // summary: the best that applies whole, the others that apply without their texts (only
    // their keys, for the count), one line for another target, no mention or extension.
    static void podar(std::vector<Candidato> &deUnArchivo);

private:
    std::optional<Candidato> mejor_;
    std::size_t candidatos_ = 0;
    bool porHardware_ = false, otroObjetivo_ = false;
};

// "N dispositivos, M con candidato, K sin candidato".
std::string textoCierreEquipo(std::size_t dispositivos, std::size_t conCandidato);

// The header of the CSV export: "id,nombre,estado,candidatos,archivo,fecha,version,rango".
extern const char *const cabeceraCsvEquipo;

// One CSV row of the export (RFC 4180: fields with a comma, a double quote, CR or LF in
// double quotes, quotes doubled), ended by CRLF. The path is shown as a control shows it,
// so the row is valid UTF-8; `nombre` must be UTF-8.
std::string filaCsvEquipo(
    const std::string &id, const std::string &nombre, const ResumenDispositivo &resumen);

// One field as RFC 4180 writes it.
std::string campoCsv(const std::string &texto);

} // namespace util
