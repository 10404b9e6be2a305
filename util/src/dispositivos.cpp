// SPDX-License-Identifier: MIT
#include "util/dispositivos.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace util {

namespace {

std::string hex(unsigned valor, int digitos)
{
    char texto[16];
    std::snprintf(texto, sizeof texto, "%0*X", digitos, valor);
    return texto;
}

std::string oHex(const std::optional<std::string> &nombre, unsigned valor, int digitos)
{
    return nombre ? *nombre : hex(valor, digitos);
}

} // namespace

std::string idHardwarePci(const plataforma::DispositivoPci &d)
{
    std::string id = "PCI\\VEN_" + hex(d.vendor, 4) + "&DEV_" + hex(d.device, 4) + "&SUBSYS_"
        + hex(d.subsystemDevice, 4) + hex(d.subsystemVendor, 4);
    if (d.revision)
        id += "&REV_" + hex(*d.revision, 2);
    return id;
}

std::string idHardwareAudio(const plataforma::FuncionCodec &f)
{
    return "HDAUDIO\\FUNC_" + hex(f.funcion, 2) + "&VEN_" + hex(f.vendorId >> 16, 4) + "&DEV_"
        + hex(f.vendorId & 0xFFFFu, 4) + "&SUBSYS_" + hex(f.subsystemId, 8);
}

ListaDispositivos dispositivosDelEquipo(const plataforma::OrigenesDispositivos &origenes)
{
    auto lectura = plataforma::leerDispositivos(origenes);
    const plataforma::NombresPci nombres(origenes.listaNombresPci);
    ListaDispositivos lista;
    if (!nombres.error().empty())
        lista.errores.push_back(nombres.error());
    lista.errores.insert(lista.errores.end(), lectura.errores.begin(), lectura.errores.end());

    for (const auto &d : lectura.pci) {
        Dispositivo dispositivo;
        dispositivo.idHardware = idHardwarePci(d);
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
        dispositivo.clase = f.funcion == 1 ? "Audio" : f.funcion == 2 ? "Módem" : hex(f.funcion, 2);
        const unsigned vendor = f.vendorId >> 16;
        dispositivo.fabricante
            = oHex(nombres.fabricante(static_cast<std::uint16_t>(vendor)), vendor, 4);
        dispositivo.dispositivo = f.codec;
        dispositivo.descripcion = f.codec;
        lista.dispositivos.push_back(std::move(dispositivo));
    }
    std::stable_sort(lista.dispositivos.begin(), lista.dispositivos.end(),
        [](const Dispositivo &a, const Dispositivo &b) { return a.idHardware < b.idHardware; });
    return lista;
}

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
