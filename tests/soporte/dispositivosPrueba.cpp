// SPDX-License-Identifier: MIT
#include "soporte/dispositivosPrueba.h"

namespace prueba {

using plataforma::OrigenesDispositivos;

// Builds made-up computers inside an Arbol, as sysfs folders and links, ALSA codec files and
// driver setup files, and returns the paths where device detection is to look. The dispositivoPci,
// dispositivoUsb and interfazUsb helpers write one device or interface each; equipoDePrueba and
// equipoConColeccion combine them into whole machines. The name list here, the devices of
// equipoDePrueba and lineasEquipoDePrueba depend on each other, so a change to one must be carried
// to the others. In equipoConColeccion the same holds between the devices and the setup files
// under col/.
const char *const listaNombresDePrueba = R"(# Lista de prueba
8086  Intel Corporation
	1237  440FX - 82441FX PMC [Natoma]
	100e  82540EM Gigabit Ethernet Controller
		8086 001e  PRO/1000 MT Desktop Adapter
10ec  Realtek Semiconductor Co., Ltd.
	8168  RTL8111/8168 PCI Express Gigabit Ethernet controller
14f1  Conexant Systems, Inc.
C 02  Network controller
	00  Ethernet controller
C 04  Multimedia controller
	03  Audio device
C 06  Bridge
	00  Host bridge
)";

void dispositivoPci(Arbol &arbol, const std::string &direccion, const char *vendor,
    const char *device, const char *subsystemVendor, const char *subsystemDevice, const char *clase,
    const char *revision)
{
    // Devices of other buses also go straight under pci0000:00, with no bridge folder between:
    // 0000:02:00.0 is a sibling of 0000:00:03.0.
    const std::string carpeta = "sys/devices/pci0000:00/" + direccion;
    arbol.carpeta(carpeta);
    const std::pair<const char *, const char *> atributos[]
        = {{"vendor", vendor}, {"device", device}, {"subsystem_vendor", subsystemVendor},
            {"subsystem_device", subsystemDevice}, {"class", clase}, {"revision", revision}};
    for (const auto &[nombre, valor] : atributos)
        if (valor)
            arbol.archivo(carpeta + "/" + nombre, std::string(valor) + "\n");
    // The target is relative to the link's own folder, sys/bus/pci/devices, so three steps up
    // reach sys wherever the temporary tree lies.
    arbol.enlace("sys/bus/pci/devices/" + direccion, "../../../devices/pci0000:00/" + direccion);
}

void dispositivoUsb(Arbol &arbol, const std::string &entrada, const char *vendor,
    const char *product, const char *bcdDevice, const char *clase, const char *subclase,
    const char *protocolo)
{
    const std::string carpeta = "sys/devices/pci0000:00/0000:00:14.0/usb1/" + entrada;
    arbol.carpeta(carpeta);
    const std::pair<const char *, const char *> atributos[]
        = {{"idVendor", vendor}, {"idProduct", product}, {"bcdDevice", bcdDevice},
            {"bDeviceClass", clase}, {"bDeviceSubClass", subclase}, {"bDeviceProtocol", protocolo}};
    for (const auto &[nombre, valor] : atributos)
        if (valor)
            arbol.archivo(carpeta + "/" + nombre, std::string(valor) + "\n");
    // `entrada` names both the device's folder and its link, so it must be unique among the tree's
    // USB devices and interfaces.
    arbol.enlace("sys/bus/usb/devices/" + entrada,
        "../../../devices/pci0000:00/0000:00:14.0/usb1/" + entrada);
}

void interfazUsb(Arbol &arbol, const std::string &entrada, const char *numero, const char *clase,
    const char *subclase, const char *protocolo)
{
    // The part before ':' is the parent device, so "1-1:1.0" goes in usb1/1-1/1-1:1.0, inside the
    // folder that dispositivoUsb makes for "1-1".
    const std::string carpeta = "sys/devices/pci0000:00/0000:00:14.0/usb1/"
        + entrada.substr(0, entrada.find(':')) + "/" + entrada;
    arbol.carpeta(carpeta);
    const std::pair<const char *, const char *> atributos[]
        = {{"bInterfaceNumber", numero}, {"bInterfaceClass", clase},
            {"bInterfaceSubClass", subclase}, {"bInterfaceProtocol", protocolo}};
    // All four values must be given: unlike the device builders, this loop has no test for
    // nullptr.
    for (const auto &[nombre, valor] : atributos)
        arbol.archivo(carpeta + "/" + nombre, std::string(valor) + "\n");
    arbol.enlace("sys/bus/usb/devices/" + entrada,
        "../../../devices/pci0000:00/0000:00:14.0/usb1/" + entrada.substr(0, entrada.find(':'))
            + "/" + entrada);
}

// Looks the vendor and the product up separately, so a known vendor is named even when its product
// is not in the table. A name not found keeps its default value.
plataforma::NombresUsb::Nombres NombresUsbPrueba::nombres(
    std::uint16_t vendor, std::uint16_t product) const
{
    Nombres n;
    if (const auto f = tabla_.find({vendor, 0}); f != tabla_.end())
        n.fabricante = f->second;
    // Product 0 is the key of the vendor's own name; without the test that name would be returned
    // as a product too.
    if (const auto p = tabla_.find({vendor, product}); product != 0 && p != tabla_.end())
        n.producto = p->second;
    return n;
}

plataforma::OrigenesDispositivos equipoDePrueba(Arbol &arbol)
{
    dispositivoPci(
        arbol, "0000:00:00.0", "0x8086", "0x1237", "0x0000", "0x0000", "0x060000", "0x02");
    // Subsystem vendor 8086 and device 001e are expected as SUBSYS_001E8086, device first. The
    // list's name for this subsystem does not appear in the expected line.
    dispositivoPci(
        arbol, "0000:00:03.0", "0x8086", "0x100e", "0x8086", "0x001e", "0x020000", "0x03");
    // No revision file.
    dispositivoPci(
        arbol, "0000:02:00.0", "0x10ec", "0x8168", "0x1458", "0xe000", "0x020000", nullptr);
    // Nothing of it in the name list.
    dispositivoPci(
        arbol, "0000:00:04.0", "0x1af4", "0x1041", "0x1af4", "0x1100", "0x0d1100", "0x01");
    // Its vendor and class are there, not its device.
    dispositivoPci(
        arbol, "0000:00:1f.3", "0x8086", "0xa170", "0x1458", "0xa182", "0x040300", "0x31");
    // Malformed.
    dispositivoPci(arbol, "0000:00:05.0", "zz", "0x1234", "0x0000", "0x0000", "0x020000", "0x01");
    // Not a folder.
    arbol.archivo("sys/bus/pci/devices/0000:00:06.0", "");

    // The codec's own IDs come before the nodes: 0x10ec0892 is expected as VEN_10EC&DEV_0892. The
    // second "Vendor Id", inside a node, must not replace it.
    arbol.archivo("asound/card0/codec#0",
        "Codec: Realtek ALC892\n"
        "Address: 0\n"
        "AFG Function Id: 0x1 (unsol 1)\n"
        "Vendor Id: 0x10ec0892\n"
        "Subsystem Id: 0x1458a002\n"
        "Revision Id: 0x100302\n"
        "No Modem Function Group found\n"
        "Default PCM:\n"
        "    rates [0x5f0]: 32000 44100 48000 88200 96000 192000\n"
        "Node 0x02 [Audio Output] wcaps 0x41d: Stereo Amp-Out\n"
        "  Vendor Id: 0xdeadbeef\n");
    // A second codec on the same card, expected as a line of its own.
    arbol.archivo("asound/card0/codec#2",
        "Codec: Intel Kabylake HDMI\n"
        "Address: 2\n"
        "AFG Function Id: 0x1 (unsol 0)\n"
        "Vendor Id: 0x8086280b\n"
        "Subsystem Id: 0x80860101\n"
        "Revision Id: 0x100000\n"
        "No Modem Function Group found\n");
    // Its name begins like a codec file's but lacks the "codec#" form, and no line is expected for
    // it.
    arbol.archivo("asound/card0/codec97#0", "0-0/0: Analog Devices AD1980\n");
    arbol.archivo("asound/card0/id", "PCH\n");
    // The card's name is a link to it: its codecs are listed once.
    arbol.enlace("asound/PCH", "card0");
    // A modem has an MFG line with 0x2 in place of the AFG one, expected as FUNC_02.
    arbol.archivo("asound/card1/codec#1",
        "Codec: Conexant ID 2c06\n"
        "Address: 1\n"
        "MFG Function Id: 0x2 (unsol 1)\n"
        "Vendor Id: 0x14f12c06\n"
        "Subsystem Id: 0x17aa2114\n"
        "Revision Id: 0x100000\n"
        "Modem Function Group: 0x2\n");
    // The vendor ID is not a number, so the codec has no expected line.
    arbol.archivo("asound/card2/codec#0",
        "Codec: Roto\n"
        "AFG Function Id: 0x1 (unsol 1)\n"
        "Vendor Id: banana\n"
        "Subsystem Id: 0x00000000\n");
    arbol.archivo("asound/version", "Advanced Linux Sound Architecture Driver Version k6.1.0.\n");
    arbol.archivo("pci.ids", listaNombresDePrueba);
    return {arbol.ruta("sys"), arbol.ruta("asound"), arbol.ruta("pci.ids"), nullptr};
}

namespace {

// The NTamd64 suffix sends the reader to the section [M.NTamd64] for the models; %F% is defined in
// the [Strings] section that inf writes.
const std::string manufacturer = "[Manufacturer]\n%F%=M,NTamd64\n";

// `fabricante` and `modelos` are whole sections with their headings. Model lines must install
// "Inst", the one install section written here, and `resto` lands at the end, after [Strings].
std::string inf(const std::string &driverVer, const std::string &fabricante,
    const std::string &modelos, const std::string &resto = {})
{
    return "[Version]\nClass=Net\nProvider=Prueba\nDriverVer=" + driverVer + "\nCatalogFile=x.cat\n"
        + fabricante + modelos + "[Inst]\nCopyFiles=x\n" + "[Strings]\nF=\"Fabricante\"\n" + resto;
}

} // namespace

plataforma::OrigenesDispositivos equipoConColeccion(Arbol &arbol)
{
    // Subsystem vendor 1043 and device 0001 make SUBSYS_00011043, the exact ID in e1.inf;
    // viejo.inf names the same device without a subsystem and with a lower version.
    dispositivoPci(
        arbol, "0000:00:19.0", "0x8086", "0x1502", "0x1043", "0x0001", "0x020000", "0x04");
    // No setup file names device 8168. Only its class 0x020000 matches, through
    // PCI\VEN_10EC&CC_0200 in rtl.inf.
    dispositivoPci(
        arbol, "0000:02:00.0", "0x10ec", "0x8168", "0x1458", "0xe000", "0x020000", nullptr);
    // netkvm.inf names this device, but under a plain [M] section with no NTamd64.
    dispositivoPci(
        arbol, "0000:00:04.0", "0x1af4", "0x1041", "0x1af4", "0x1100", "0x020000", "0x01");
    // Its ID appears in the collection only after a ';' in e1.inf, which makes it a comment and
    // not a model line.
    dispositivoPci(
        arbol, "0000:00:00.0", "0x8086", "0x1237", "0x0000", "0x0000", "0x060000", "0x02");
    arbol.archivo("proc/asound/card0/codec#0",
        "Codec: Realtek ALC892\nAddress: 0\nAFG Function Id: 0x1 (unsol 1)\n"
        "Vendor Id: 0x10ec0892\nSubsystem Id: 0x1458a002\nRevision Id: 0x100302\n");
    dispositivoUsb(arbol, "1-1", "046d", "c52b", "1201", "00", "00", "00");
    interfazUsb(arbol, "1-1:1.0", "00", "03", "01", "02");
    // The composite device: usb.inf has no line for 8087:0a2b as a whole, only for its interfaces.
    // Interface 00 matches both the MI_00 line and the class line E0/01/01; interface 01 matches
    // the class line alone.
    dispositivoUsb(arbol, "1-2", "8087", "0a2b", "0001", "ef", "02", "01");
    interfazUsb(arbol, "1-2:1.0", "00", "e0", "01", "01");
    interfazUsb(arbol, "1-2:1.1", "01", "e0", "01", "01");

    arbol.archivo("col/red/e1.inf",
        inf("03/04/2021,12.19.1.37", manufacturer,
            "[M.NTamd64]\nI217 = Inst, PCI\\VEN_8086&DEV_1502&SUBSYS_00011043\n",
            "; PCI\\VEN_8086&DEV_1237 solo en un comentario\n"));
    arbol.archivo("col/red/viejo.inf",
        inf("01/02/2019,12.15.0.0", manufacturer,
            "[M.NTamd64]\nGenérico = Inst, PCI\\VEN_8086&DEV_1502\n"));
    arbol.archivo("col/rtl/rtl.inf",
        inf("05/06/2020,10.40.0.0", manufacturer,
            "[M.NTamd64]\nRed = Inst, PCI\\VEN_10EC&CC_0200\n"));
    arbol.archivo("col/virtio/netkvm.inf",
        inf("07/08/2018,100.0.0.1", "[Manufacturer]\n%F%=M\n",
            "[M]\nVirtio = Inst, PCI\\VEN_1AF4&DEV_1041\n"));
    arbol.archivo("col/audio/hda.inf",
        inf("09/10/2022,6.0.9.1", manufacturer,
            "[M.NTamd64]\nALC892 = Inst, "
            "HDAUDIO\\FUNC_01&VEN_10EC&DEV_0892&SUBSYS_1458A002\n"));
    arbol.archivo("col/usb/usb.inf",
        inf("11/12/2023,22.10.0.3", manufacturer,
            "[M.NTamd64]\nReceptor = Inst, USB\\VID_046D&PID_C52B\n"
            "Bluetooth = Inst, USB\\VID_8087&PID_0A2B&MI_00\n"
            "Radio = Inst, USB\\Class_E0&SubClass_01&Prot_01\n"));
    // A default-built OrigenesDispositivos supplies the path of the PCI name list, so names found
    // through it depend on the machine running the test.
    return {arbol.ruta("sys"), arbol.ruta("proc/asound"), OrigenesDispositivos {}.listaNombresPci,
        nullptr};
}

// Each line is the hardware ID, a tab and the description, sorted by ID. With no revision file the
// ID has no REV part. Where the name list falls short, hexadecimal digits stand in: class 0x0d1100
// gives "0D11", and the unlisted Intel device gives "A170".
const char *const lineasEquipoDePrueba
    = "HDAUDIO\\FUNC_01&VEN_10EC&DEV_0892&SUBSYS_1458A002\tRealtek ALC892\n"
      "HDAUDIO\\FUNC_01&VEN_8086&DEV_280B&SUBSYS_80860101\tIntel Kabylake HDMI\n"
      "HDAUDIO\\FUNC_02&VEN_14F1&DEV_2C06&SUBSYS_17AA2114\tConexant ID 2c06\n"
      "PCI\\VEN_10EC&DEV_8168&SUBSYS_E0001458\tEthernet controller: Realtek Semiconductor Co., "
      "Ltd. RTL8111/8168 PCI Express Gigabit Ethernet controller\n"
      "PCI\\VEN_1AF4&DEV_1041&SUBSYS_11001AF4&REV_01\t0D11: 1AF4 1041\n"
      "PCI\\VEN_8086&DEV_100E&SUBSYS_001E8086&REV_03\tEthernet controller: Intel Corporation "
      "82540EM Gigabit Ethernet Controller\n"
      "PCI\\VEN_8086&DEV_1237&SUBSYS_00000000&REV_02\tHost bridge: Intel Corporation 440FX - "
      "82441FX PMC [Natoma]\n"
      "PCI\\VEN_8086&DEV_A170&SUBSYS_A1821458&REV_31\tAudio device: Intel Corporation A170\n";

} // namespace prueba
