// SPDX-License-Identifier: MIT
#include "util/dispositivos.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>

namespace util {

namespace {

// Turns the PCI devices, USB devices and audio codec functions read by the platform layer into
// rows with a hardware ID, ID lists and readable names, and prints them as tab-separated text.
// dispositivosDelEquipo reads them once, sorts the PCI and audio rows together by hardware ID,
// then appends the USB rows, sorted on their own. IDs are built from zero-padded uppercase hex,
// and the same hex stands in for a name that the name lists lack. Errors travel beside the rows,
// so a partial read still gives a list.
std::string hex(unsigned valor, int digitos)
{
    // The width is a minimum, not a cut: 0x1AF with 4 digits gives 01AF. A 32-bit value needs at
    // most 8 digits and no caller here asks for more, so 16 bytes hold the text and its end.
    char texto[16];
    std::snprintf(texto, sizeof texto, "%0*X", digitos, valor);
    return texto;
}

std::string oHex(const std::optional<std::string> &nombre, unsigned valor, int digitos)
{
    return nombre ? *nombre : hex(valor, digitos);
}

// A null `interfaz` makes the row of the device itself, otherwise the row is for that interface.
// `compuesto` describes the row, not the device: filasUsb passes false for the interfaces of a
// composite device.
Dispositivo filaUsb(const plataforma::DispositivoUsb &d, const plataforma::NombresUsb::Nombres &n,
    const plataforma::InterfazUsb *interfaz, bool compuesto)
{
    PartesUsb partes;
    partes.vid = hex(d.vendor, 4);
    partes.pid = hex(d.product, 4);
    partes.rev = hex(d.revision, 4);
    partes.compuesto = compuesto;
    // A device that leaves its class to its interfaces takes its only interface's.
    const plataforma::InterfazUsb *clase = interfaz;
    // With two or more interfaces and no composite flag there is no single class to borrow, so the
    // class parts stay unset.
    if (!clase && !compuesto && d.clase == 0 && d.interfaces.size() == 1)
        clase = &d.interfaces.front();
    if (interfaz)
        partes.interfaz = hex(interfaz->numero, 2);
    if (clase) {
        partes.clase = hex(clase->clase, 2);
        partes.subclase = hex(clase->subclase, 2);
        partes.protocolo = hex(clase->protocolo, 2);
    } else if (!compuesto && d.clase != 0) {
        // Reached only without an interface to take the class from; a composite device's own row
        // gets no class parts even when its descriptor has a class.
        partes.clase = hex(d.clase, 2);
        partes.subclase = hex(d.subclase, 2);
        partes.protocolo = hex(d.protocolo, 2);
    }
    Dispositivo fila;
    fila.ids = idsUsb(partes);
    // idsUsb must give at least one hardware ID, as front() has no meaning on an empty list. This
    // first one is what the rows are sorted by and listed under.
    fila.idHardware = fila.ids.hardware.front();
    // Class 3 gives "USB 03"; a row without a class is plain "USB".
    fila.clase = "USB" + (partes.clase ? " " + *partes.clase : std::string());
    fila.fabricante = oHex(n.fabricante, d.vendor, 4);
    fila.dispositivo = oHex(n.producto, d.product, 4);
    fila.descripcion = fila.fabricante + " " + fila.dispositivo;
    // partes.interfaz was filled under this same condition, so it holds a value here.
    if (interfaz)
        fila.descripcion += " (interfaz " + *partes.interfaz + ")";
    fila.usb = true;
    return fila;
}

} // namespace

std::vector<Dispositivo> filasUsb(
    const plataforma::DispositivoUsb &d, const plataforma::NombresUsb &nombres)
{
    const auto n = nombres.nombres(d.vendor, d.product);
    std::vector<Dispositivo> filas;
    const bool compuesto = d.compuesto();
    filas.push_back(filaUsb(d, n, nullptr, compuesto));
    if (compuesto)
        for (const auto &interfaz : d.interfaces)
            filas.push_back(filaUsb(d, n, &interfaz, false));
    return filas;
}

std::string idHardwarePci(const plataforma::DispositivoPci &d)
{
    // The subsystem's device comes before its vendor, the reverse of VEN and DEV: device 0x1234 of
    // vendor 0xABCD gives SUBSYS_1234ABCD.
    std::string id = "PCI\\VEN_" + hex(d.vendor, 4) + "&DEV_" + hex(d.device, 4) + "&SUBSYS_"
        + hex(d.subsystemDevice, 4) + hex(d.subsystemVendor, 4);
    if (d.revision)
        id += "&REV_" + hex(*d.revision, 2);
    return id;
}

std::string idHardwareAudio(const plataforma::FuncionCodec &f)
{
    // The codec's 32-bit ID carries the vendor in its high half and the device in its low half:
    // 0x12345678 gives VEN_1234&DEV_5678.
    return "HDAUDIO\\FUNC_" + hex(f.funcion, 2) + "&VEN_" + hex(f.vendorId >> 16, 4) + "&DEV_"
        + hex(f.vendorId & 0xFFFFu, 4) + "&SUBSYS_" + hex(f.subsystemId, 8);
}

ListaDispositivos dispositivosDelEquipo(const plataforma::OrigenesDispositivos &origenes)
{
    auto lectura = plataforma::leerDispositivos(origenes);
    const plataforma::NombresPci nombres(origenes.listaNombresPci);
    ListaDispositivos lista;
    // An unreadable name list is reported but does not stop the listing: the names fall back to
    // hex.
    if (!nombres.error().empty())
        lista.errores.push_back(nombres.error());
    lista.errores.insert(lista.errores.end(), lectura.errores.begin(), lectura.errores.end());

    for (const auto &d : lectura.pci) {
        Dispositivo dispositivo;
        dispositivo.idHardware = idHardwarePci(d);
        const auto rev = d.revision ? std::optional(hex(*d.revision, 2)) : std::nullopt;
        dispositivo.ids = idsPci({hex(d.vendor, 4), hex(d.device, 4),
            hex(d.subsystemDevice, 4) + hex(d.subsystemVendor, 4), rev, hex(d.clase, 6)});
        // The low byte of the 24-bit class code is dropped, as names are looked up by class and
        // subclass: 0x030000 becomes 0x0300. The ID list above gets all six digits.
        const unsigned claseSubclase = d.clase >> 8;
        dispositivo.clase
            = oHex(nombres.clase(static_cast<std::uint16_t>(claseSubclase)), claseSubclase, 4);
        dispositivo.fabricante = oHex(nombres.fabricante(d.vendor), d.vendor, 4);
        dispositivo.dispositivo = oHex(nombres.dispositivo(d.vendor, d.device), d.device, 4);
        dispositivo.descripcion
            = dispositivo.clase + ": " + dispositivo.fabricante + " " + dispositivo.dispositivo;
        lista.dispositivos.push_back(std::move(dispositivo));
    }
    for (const auto &f : lectura.funciones) {
        Dispositivo dispositivo;
        dispositivo.idHardware = idHardwareAudio(f);
        dispositivo.ids = idsHdAudio({hex(f.funcion, 2), hex(f.vendorId >> 16, 4),
            hex(f.vendorId & 0xFFFFu, 4), hex(f.subsystemId, 8), std::nullopt});
        dispositivo.clase = f.funcion == 1 ? "Audio" : f.funcion == 2 ? "Módem" : hex(f.funcion, 2);
        const unsigned vendor = f.vendorId >> 16;
        dispositivo.fabricante
            = oHex(nombres.fabricante(static_cast<std::uint16_t>(vendor)), vendor, 4);
        dispositivo.dispositivo = f.codec;
        dispositivo.descripcion = f.codec;
        lista.dispositivos.push_back(std::move(dispositivo));
    }
    // HDAUDIO sorts before PCI, so the audio rows end up first although they were added last.
    // Equal IDs, as with two identical cards, keep the order in which they were read.
    std::stable_sort(lista.dispositivos.begin(), lista.dispositivos.end(),
        [](const Dispositivo &a, const Dispositivo &b) { return a.idHardware < b.idHardware; });

    // Names supplied by the caller take precedence over the system's.
    const auto nombresUsb
        = origenes.nombresUsb ? origenes.nombresUsb : plataforma::nombresUsbDelSistema();
    std::vector<Dispositivo> usb;
    for (const auto &d : lectura.usb)
        for (auto &fila : filasUsb(d, *nombresUsb))
            usb.push_back(std::move(fila));
    // Sorted apart from the rows already in the list, so that USB rows follow all of those
    // whatever their IDs.
    std::stable_sort(usb.begin(), usb.end(),
        [](const Dispositivo &a, const Dispositivo &b) { return a.idHardware < b.idHardware; });
    for (auto &fila : usb)
        lista.dispositivos.push_back(std::move(fila));
    return lista;
}

// Returns 2 when anything failed to be read, even if devices were printed, 1 when there was no
// error but no device either, and 0 otherwise.
int listarDispositivos(
    std::ostream &salida, std::ostream &errores, const plataforma::OrigenesDispositivos &origenes)
{
    const auto lista = dispositivosDelEquipo(origenes);
    for (const auto &mensaje : lista.errores)
        errores << mensaje << '\n';
    for (const auto &d : lista.dispositivos)
        salida << d.idHardware << '\t' << d.descripcion << '\n';
    salida.flush();
    errores.flush();
    if (!lista.errores.empty())
        return 2;
    return lista.dispositivos.empty() ? 1 : 0;
}

} // namespace util
