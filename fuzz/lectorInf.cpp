// SPDX-License-Identifier: MIT
// libFuzzer target: the setup-file reader and the ranking of its lines for a device, on
// any bytes. Besides not crashing, hanging or leaking:
// - reading is deterministic, and text that is valid UTF-8 reads the same stored as
//   UTF-16LE with its mark (the same lines, keys, fields, warnings and candidates);
// - every text a candidate carries is valid UTF-8 (the JSON output relies on it), every
//   line number is one of the file's, Models lines come before mentions, and at most one
//   candidate is chosen: one that applies and is no extension;
// - a mention holds one of the IDs as a whole token, and the quick test on the file's
//   bytes says yes to it.
//
// Input layout: byte 0 picks the target (its low two bits) and the device (bit 2: a
// device with short IDs that meet often); the rest is the file's content.

#include "util/idsDispositivo.h"
#include "util/inf.h"
#include "util/rango.h"
#include "util/textoMostrado.h"
#include "util/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void fallar(const char *que)
{
    std::fprintf(stderr, "lectorInf: %s\n", que);
    std::abort();
}

void comprobar(bool condicion, const char *que)
{
    if (!condicion)
        fallar(que);
}

std::string resumen(const util::Candidato &c)
{
    return std::to_string(c.linea) + "|" + c.seccion.value_or("-") + "|" + c.motivo + "|"
        + util::textoTipo(c.tipo) + "|" + util::textoRango(c).value_or("-") + "|"
        + c.descripcion.value_or("-") + "|" + c.instalacion.value_or("-") + "|" + c.idDispositivo
        + "|" + c.idInf + "|" + (c.elegido ? "e" : "");
}

std::vector<std::string> resumenes(const std::vector<util::Candidato> &cs)
{
    std::vector<std::string> r;
    for (const auto &c : cs)
        r.push_back(resumen(c));
    return r;
}

// `texto`, valid UTF-8, as UTF-16LE with its mark.
std::string comoUtf16(std::string_view texto)
{
    std::string s = "\xFF\xFE";
    const auto unidad = [&](std::uint32_t u) {
        s += static_cast<char>(u & 0xFF);
        s += static_cast<char>(u >> 8);
    };
    for (std::size_t i = 0; i < texto.size();) {
        const auto b = static_cast<unsigned char>(texto[i]);
        std::uint32_t cp = b;
        std::size_t n = 1;
        const auto cont
            = [&](std::size_t k) { return static_cast<unsigned char>(texto[i + k]) & 0x3F; };
        if (b >= 0xF0) {
            cp = ((b & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
            n = 4;
        } else if (b >= 0xE0) {
            cp = ((b & 0x0F) << 12) | (cont(1) << 6) | cont(2);
            n = 3;
        } else if (b >= 0xC0) {
            cp = ((b & 0x1F) << 6) | cont(1);
            n = 2;
        }
        if (cp >= 0x10000) {
            unidad(0xD800 + ((cp - 0x10000) >> 10));
            unidad(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unidad(cp);
        }
        i += n;
    }
    return s;
}

std::size_t lineasFisicas(std::string_view texto)
{
    std::size_t n = 1;
    for (std::size_t i = 0; i < texto.size(); ++i)
        if (texto[i] == '\n'
            || (texto[i] == '\r' && (i + 1 == texto.size() || texto[i + 1] != '\n')))
            ++n;
    return n;
}

std::vector<util::Candidato> candidatos(const util::ArchivoInf &inf,
    const util::IdsDispositivo &ids, const util::Objetivo &objetivo,
    std::vector<std::string> &avisos)
{
    auto cs = util::candidatosInf(inf, ids, objetivo, avisos);
    util::ordenarCandidatos(cs);
    return cs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *datos, std::size_t tam)
{
    if (tam < 1)
        return 0;
    const std::uint8_t control = datos[0];
    const std::string_view bytes(reinterpret_cast<const char *>(datos + 1), tam - 1);

    util::Objetivo objetivo;
    objetivo.arquitectura = static_cast<util::Arquitectura>((control & 3) % 3);
    if (control & 8) {
        objetivo.mayor = 6;
        objetivo.menor = 1;
        objetivo.compilacion = 0;
    }
    const util::IdsDispositivo ids = (control & 4)
        ? util::IdsDispositivo {{"A", "A&B"}, {"B", "C\\D"}}
        : util::idsPci({"8086", "1502", "00011043", "04", "020000"});

    const util::ArchivoInf inf = util::leerInf(bytes);
    std::vector<std::string> avisos = inf.avisos;
    const auto cs = candidatos(inf, ids, objetivo, avisos);

    const util::ArchivoInf otra = util::leerInf(bytes);
    std::vector<std::string> avisosOtra = otra.avisos;
    comprobar(resumenes(candidatos(otra, ids, objetivo, avisosOtra)) == resumenes(cs)
            && avisosOtra == avisos,
        "leer dos veces da otra cosa");

    const std::string texto = util::textoInf(bytes);
    comprobar(util::esUtf8(texto), "el texto leído no es UTF-8");
    const std::size_t maxLinea = lineasFisicas(texto);
    std::vector<util::Patron> patrones;
    std::vector<std::string> todos;
    for (const auto *lista : {&ids.hardware, &ids.compatibles})
        for (const std::string &id : *lista) {
            patrones.emplace_back(id);
            todos.push_back(id);
        }
    const util::PrefiltroIds prefiltro(todos);
    const bool utf16 = bytes.size() >= 2
        && ((bytes[0] == '\xFF' && bytes[1] == '\xFE')
            || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));

    bool mencionVista = false;
    int elegidos = 0;
    for (const util::Candidato &c : cs) {
        comprobar(c.linea >= 1 && c.linea <= maxLinea, "número de línea fuera del archivo");
        for (const auto *t :
            {&c.descripcion, &c.fabricante, &c.seccion, &c.instalacion, &c.proveedor, &c.clase})
            comprobar(!*t || util::esUtf8(**t), "un texto no es UTF-8");
        comprobar(util::esUtf8(c.motivo) && util::esUtf8(c.textoLinea), "un texto no es UTF-8");
        if (c.elegido) {
            ++elegidos;
            comprobar(c.aplica && !c.extension && c.esModelo(), "elegido uno que no vale");
        }
        if (!c.esModelo()) {
            mencionVista = true;
            bool tiene = false;
            for (const util::Patron &p : patrones)
                tiene = tiene || util::contieneId(c.textoLinea, p);
            comprobar(tiene, "una mención sin id");
            comprobar(prefiltro.puedeContener(bytes, utf16), "el filtro rechaza una mención");
        } else {
            comprobar(!mencionVista, "un modelo tras una mención");
            comprobar(util::textoRango(c)->size() == 10, "rango mal escrito");
        }
    }
    comprobar(elegidos <= 1, "más de un elegido");

    // Valid UTF-8 without a mark reads the same as UTF-16LE.
    const bool conMarca = utf16 || bytes.starts_with("\xEF\xBB\xBF");
    if (!conMarca && util::esUtf8(bytes)) {
        const util::ArchivoInf ancho = util::leerInf(comoUtf16(bytes));
        std::vector<std::string> avisosAncho = ancho.avisos;
        comprobar(resumenes(candidatos(ancho, ids, objetivo, avisosAncho)) == resumenes(cs),
            "UTF-16 da otros candidatos");
        comprobar(avisosAncho == avisos, "UTF-16 da otros avisos");
        comprobar(ancho.lineas.size() == inf.lineas.size(), "UTF-16 da otras líneas");
        for (std::size_t i = 0; i < inf.lineas.size(); ++i)
            comprobar(ancho.lineas[i].numero == inf.lineas[i].numero
                    && ancho.lineas[i].clave == inf.lineas[i].clave
                    && ancho.lineas[i].campos == inf.lineas[i].campos,
                "UTF-16 da otra línea");
    }
    return 0;
}
