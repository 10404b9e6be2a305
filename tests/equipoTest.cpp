// SPDX-License-Identifier: MIT
// This computer's devices against a collection: USB devices read from a sysfs tree of the
// test's making, and --dispositivos CARPETA through the real program on a fake sysfs and
// procfs (PCI, HD Audio and USB, a composite device among them) and a collection the test
// writes: every status, count and best candidate, plain, --json and --csv, and -f with the
// listed IDs.

#include "util/equipo.h"
#include "util/dispositivos.h"
#include "util/rango.h"

#include "nombreOrden.h"

#include "soporte/arbol.h"
#include "soporte/dispositivosPrueba.h"
#include "soporte/programa.h"
#include "soporte/salidaJson.h"
#include "soporte/variable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using prueba::correrQuelvar;

using prueba::lineasCompletas;
using prueba::valorJson;

// Splits at each separador and keeps empty fields, so n separators give n + 1 fields: "a\t\tb"
// becomes "a", "" and "b", and an empty line one empty field. Tests index the result by column,
// which works only because an empty field still holds its place.
std::vector<std::string> campos(const std::string &linea, char separador = '\t')
{
    // Starts with one empty field so that r.back() is valid from the first character on.
    std::vector<std::string> r(1);
    for (const char c : linea) {
        if (c == separador)
            r.emplace_back();
        else
            r.back() += c;
    }
    return r;
}

// The rows of an RFC 4180 text, each split into its fields (quotes undone). Rows must end
// in CRLF; a lone LF or CR outside quotes is a fault and gives a row "(mal)".
std::vector<std::vector<std::string>> filasCsv(const std::string &texto)
{
    // A small state machine: fila is the row being built, its last element the field being built,
    // and comillas tells whether the current character is inside quotes, where commas, CR and LF
    // are plain text.
    std::vector<std::vector<std::string>> filas;
    std::vector<std::string> fila(1);
    bool comillas = false;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (comillas) {
            // Inside quotes a doubled quote stands for one, and ++i consumes the second of the
            // pair; a quote not followed by another closes the quoted part. So "a ""b""" is read
            // as a "b": two pairs give one quote each and the last quote closes.
            if (c == '"' && i + 1 < texto.size() && texto[i + 1] == '"')
                fila.back() += texto[++i];
            else if (c == '"')
                comillas = false;
            else
                fila.back() += c;
        } else if (c == '"' && fila.back().empty()) {
            // A quote opens a quoted part only while the field is still empty; later in an
            // unquoted field it is kept as an ordinary character.
            comillas = true;
        } else if (c == ',') {
            fila.emplace_back();
        } else if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') {
            // The row is complete: store it, go back to a single empty field and step over the LF,
            // which would otherwise be taken for a lone one.
            filas.push_back(fila);
            fila.assign(1, {});
            ++i;
        } else if (c == '\r' || c == '\n') {
            // The fault becomes a row of its own and fila is left as it was, so the extra row
            // upsets the row count that the caller checks.
            filas.push_back({"(mal)"});
        } else {
            fila.back() += c;
        }
    }
    // After a final CRLF fila is back to one empty field. Text or a second field left here means
    // the last row was not ended, or a quoted field with text never closed; the marker row
    // replaces that remainder.
    if (fila.size() > 1 || !fila.back().empty())
        filas.push_back({"(sin CRLF al final)"});
    return filas;
}

using prueba::Variable;

// A USB tree: a mouse that leaves its class to its one interface, a composite device by
// interface association and one by class 00, a device of its own class with no interface,
// a hub, a root hub, one with a malformed vendor and a single-interface device of class 00
// whose names are not known.
plataforma::OrigenesDispositivos usbDePrueba(prueba::Arbol &arbol)
{
    using prueba::dispositivoUsb;
    using prueba::interfazUsb;
    // After the directory name come vendor, product, revision, class, subclass and protocol, in
    // hex as sysfs writes them. Class 09 marks a hub: usb1 and 1-3 have no row in the expected
    // list.
    dispositivoUsb(arbol, "usb1", "1d6b", "0002", "0601", "09", "00", "01");
    // The values are interface number, class, subclass and protocol, so 1-3.1:1.1 below, with 01,
    // 02, 06, 00, has to come out as MI_01 with CLASS_02&SUBCLASS_06&PROT_00.
    interfazUsb(arbol, "1-0:1.0", "00", "09", "00", "00");
    dispositivoUsb(arbol, "1-1", "046d", "c52b", "1201", "00", "00", "00");
    interfazUsb(arbol, "1-1:1.0", "00", "03", "01", "02");
    dispositivoUsb(arbol, "1-2", "8087", "0a2b", "0001", "ef", "02", "01");
    // Interface 01 is created before 00 on purpose: the rows must follow the interface number, not
    // the order of creation.
    interfazUsb(arbol, "1-2:1.1", "01", "e0", "01", "01");
    interfazUsb(arbol, "1-2:1.0", "00", "e0", "01", "01");
    dispositivoUsb(arbol, "1-3", "05e3", "0610", "9226", "09", "00", "02");
    interfazUsb(arbol, "1-3:1.0", "00", "09", "00", "00");
    // Sits behind the hub 1-3: the hub gives no row, but what is plugged into it does. Its three
    // interfaces make it composite although its class is 00.
    dispositivoUsb(arbol, "1-3.1", "0bda", "8153", "3100", "00", "00", "00");
    interfazUsb(arbol, "1-3.1:1.0", "00", "ff", "ff", "00");
    interfazUsb(arbol, "1-3.1:1.1", "01", "02", "06", "00");
    interfazUsb(arbol, "1-3.1:1.2", "02", "0a", "00", "00");
    dispositivoUsb(arbol, "1-4", "0a12", "0001", "8891", "e0", "01", "01");
    // The vendor is not hex, so this device must give an error line and no row, without stopping
    // the rest of the list.
    dispositivoUsb(arbol, "1-5", "zz", "0001", "0100", "00", "00", "00");
    dispositivoUsb(arbol, "1-6", "1234", "abcd", "0100", "00", "00", "00");
    interfazUsb(arbol, "1-6:1.0", "00", "08", "06", "50");
    // Keys are vendor and product, with product 0 holding the vendor's own name. 0A12 has only
    // that entry, so its product is shown as the ID 0001, and 1234 has none, so both of its IDs
    // are shown.
    auto nombres = std::make_shared<prueba::NombresUsbPrueba>(
        std::map<std::pair<std::uint16_t, std::uint16_t>, std::string> {
            {{0x046D, 0}, "Logitech, Inc."}, {{0x046D, 0xC52B}, "Unifying Receiver"},
            {{0x8087, 0}, "Intel Corp."}, {{0x8087, 0x0A2B}, "Bluetooth wireless interface"},
            {{0x0BDA, 0}, "Realtek Semiconductor Corp."}, {{0x0BDA, 0x8153}, "RTL8153"},
            {{0x0A12, 0}, "Cambridge Silicon Radio, Ltd"}});
    // The order is sysfs root, HD Audio folder, PCI name list and USB names. The second and third
    // point to a path this function does not create, so the PCI device of the test is described by
    // its IDs, whatever the machine has installed.
    return {arbol.ruta("sys"), arbol.ruta("no"), arbol.ruta("no"), nombres};
}

TEST(DispositivosUsb, UnaFilaPorDispositivoOInterfazTrasLosPci)
{
    prueba::Arbol arbol;
    auto origenes = usbDePrueba(arbol);
    // Created after the USB devices, yet expected first. The subsystem is written device before
    // vendor: vendor 0x1458 and device 0x5007 give SUBSYS_50071458.
    prueba::dispositivoPci(
        arbol, "0000:00:14.0", "0x8086", "0xa36d", "0x1458", "0x5007", "0x0c0330", "0x10");
    std::ostringstream salida, errores;
    // The unreadable vendor of 1-5 makes the result 2, while the rows of the other devices are
    // still written.
    EXPECT_EQ(util::listarDispositivos(salida, errores, origenes), 2);
    // USB rows come in the order of their IDs, not of their ports: 1-4 (0A12) precedes 1-3.1
    // (0BDA). A composite device has a row for itself and then one per interface, with the
    // interface number after the name.
    EXPECT_EQ(salida.str(),
        "PCI\\VEN_8086&DEV_A36D&SUBSYS_50071458&REV_10\t0C03: 8086 A36D\n"
        "USB\\VID_046D&PID_C52B&REV_1201\tLogitech, Inc. Unifying Receiver\n"
        "USB\\VID_0A12&PID_0001&REV_8891\tCambridge Silicon Radio, Ltd 0001\n"
        "USB\\VID_0BDA&PID_8153&REV_3100\tRealtek Semiconductor Corp. RTL8153\n"
        "USB\\VID_0BDA&PID_8153&REV_3100&MI_00\tRealtek Semiconductor Corp. RTL8153 (interfaz "
        "00)\n"
        "USB\\VID_0BDA&PID_8153&REV_3100&MI_01\tRealtek Semiconductor Corp. RTL8153 (interfaz "
        "01)\n"
        "USB\\VID_0BDA&PID_8153&REV_3100&MI_02\tRealtek Semiconductor Corp. RTL8153 (interfaz "
        "02)\n"
        "USB\\VID_1234&PID_ABCD&REV_0100\t1234 ABCD\n"
        "USB\\VID_8087&PID_0A2B&REV_0001\tIntel Corp. Bluetooth wireless interface\n"
        "USB\\VID_8087&PID_0A2B&REV_0001&MI_00\tIntel Corp. Bluetooth wireless interface "
        "(interfaz 00)\n"
        "USB\\VID_8087&PID_0A2B&REV_0001&MI_01\tIntel Corp. Bluetooth wireless interface "
        "(interfaz 01)\n");
    EXPECT_EQ(errores.str(),
        "Valor no válido en " + arbol.ruta("sys/bus/usb/devices/1-5/idVendor") + ": \"zz\"\n");

    // What one device must offer for matching. Both lists are compared with their order, which
    // runs from the most specific ID to the least: REV first, then without it; class, subclass and
    // protocol first, then the class alone.
    struct Caso
    {
        const char *id;
        std::vector<std::string> hardware, compatibles;
        bool usb;
    };
    const Caso casos[] = {
        {"PCI\\VEN_8086&DEV_A36D&SUBSYS_50071458&REV_10",
            {"PCI\\VEN_8086&DEV_A36D&SUBSYS_50071458&REV_10",
                "PCI\\VEN_8086&DEV_A36D&SUBSYS_50071458", "PCI\\VEN_8086&DEV_A36D&CC_0C0330",
                "PCI\\VEN_8086&DEV_A36D&CC_0C03"},
            {"PCI\\VEN_8086&DEV_A36D&REV_10", "PCI\\VEN_8086&DEV_A36D", "PCI\\VEN_8086&CC_0C0330",
                "PCI\\VEN_8086&CC_0C03", "PCI\\VEN_8086", "PCI\\CC_0C0330", "PCI\\CC_0C03"},
            false},
        // Class 00 with one interface: the interface's class.
        {"USB\\VID_046D&PID_C52B&REV_1201",
            {"USB\\VID_046D&PID_C52B&REV_1201", "USB\\VID_046D&PID_C52B"},
            {"USB\\CLASS_03&SUBCLASS_01&PROT_02", "USB\\CLASS_03&SUBCLASS_01", "USB\\CLASS_03"},
            true},
        // Its own class, no interface read.
        {"USB\\VID_0A12&PID_0001&REV_8891",
            {"USB\\VID_0A12&PID_0001&REV_8891", "USB\\VID_0A12&PID_0001"},
            {"USB\\CLASS_E0&SUBCLASS_01&PROT_01", "USB\\CLASS_E0&SUBCLASS_01", "USB\\CLASS_E0"},
            true},
        {"USB\\VID_0BDA&PID_8153&REV_3100",
            {"USB\\VID_0BDA&PID_8153&REV_3100", "USB\\VID_0BDA&PID_8153"}, {"USB\\COMPOSITE"},
            true},
        {"USB\\VID_0BDA&PID_8153&REV_3100&MI_01",
            {"USB\\VID_0BDA&PID_8153&REV_3100&MI_01", "USB\\VID_0BDA&PID_8153&MI_01"},
            {"USB\\CLASS_02&SUBCLASS_06&PROT_00", "USB\\CLASS_02&SUBCLASS_06", "USB\\CLASS_02"},
            true},
        {"USB\\VID_8087&PID_0A2B&REV_0001",
            {"USB\\VID_8087&PID_0A2B&REV_0001", "USB\\VID_8087&PID_0A2B"}, {"USB\\COMPOSITE"},
            true},
        // Interfaces listed out of order come in the order of their numbers.
        {"USB\\VID_8087&PID_0A2B&REV_0001&MI_00",
            {"USB\\VID_8087&PID_0A2B&REV_0001&MI_00", "USB\\VID_8087&PID_0A2B&MI_00"},
            {"USB\\CLASS_E0&SUBCLASS_01&PROT_01", "USB\\CLASS_E0&SUBCLASS_01", "USB\\CLASS_E0"},
            true},
    };
    // Reads the same tree again, this time as objects, because the printed list shows only the
    // first hardware ID and the description.
    const auto lista = util::dispositivosDelEquipo(origenes);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.id);
        // Points into lista, which outlives the loop. The ASSERT below ends the test when an ID is
        // missing, before the null pointer is used.
        const util::Dispositivo *d = nullptr;
        for (const auto &x : lista.dispositivos)
            if (x.idHardware == c.id)
                d = &x;
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->ids.hardware, c.hardware);
        EXPECT_EQ(d->ids.compatibles, c.compatibles);
        EXPECT_EQ(d->usb, c.usb);
    }
}

// Without a hardware database of the test's, the system's is asked; where it does not know
// a device (or the system has none), the IDs stand for its names.
TEST(DispositivosUsb, SinNombresLosIdsEnHex)
{
    prueba::Arbol arbol;
    // The expected description depends on the running system's database having no entry for FFF1
    // and FFF2; an ID that some database knows would make the result vary between machines.
    prueba::dispositivoUsb(arbol, "3-1", "fff1", "fff2", "0100", "ff", "00", "00");
    const plataforma::OrigenesDispositivos origenes {
        arbol.ruta("sys"), arbol.ruta("no"), arbol.ruta("no"), nullptr};
    const auto lista = util::dispositivosDelEquipo(origenes);
    ASSERT_EQ(lista.dispositivos.size(), 1u);
    EXPECT_EQ(lista.dispositivos[0].idHardware, "USB\\VID_FFF1&PID_FFF2&REV_0100");
    EXPECT_EQ(lista.dispositivos[0].descripcion, "FFF1 FFF2");
    // A name that cannot be found is not an error, unlike a malformed vendor.
    EXPECT_TRUE(lista.errores.empty());
}

TEST(Equipo, EstadoDeCadaDispositivoYCsv)
{
    // Five candidates that differ in what decides the status: the kind of match, whether it
    // applies to the target, and whether it is an extension. Fields not set below keep their
    // defaults.
    util::Candidato hw, compatible, otra, mencion, extension;
    hw.tipo = util::TipoCoincidencia::hwCompatible;
    hw.aplica = true;
    hw.identificador = 0x1000;
    hw.caracteristica = 0xFF;
    hw.ruta = "/c/a, \"b\".inf";
    hw.driverVer.fecha = util::FechaInf {2021, 3, 4};
    hw.driverVer.version = util::VersionInf {1, 2, 3, 4};
    compatible.tipo = util::TipoCoincidencia::compatibleCompatible;
    compatible.aplica = true;
    compatible.identificador = 0x3100;
    // A lower value ranks better, so this compatible match can beat hw as the best one; the first
    // case needs that to show that status and best candidate are decided separately.
    compatible.caracteristica = 0x00;
    compatible.ruta = "/c/x.inf";
    otra.tipo = util::TipoCoincidencia::hwHw;
    otra.aplica = false;
    mencion.tipo = util::TipoCoincidencia::mencion;
    extension.tipo = util::TipoCoincidencia::hwHw;
    // Even on a hardware ID an extension adds nothing to the count and gives "sin candidato", not
    // "otra arquitectura".
    extension.extension = true;
    struct Caso
    {
        const char *nombre;
        std::vector<util::Candidato> candidatos;
        const char *estado;
        std::size_t cuantos;
        // An index rather than a pointer, because the candidates are copied into the case and only
        // those copies have the address to compare.
        int mejor; // index into candidatos, -1 for none
    };
    // Takes its argument by value, so the mark goes on a copy and the candidates shared by several
    // cases stay unmarked.
    auto elegido = [](util::Candidato c) {
        c.elegido = true;
        return c;
    };
    const Caso casos[] = {
        {"uno por id de hardware, aunque el mejor sea compatible",
            {elegido(compatible), hw, otra, mencion}, "candidato", 2, 0},
        {"solo por ids compatibles", {elegido(compatible), otra}, "solo compatible", 1, 0},
        {"ninguno vale, uno de otra arquitectura", {otra, mencion}, "otra arquitectura", 0, -1},
        {"una extensión no cuenta", {extension, mencion}, "sin candidato", 0, -1},
        {"nada", {}, "sin candidato", 0, -1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The summary holds a pointer into the vector it was given, not a copy, so c.candidatos
        // must outlive r. The check below compares addresses: an equal candidate elsewhere would
        // not do.
        const auto r = util::resumirCandidatos(c.candidatos);
        EXPECT_EQ(util::textoEstado(r.estado), std::string(c.estado));
        EXPECT_EQ(r.candidatos, c.cuantos);
        EXPECT_EQ(
            r.mejor, c.mejor < 0 ? nullptr : &c.candidatos[static_cast<std::size_t>(c.mejor)]);
    }

    // Filled in by hand to test the formatting alone: the count of 3 does not have to agree with
    // the single candidate behind it.
    util::ResumenDispositivo r;
    r.estado = util::EstadoDispositivo::candidato;
    r.candidatos = 3;
    r.mejor = &hw;
    // Fields with a comma, a quote or a line feed are quoted, with inner quotes doubled; the
    // others are written bare. The line feed inside the name is kept, and only the CRLF ends the
    // row.
    EXPECT_EQ(util::filaCsvEquipo("PCI\\VEN_1&DEV_2", "Intel, \"Pro\"\nx", r),
        "PCI\\VEN_1&DEV_2,\"Intel, \"\"Pro\"\"\nx\",candidato,3,\"/c/a, \"\"b\"\".inf\","
        "2021-03-04,1.2.3.4,0x??FF1000\r\n");
    // A default summary means no candidate. File, date, version and rank stay as empty fields, so
    // that the row still has its eight columns.
    EXPECT_EQ(util::filaCsvEquipo("USB\\VID_1&PID_2", "n", {}),
        "USB\\VID_1&PID_2,n,sin candidato,0,,,,\r\n");
    // The last number is derived from the other two: 9 - 6 = 3.
    EXPECT_EQ(util::textoCierreEquipo(9, 6), "9 dispositivos, 6 con candidato, 3 sin candidato");
}

// A computer of PCI, HD Audio and USB devices, and a collection with a line for most of
// them: one status of each kind.
// A candidate of the tables below: its keys, where the walk found it, and a name to tell it.
struct Clave
{
    const char *nombre;
    util::TipoCoincidencia tipo;
    bool aplica, extension;
    unsigned caracteristica, identificador;
    int anio; // 0 for no date
    unsigned version; // 0 for no version
    bool catalogo;
    // orden is the file's place in the walk and linea the line within it: the last two keys that
    // break a tie before order of arrival.
    std::size_t orden, linea;
};

util::Candidato candidatoDe(const Clave &k)
{
    util::Candidato c;
    c.textoLinea = k.nombre;
    c.tipo = k.tipo;
    c.aplica = k.aplica;
    c.extension = k.extension;
    // esModelo() is asked after tipo is set, since the answer depends on the kind of match. For a
    // mention the two rank values of the table are not copied.
    if (c.esModelo()) {
        c.caracteristica = k.caracteristica;
        c.identificador = k.identificador;
    }
    // Year 0 leaves the date unset instead of storing a zero date, because a missing date is a
    // case of its own in the sort; the version below is treated alike, and version 2 becomes
    // 2.0.0.0.
    if (k.anio)
        c.driverVer.fecha = util::FechaInf {k.anio, 1, 1};
    if (k.version)
        c.driverVer.version = util::VersionInf {k.version, 0, 0, 0};
    c.catalogo = k.catalogo;
    c.orden = k.orden;
    c.linea = k.linea;
    // The path is built from orden, so candidates with the same orden belong to the same file, and
    // a wrong file shows up in the CSV row compared later.
    c.ruta = "/c/" + std::to_string(k.orden) + ".inf";
    return c;
}

// The summary of the whole sort (ordenarCandidatos, then resumirCandidatos) against the one
// kept as the candidates come, in the order given: status, count and the very same best.
void comparaConLaOrdenacion(const std::vector<util::Candidato> &enOrdenDelRecorrido)
{
    // A copy, because the sort reorders it while the input must keep its walk order for the other
    // two ways. esperado.mejor points into this vector, so it must stay untouched until the
    // comparison ends.
    std::vector<util::Candidato> ordenados = enOrdenDelRecorrido;
    util::ordenarCandidatos(ordenados);
    const util::ResumenDispositivo esperado = util::resumirCandidatos(ordenados);
    // Receives the candidates one at a time in walk order, each as a copy that can be moved away
    // without touching the input.
    util::ResumenEnCurso enCurso;
    for (util::Candidato c : enOrdenDelRecorrido)
        enCurso.anadir(std::move(c));
    // The same again with each file's candidates trimmed first, as a worker does.
    util::ResumenEnCurso podado;
    // Cuts the input into runs of equal orden: 0, 0, 1 gives the runs [0, 2) and [2, 3). This
    // relies on a file's candidates being adjacent; a file that came back later would be trimmed
    // as two.
    for (std::size_t i = 0; i < enOrdenDelRecorrido.size();) {
        std::size_t fin = i;
        while (fin < enOrdenDelRecorrido.size()
            && enOrdenDelRecorrido[fin].orden == enOrdenDelRecorrido[i].orden)
            ++fin;
        std::vector<util::Candidato> deUnArchivo(
            enOrdenDelRecorrido.begin() + static_cast<std::ptrdiff_t>(i),
            enOrdenDelRecorrido.begin() + static_cast<std::ptrdiff_t>(fin));
        // Trimming may drop candidates, but status, count and best must come out as if it had not,
        // which the checks below verify.
        util::ResumenEnCurso::podar(deUnArchivo);
        for (util::Candidato &c : deUnArchivo)
            podado.anadir(std::move(c));
        i = fin;
    }
    // Both summaries face the same expectations. Their mejor pointers are used while enCurso and
    // podado are still alive.
    for (const util::ResumenDispositivo &r : {enCurso.resumen(), podado.resumen()}) {
        EXPECT_EQ(util::textoEstado(r.estado), std::string(util::textoEstado(esperado.estado)));
        EXPECT_EQ(r.candidatos, esperado.candidatos);
        // A failed ASSERT leaves only this function, before a null pointer is read; the caller
        // goes on to its next set.
        ASSERT_EQ(r.mejor == nullptr, esperado.mejor == nullptr);
        if (r.mejor) {
            // Compared by name and not by address, as each way works on its own copies. The names
            // within a set differ, so a tie settled the other way is noticed.
            EXPECT_EQ(r.mejor->textoLinea, esperado.mejor->textoLinea);
            EXPECT_TRUE(r.mejor->elegido);
            // Equal CSV rows extend the check to path, date, version and rank.
            EXPECT_EQ(util::filaCsvEquipo("id", "n", r), util::filaCsvEquipo("id", "n", esperado));
        }
    }
}

TEST(Equipo, ElMejorQueSeGuardaEsElDeLaOrdenacion)
{
    using T = util::TipoCoincidencia;
    constexpr T hh = T::hwHw, hc = T::hwCompatible, ch = T::compatibleHw,
                cc = T::compatibleCompatible, me = T::mencion;
    struct Caso
    {
        const char *nombre;
        std::vector<Clave> claves; // in walk order
        const char *mejor; // the name of the best, or "" for none
    };
    // Columns follow Clave: name, kind, applies, extension, feature, identifier, year, version,
    // catalogue, file and line. Each case lets one key decide against the keys after it. In the
    // first, b wins with feature 0x01 against 0x10 despite its worse identifier 0x3100; in the
    // date case "sin" has version 9 and a catalogue, yet loses for having no date.
    const Caso casos[] = {
        {"rasgo antes que identificador",
            {{"a", hh, true, false, 0x10, 0x0000, 2020, 1, false, 0, 1},
                {"b", cc, true, false, 0x01, 0x3100, 2020, 1, false, 1, 1}},
            "b"},
        {"identificador antes que fecha",
            {{"a", hh, true, false, 0x10, 0x1000, 2024, 1, false, 0, 1},
                {"b", hh, true, false, 0x10, 0x0000, 2001, 1, false, 1, 1}},
            "b"},
        {"la fecha más nueva, sin fecha la última",
            {{"sin", hh, true, false, 0x10, 0, 0, 9, true, 0, 1},
                {"vieja", hh, true, false, 0x10, 0, 2001, 1, false, 1, 1},
                {"nueva", hh, true, false, 0x10, 0, 2024, 1, false, 2, 1}},
            "nueva"},
        {"la versión más alta, sin versión la última",
            {{"sin", hh, true, false, 0x10, 0, 2020, 0, true, 0, 1},
                {"uno", hh, true, false, 0x10, 0, 2020, 1, false, 1, 1},
                {"dos", hh, true, false, 0x10, 0, 2020, 2, false, 2, 1}},
            "dos"},
        {"con catálogo antes",
            {{"sin", hh, true, false, 0x10, 0, 2020, 1, false, 0, 1},
                {"con", hh, true, false, 0x10, 0, 2020, 1, true, 1, 1}},
            "con"},
        {"empate en todo: el primer archivo del recorrido",
            {{"primero", hh, true, false, 0x10, 0, 2020, 1, true, 0, 9},
                {"segundo", hh, true, false, 0x10, 0, 2020, 1, true, 1, 1}},
            "primero"},
        {"empate en el mismo archivo: la línea anterior, aunque llegue después",
            {{"tarde", hh, true, false, 0x10, 0, 2020, 1, true, 3, 20},
                {"pronto", hh, true, false, 0x10, 0, 2020, 1, true, 3, 10}},
            "pronto"},
        {"empate también en la línea: el primero que llegó",
            {{"uno", hh, true, false, 0x10, 0, 2020, 1, true, 3, 10},
                {"otro", hc, true, false, 0x10, 0, 2020, 1, true, 3, 10}},
            "uno"},
        {"una extensión nunca es la mejor, aunque puntúe mejor",
            {{"extension", hh, true, true, 0x00, 0, 2024, 9, true, 0, 1},
                {"base", ch, true, false, 0x20, 0x2000, 2001, 1, false, 1, 1}},
            "base"},
        {"solo extensiones y menciones: ninguno",
            {{"extension", hh, true, true, 0x00, 0, 2024, 9, true, 0, 1},
                {"mencion", me, false, false, 0, 0, 0, 0, false, 0, 2}},
            ""},
        {"una de otra arquitectura puntúa mejor pero no vale",
            {{"otra", hh, false, false, 0x00, 0, 2024, 9, true, 0, 1},
                {"vale", cc, true, false, 0x20, 0x3100, 2001, 1, false, 1, 1},
                {"mencion", me, false, false, 0, 0, 0, 0, false, 0, 5}},
            "vale"},
        {"solo de otra arquitectura", {{"otra", hh, false, false, 0x00, 0, 0, 0, false, 0, 1}}, ""},
        {"nada", {}, ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        std::vector<util::Candidato> candidatos;
        for (const Clave &k : c.claves)
            candidatos.push_back(candidatoDe(k));
        // Checks that the ways agree; the name checked further down is still needed, because
        // agreement alone would not notice a mistake they share.
        comparaConLaOrdenacion(candidatos);
        util::ResumenEnCurso enCurso;
        for (util::Candidato x : candidatos)
            enCurso.anadir(std::move(x));
        const util::ResumenDispositivo r = enCurso.resumen();
        // No best candidate is turned into "", which is how the table writes it.
        EXPECT_EQ(r.mejor ? r.mejor->textoLinea : std::string(), c.mejor);
    }

    // Sets with few values for every key, so that ties fall on each key in turn: the walk
    // gives files in order, and a file's candidates in any order.
    std::uint32_t semilla = 12345;
    const auto azar = [&](unsigned n) {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The low bits of
        // such a generator repeat after short periods, so the next line takes the upper 16. n must
        // not be 0.
        semilla = semilla * 1664525u + 1013904223u;
        return (semilla >> 16) % n;
    };
    const T tipos[] = {hh, hc, ch, cc, me};
    for (int conjunto = 0; conjunto < 2000; ++conjunto) {
        std::vector<util::Candidato> candidatos;
        // From 0 to 7 candidates, so the empty set is tried too.
        const unsigned cuantos = azar(8);
        std::size_t orden = 0;
        for (unsigned i = 0; i < cuantos; ++i) {
            // Goes up by one about one time in three and never goes down, which keeps a file's
            // candidates adjacent as comparaConLaOrdenacion needs.
            orden += azar(3) == 0;
            const std::string nombre = std::to_string(i);
            // Braces evaluate their elements from left to right, so the calls to azar happen in a
            // fixed order and the sets can be reproduced. Two features, two identifiers, three
            // dates counting none, and three versions make ties frequent. Clave only borrows the
            // name's text, so nombre must live until candidatoDe has run.
            const Clave k {nombre.c_str(), tipos[azar(5)], azar(3) != 0, azar(4) == 0, azar(2),
                azar(2) * 0x1000, azar(3) == 0 ? 0 : 2020 + static_cast<int>(azar(2)), azar(3),
                azar(2) == 0, orden, azar(3)};
            candidatos.push_back(candidatoDe(k));
        }
        SCOPED_TRACE("conjunto " + std::to_string(conjunto));
        comparaConLaOrdenacion(candidatos);
    }
}

// The test framework builds a new fixture for each test, so a file added to the tree by one does
// not reach another.
class EquipoContraColeccion : public ::testing::Test
{
protected:
    void SetUp() override { prueba::equipoConColeccion(arbol); }

    std::string r(const std::string &relativa) const { return arbol.ruta(relativa); }

    // The real program on this computer's fake tree.
    prueba::ResultadoPrograma quelvar(const std::vector<std::string> &argumentos) const
    {
        // Named variables and not temporaries, so that both settings last until the program has
        // finished.
        const Variable sys("QUELVAR_SYSFS", r("sys"));
        const Variable proc("QUELVAR_PROCFS", r("proc"));
        return correrQuelvar(argumentos);
    }

    // The devices' names as the program gives them: from the system's name lists.
    std::vector<std::string> nombres() const
    {
        // Device names depend on the name lists of the machine running the tests, so they cannot
        // be written in the table. They are taken from the library with the default PCI list and
        // compared by position with what the program prints.
        const plataforma::OrigenesDispositivos origenes {r("sys"), r("proc/asound"),
            plataforma::OrigenesDispositivos {}.listaNombresPci, nullptr};
        std::vector<std::string> n;
        for (const auto &d : util::dispositivosDelEquipo(origenes).dispositivos)
            n.push_back(d.descripcion);
        return n;
    }

    prueba::Arbol arbol;
};

struct Esperado
{
    const char *id;
    const char *estado;
    // Kept as text because it is compared with printed columns and JSON values.
    const char *candidatos;
    const char *archivo; // relative to col/, empty for none
    const char *driverVer, *rango, *tipo;
};

// In the order the program lists them, by ID. Some tests use fixed positions (2, 4, 6 and 7), so a
// device added in between shifts those too.
const Esperado esperados[] = {
    {"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0892&SUBSYS_1458A002", "candidato", "1", "audio/hda.inf",
        "2022-09-10, 6.0.9.1", "0x??FF0000", "hw=hw"},
    {"PCI\\VEN_10EC&DEV_8168&SUBSYS_E0001458", "solo compatible", "1", "rtl/rtl.inf",
        "2020-05-06, 10.40.0.0", "0x??FF2002", "compatible=hw"},
    {"PCI\\VEN_1AF4&DEV_1041&SUBSYS_11001AF4&REV_01", "otra arquitectura", "0", "", "", "", ""},
    {"PCI\\VEN_8086&DEV_1237&SUBSYS_00000000&REV_02", "sin candidato", "0", "", "", "", ""},
    {"PCI\\VEN_8086&DEV_1502&SUBSYS_00011043&REV_04", "candidato", "2", "red/e1.inf",
        "2021-03-04, 12.19.1.37", "0x??FF0001", "hw=hw"},
    {"USB\\VID_046D&PID_C52B&REV_1201", "candidato", "1", "usb/usb.inf", "2023-11-12, 22.10.0.3",
        "0x??FF0001", "hw=hw"},
    {"USB\\VID_8087&PID_0A2B&REV_0001", "sin candidato", "0", "", "", "", ""},
    {"USB\\VID_8087&PID_0A2B&REV_0001&MI_00", "candidato", "2", "usb/usb.inf",
        "2023-11-12, 22.10.0.3", "0x??FF0001", "hw=hw"},
    {"USB\\VID_8087&PID_0A2B&REV_0001&MI_01", "solo compatible", "1", "usb/usb.inf",
        "2023-11-12, 22.10.0.3", "0x??FF2000", "compatible=hw"},
};
// Follows from the table: four "candidato" and two "solo compatible" make 6, and the other three
// have none. It changes with any row whose status changes.
const std::string cierre = "9 dispositivos, 6 con candidato, 3 sin candidato\n";

TEST_F(EquipoContraColeccion, UnaLineaPorDispositivoConSuMejorCandidato)
{
    const auto res = quelvar({"--dispositivos", r("col")});
    EXPECT_EQ(res.estado, 0);
    // The closing count goes to standard error, leaving standard output with nothing but device
    // rows.
    EXPECT_EQ(res.error, cierre);
    const auto n = nombres();
    const auto ls = lineasCompletas(res.salida);
    // Sizes are asserted first, since the loop indexes ls, n and esperados with the same i.
    ASSERT_EQ(ls.size(), std::size(esperados));
    ASSERT_EQ(n.size(), std::size(esperados));
    for (std::size_t i = 0; i < ls.size(); ++i) {
        const Esperado &e = esperados[i];
        SCOPED_TRACE(e.id);
        std::string linea = std::string(e.id) + "\t" + n[i] + "\t" + e.estado + "\t" + e.candidatos;
        // Without a best candidate the row ends after the count, with no empty columns behind it.
        if (*e.archivo)
            linea += "\t" + r("col/") + e.archivo + "\t" + e.driverVer + "\t" + e.rango + "\t"
                + e.tipo;
        EXPECT_EQ(ls[i], linea);
    }

    // The list alone, and its JSON form, give the same devices in the same order.
    const auto lista = quelvar({"--dispositivos"});
    EXPECT_EQ(lista.estado, 0);
    const auto filas = lineasCompletas(lista.salida);
    ASSERT_EQ(filas.size(), std::size(esperados));
    const auto json = quelvar({"--dispositivos", "--json"});
    EXPECT_EQ(json.estado, 0);
    const auto objetos = lineasCompletas(json.salida);
    ASSERT_EQ(objetos.size(), std::size(esperados));
    for (std::size_t i = 0; i < filas.size(); ++i) {
        SCOPED_TRACE(esperados[i].id);
        EXPECT_EQ(filas[i], std::string(esperados[i].id) + "\t" + n[i]);
        EXPECT_EQ(valorJson(objetos[i], "id"), esperados[i].id);
        EXPECT_EQ(valorJson(objetos[i], "nombre"), n[i]);
        // Without a collection there is nothing to match against, so the object must lack the key
        // altogether; "(falta)" is how valorJson reports that.
        EXPECT_EQ(valorJson(objetos[i], "estado"), "(falta)");
    }
    // valorJson returns an array as raw JSON, so each backslash of an ID is still doubled there,
    // and the C++ literal doubles it once more. For an interface, MI stays in both IDs and only
    // REV is dropped.
    EXPECT_EQ(valorJson(objetos[7], "ids"),
        "[\"USB\\\\VID_8087&PID_0A2B&REV_0001&MI_00\",\"USB\\\\VID_8087&PID_0A2B&MI_00\"]");
    EXPECT_EQ(valorJson(objetos[6], "compatibles"), "[\"USB\\\\COMPOSITE\"]");
}

// Each device's "mejor" is the very object --explicar --json marks as chosen for the same
// IDs; the others have null.
TEST_F(EquipoContraColeccion, JsonConElMismoMejorQueExplicar)
{
    const auto res = quelvar({"--dispositivos", "--json", r("col")});
    EXPECT_EQ(res.estado, 0);
    EXPECT_EQ(res.error, cierre);
    const auto objetos = lineasCompletas(res.salida);
    ASSERT_EQ(objetos.size(), std::size(esperados));
    for (std::size_t i = 0; i < objetos.size(); ++i) {
        const Esperado &e = esperados[i];
        SCOPED_TRACE(e.id);
        const std::string &o = objetos[i];
        EXPECT_EQ(valorJson(o, "id"), e.id);
        EXPECT_EQ(valorJson(o, "estado"), e.estado);
        EXPECT_EQ(valorJson(o, "candidatos"), e.candidatos);
        // The raw text of the object, kept whole so that it can be compared with a complete line
        // of --explicar further down.
        const std::string mejor = valorJson(o, "mejor");
        if (!*e.archivo) {
            EXPECT_EQ(mejor, "null");
            continue;
        }
        EXPECT_EQ(valorJson(mejor, "archivo"), r("col/") + e.archivo);
        EXPECT_EQ(valorJson(mejor, "tipo"), e.tipo);

        // Rebuilds from the device's own JSON the command a user would type: its hardware IDs, its
        // compatible IDs and the folder.
        std::vector<std::string> explicar {"--explicar", "--json"};
        for (const char *lista : {"ids", "compatibles"}) {
            const std::string ids = valorJson(o, lista);
            // Walks the array's text from quote to quote: p is the opening one, fin the closing
            // one, and the search resumes after it. That is enough because these IDs contain no
            // quotes.
            for (std::size_t p = 0; (p = ids.find('"', p)) != std::string::npos;) {
                const std::size_t fin = ids.find('"', p + 1);
                std::string id = ids.substr(p + 1, fin - p - 1);
                // Undoes the JSON escape by erasing one backslash of each pair until no pair is
                // left; the program expects the plain ID.
                for (std::size_t b; (b = id.find("\\\\")) != std::string::npos;)
                    id.erase(b, 1);
                explicar.push_back(std::string(lista) == "ids" ? "--id" : "--compatible");
                explicar.push_back(id);
                p = fin + 1;
            }
        }
        explicar.push_back(r("col"));
        // Run without the fake sysfs and procfs, as the IDs are given on the command line.
        const auto solo = correrQuelvar(explicar);
        EXPECT_EQ(solo.estado, 0);
        // Different from "null" and from any object, so a run that marks nothing as chosen fails
        // the comparison.
        std::string elegido = "(ninguno)";
        for (const auto &linea : lineasCompletas(solo.salida))
            if (valorJson(linea, "elegido") == "true")
                elegido = linea;
        // Whole text against whole text: a key added to only one of the two outputs, or written in
        // another order, fails here.
        EXPECT_EQ(mejor, elegido);
    }
}

TEST_F(EquipoContraColeccion, CsvConCabecera)
{
    const auto res = quelvar({"--dispositivos", "--csv", r("col")});
    EXPECT_EQ(res.estado, 0);
    EXPECT_EQ(res.error, cierre);
    ASSERT_FALSE(res.salida.empty());
    // 0xEF is the first byte of a UTF-8 mark. The cast is needed because char may be signed, and
    // the byte would then compare as a negative number. The ASSERT above makes sure there is a
    // first character.
    EXPECT_NE(static_cast<unsigned char>(res.salida[0]), 0xEF) << "sin BOM";
    const auto filas = filasCsv(res.salida);
    // One row more than there are devices, for the header.
    ASSERT_EQ(filas.size(), std::size(esperados) + 1);
    EXPECT_EQ(filas[0],
        (std::vector<std::string> {
            "id", "nombre", "estado", "candidatos", "archivo", "fecha", "version", "rango"}));
    const auto n = nombres();
    for (std::size_t i = 0; i < std::size(esperados); ++i) {
        const Esperado &e = esperados[i];
        SCOPED_TRACE(e.id);
        const std::string driverVer = e.driverVer;
        const auto coma = driverVer.find(", ");
        // The check on archivo also protects the split: with an empty driverVer, coma is npos,
        // coma + 2 wraps to 1, and substr(1) on an empty string throws.
        std::vector<std::string> fila {e.id, n[i], e.estado, e.candidatos,
            *e.archivo ? r("col/") + e.archivo : "", *e.archivo ? driverVer.substr(0, coma) : "",
            *e.archivo ? driverVer.substr(coma + 2) : "", e.rango};
        EXPECT_EQ(filas[i + 1], fila);
    }
}

// A target, -s and a folder without setup files change what is found, never the list.
TEST_F(EquipoContraColeccion, ObjetivoSubcarpetasYErrores)
{
    const auto x86 = quelvar({"--dispositivos", "--objetivo", "x86", r("col")});
    EXPECT_EQ(x86.estado, 0);
    const auto ls = lineasCompletas(x86.salida);
    ASSERT_EQ(ls.size(), std::size(esperados));
    // Only the undecorated section applies to x86: the others' sections are for amd64.
    EXPECT_EQ(campos(ls[2])[2], "solo compatible");
    EXPECT_EQ(campos(ls[2])[4], r("col/virtio/netkvm.inf"));
    // The reverse case: the device with two candidates on the default target has none that applies
    // to x86.
    EXPECT_EQ(campos(ls[4])[2], "otra arquitectura");
    EXPECT_EQ(x86.error, "9 dispositivos, 1 con candidato, 8 sin candidato\n");

    const auto s = quelvar({"--dispositivos", "-s", r("col/audio")});
    EXPECT_EQ(s.estado, 0);
    EXPECT_EQ(s.error, "9 dispositivos, 1 con candidato, 8 sin candidato\n");
    // The setup files expected above lie in subfolders of col, and -s does not descend into them,
    // so no device has a candidate, but the nine rows still come out.
    const auto sinSub = quelvar({"--dispositivos", "-s", r("col")});
    EXPECT_EQ(sinSub.error, "9 dispositivos, 0 con candidato, 9 sin candidato\n");
    EXPECT_EQ(lineasCompletas(sinSub.salida).size(), std::size(esperados));

    const auto noExiste = quelvar({"--dispositivos", r("no/existe")});
    EXPECT_EQ(noExiste.estado, 2);
    // With a path that does not exist not even the device list is printed: there is only the
    // error, and status 2.
    EXPECT_EQ(noExiste.salida, "");
    EXPECT_EQ(
        noExiste.error, prefijoOrden() + r("no/existe") + ": No se encontró la ruta de acceso\n");

    // A machine with no device at all.
    const Variable sys("QUELVAR_SYSFS", r("vacio"));
    const Variable proc("QUELVAR_PROCFS", r("vacio"));
    const auto vacio = correrQuelvar({"--dispositivos", r("col")});
    // No devices gives status 1, with or without a collection, as opposed to 2 for an error; the
    // closing count is still written.
    EXPECT_EQ(vacio.estado, 1);
    EXPECT_EQ(vacio.salida, "");
    EXPECT_EQ(vacio.error, "0 dispositivos, 0 con candidato, 0 sin candidato\n");
    EXPECT_EQ(correrQuelvar({"--dispositivos", "--json"}).estado, 1);
}

// -f with the IDs the list prints (its first column) finds the same best candidate for every
// device found through a hardware ID; the compatible IDs are not in that column, so the
// others have none there.
TEST_F(EquipoContraColeccion, ListaDeIdsDaLosMismosMejores)
{
    const auto lista = quelvar({"--dispositivos"});
    std::string ids;
    for (const auto &l : lineasCompletas(lista.salida))
        ids += campos(l)[0] + "\n";
    // Written next to col and not inside it, so the list is no part of the collection being
    // searched.
    arbol.archivo("ids.txt", ids);
    const auto f = correrQuelvar({"-f", r("ids.txt"), r("col")});
    EXPECT_EQ(f.estado, 0);
    const auto ls = lineasCompletas(f.salida);
    ASSERT_EQ(ls.size(), std::size(esperados));
    for (std::size_t i = 0; i < ls.size(); ++i) {
        const Esperado &e = esperados[i];
        SCOPED_TRACE(e.id);
        // "solo compatible" falls into the other branch: 10EC:8168 has a best candidate in the
        // device list, but here only its hardware ID is given, and the row must say "sin
        // candidato".
        if (std::string(e.estado) == "candidato")
            EXPECT_EQ(ls[i],
                std::string(e.id) + "\t" + r("col/") + e.archivo + "\t" + e.driverVer + "\t"
                    + e.rango);
        else
            EXPECT_EQ(ls[i], std::string(e.id) + "\tsin candidato");
    }
}

} // namespace
