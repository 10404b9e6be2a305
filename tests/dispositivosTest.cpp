// SPDX-License-Identifier: MIT
#include "util/dispositivos.h"

#include "plataforma/dispositivos.h"

#include "soporte/arbol.h"
#include "soporte/dispositivosPrueba.h"
#include "soporte/proceso.h"
#include "soporte/sinPrivilegios.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using plataforma::OrigenesDispositivos;

// Runs util::listarDispositivos on device trees built with prueba::Arbol and checks its lines,
// messages and status, where 0 means devices listed without complaint, 1 nothing listed and 2 at
// least one message. The tests call listar, which gathers the three results in a Salida, and
// compare them with the text of the prepared machine. A second group gives name lists both to
// comprobarListaNombres and to libpci in a child process, so that the two verdicts can be
// compared, and looks names up through NombresPci. The last test fixes the format of the hardware
// IDs.
struct Salida
{
    int estado = -1;
    std::string lineas;
    std::string mensajes;
};

Salida listar(const OrigenesDispositivos &origenes)
{
    // Two streams keep the device lines apart from the messages, so each can be compared whole;
    // how the two would interleave is not tested.
    std::ostringstream salida, errores;
    Salida s;
    s.estado = util::listarDispositivos(salida, errores, origenes);
    s.lineas = salida.str();
    s.mensajes = errores.str();
    return s;
}

TEST(ListarDispositivos, UnaLineaPorDispositivoOrdenadaConSusNombres)
{
    prueba::Arbol arbol;
    const auto origenes = prueba::equipoDePrueba(arbol);
    const auto s = listar(origenes);
    EXPECT_EQ(s.lineas, prueba::lineasEquipoDePrueba);
    const std::string devices = arbol.ruta("sys/bus/pci/devices");
    // The whole text is compared, so an extra message or another order fails too: first the PCI
    // devices by address, then the audio codecs. An unusable value, a missing file and a bad codec
    // each cost one message, while the other devices are still listed.
    EXPECT_EQ(s.mensajes,
        "Valor no válido en " + devices
            + "/0000:00:05.0/vendor: \"zz\"\n"
              "No se pudo leer "
            + devices
            + "/0000:00:06.0/vendor: No se encontró el archivo\n"
              "Archivo de códec no válido: "
            + arbol.ruta("asound/card2/codec#0") + "\n");
    EXPECT_EQ(s.estado, 2);
}

TEST(ListarDispositivos, EstadoCeroUnoODos)
{
    // One tree grows between the calls, so the steps depend on their order: the status goes from 1
    // (empty) to 0 (one device) to 2 (a read error).
    prueba::Arbol arbol;
    OrigenesDispositivos origenes {
        arbol.ruta("sys"), arbol.ruta("asound"), arbol.ruta("pci.ids"), nullptr};

    // Neither root exists: nothing listed, nothing wrong.
    auto s = listar(origenes);
    EXPECT_EQ(s.lineas, "");
    EXPECT_EQ(s.mensajes, "");
    EXPECT_EQ(s.estado, 1);

    // Class 0x060000 comes out as 0600, without its last two digits, and a subsystem of two zeros
    // is still written, as SUBSYS_00000000.
    prueba::dispositivoPci(
        arbol, "0000:00:00.0", "0x8086", "0x1237", "0x0000", "0x0000", "0x060000", "0x02");
    s = listar(origenes);
    // No name list: every name is its number, and that is no error.
    EXPECT_EQ(s.lineas, "PCI\\VEN_8086&DEV_1237&SUBSYS_00000000&REV_02\t0600: 8086 1237\n");
    EXPECT_EQ(s.mensajes, "");
    EXPECT_EQ(s.estado, 0);

    // A folder stands where a codec file is expected, so the read fails with "Es una carpeta".
    // That one message is enough for status 2, although the PCI device is still there.
    arbol.carpeta("asound/card0/codec#0");
    s = listar(origenes);
    EXPECT_EQ(
        s.mensajes, "No se pudo leer " + arbol.ruta("asound/card0/codec#0") + ": Es una carpeta\n");
    EXPECT_EQ(s.estado, 2);
}

TEST(ListarDispositivos, EntradaIlegibleSeSaltaSinPrivilegios)
{
    prueba::Arbol arbol;
    auto origenes = prueba::equipoDePrueba(arbol);
    // The whole tree is opened to other users first; the three permissions below then close single
    // entries again, so that exactly these are expected to fail.
    prueba::abrirParaTodos(arbol.ruta());
    const std::string devices = arbol.ruta("sys/bus/pci/devices");
    // The modes are set under sys/devices, while the expected messages name the same entries by
    // their path under sys/bus/pci/devices.
    arbol.permisos("sys/devices/pci0000:00/0000:00:1f.3/device", 0600);
    arbol.permisos("sys/devices/pci0000:00/0000:00:00.0/revision", 0600);
    // Without access to the folder, the codecs inside cannot even be found, so one message stands
    // for the whole card.
    arbol.permisos("asound/card1", 0700);

    // The results travel as strings, in the order status, lines, messages; the checks below index
    // them in that order.
    const auto resultado = prueba::ejecutarSinPrivilegios([&] {
        const auto s = listar(origenes);
        return std::vector<std::string> {std::to_string(s.estado), s.lineas, s.mensajes};
    });
    ASSERT_TRUE(resultado.completo) << resultado.fallo;
    // An ASSERT, because the indexing below needs the three entries.
    ASSERT_EQ(resultado.observaciones.size(), 3u);
    EXPECT_EQ(resultado.observaciones[0], "2");
    // The unreadable device is left out; the unreadable revision only loses its REV part.
    std::string esperadas = prueba::lineasEquipoDePrueba;
    // Takes one expected line out of the full listing. The ASSERT leaves just the lambda, not the
    // test, but it keeps erase from being called with npos, which would throw.
    const auto quitar = [&](const std::string &linea) {
        const auto pos = esperadas.find(linea);
        ASSERT_NE(pos, std::string::npos) << linea;
        esperadas.erase(pos, linea.size());
    };
    quitar("PCI\\VEN_8086&DEV_A170&SUBSYS_A1821458&REV_31\tAudio device: Intel Corporation "
           "A170\n");
    // This codec belongs to card1, the folder closed above.
    quitar("HDAUDIO\\FUNC_02&VEN_14F1&DEV_2C06&SUBSYS_17AA2114\tConexant ID 2c06\n");
    const auto pos = esperadas.find("SUBSYS_00000000&REV_02\t");
    ASSERT_NE(pos, std::string::npos);
    // "SUBSYS_00000000" has 15 characters and "&REV_02" has 7, so this leaves "SUBSYS_00000000"
    // followed directly by the tab.
    esperadas.erase(pos + 15, 7);
    EXPECT_EQ(resultado.observaciones[1], esperadas);
    const std::string mensajes = resultado.observaciones[2];
    // Each message is searched for on its own, since the prepared machine also produces the
    // messages checked in the first test.
    for (const auto &esperado :
        {"No se pudo leer " + devices + "/0000:00:00.0/revision: Permiso denegado\n",
            "No se pudo leer " + devices + "/0000:00:1f.3/device: Permiso denegado\n",
            "No se pudo leer " + arbol.ruta("asound/card1") + ": Permiso denegado\n"})
        EXPECT_NE(mensajes.find(esperado), std::string::npos) << mensajes;
}

TEST(ListarDispositivos, ListaDeNombresMalFormadaNoTerminaElPrograma)
{
    prueba::Arbol arbol;
    auto origenes = prueba::equipoDePrueba(arbol);
    arbol.archivo("pci.ids", "8086  Intel\n8086  Intel otra vez\n");
    const auto s = listar(origenes);
    // Position 0 requires the complaint about the list to come before those about devices;
    // whatever follows it is not checked.
    EXPECT_EQ(s.mensajes.find("La lista de nombres " + origenes.listaNombresPci
                  + " no es válida (línea 2: entrada repetida); los nombres se dan como números\n"),
        0u)
        << s.mensajes;
    EXPECT_NE(s.lineas.find("PCI\\VEN_8086&DEV_1237&SUBSYS_00000000&REV_02\t0600: 8086 1237\n"),
        std::string::npos)
        << s.lineas;
    EXPECT_EQ(s.estado, 2);
}

// What libpci itself makes of a name list: true when it loads it, false when it would end
// the program (seen in a child of its own, as it calls exit).
bool libpciLaAcepta(const std::string &ruta)
{
    // Its standard output, on which it writes nothing, ends when it does.
    int tubo[2];
    // With O_CLOEXEC the child gets the pipe just as the standard output set in descriptores. A
    // stray copy of the write end could keep the reader from seeing the end.
    if (pipe2(tubo, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2";
        return false;
    }
    prueba::Lanzamiento l;
    l.programa = QUELVAR_LIBPCI;
    l.argumentos = {ruta};
    l.entorno = prueba::entornoCon({}, {});
    l.descriptores = {{tubo[1], STDOUT_FILENO}};
    const prueba::Lanzado lanzado = prueba::lanzar(l);
    // The parent must drop its own write end before collecting, or the read end would never reach
    // end of file. It is closed whether or not the launch worked.
    close(tubo[1]);
    // A failed launch is reported here because the false returned would otherwise look like a
    // rejected list, which the invalid cases expect.
    if (lanzado.pid < 0) {
        close(tubo[0]);
        ADD_FAILURE() << lanzado.fallo;
        return false;
    }
    std::string salida;
    const prueba::Fin fin = prueba::recoger(lanzado.pid, {{tubo[0], &salida}}, 60);
    // WEXITSTATUS has meaning only after a normal exit, hence the order. Running out of time or
    // dying from a signal counts as not accepted.
    return fin.aTiempo && WIFEXITED(fin.crudo) && WEXITSTATUS(fin.crudo) == 0;
}

TEST(ListaNombresPci, NoMasPermisivaQueLibpci)
{
    struct Caso
    {
        const char *nombre;
        std::string lista;
        // The verdict expected from both comprobarListaNombres and libpci.
        bool valida;
    };
    const std::string larga(1100, 'x');
    // The length limit counts the line without its newline: "8086  " is 6 characters, so 1016 more
    // make 1022, which is accepted, and 1017 make 1023, which is not. The case with a zero byte
    // gives its length, 24, because a string built from the bare literal would end at that byte.
    const Caso casos[] = {
        {"vacia", "", true},
        {"comentariosYBlancos", "# x\n\n   \n\t\n", true},
        {"completa",
            "8086  Intel\n\t1237  Puente\n\t\t8086 0001  Placa\n10ec  Realtek\nC 02  Red\n\t00  "
            "Ethernet\n\t\t01  Algo\nS 8086\n\t0001  Generico\nX raro\n\tlo que sea\n",
            true},
        {"finSinSalto", "8086  Intel", true},
        {"crlf", "8086  Intel\r\n\t1237  Puente\r\n", true},
        {"blancoFinal", "8086  Intel \n", true},
        {"fabricanteRepetido", "8086  Intel\n8086  Intel\n", false},
        {"dispositivoRepetido", "8086  Intel\n\t1237  a\n\t1237  b\n", false},
        {"lineaLarga", "8086  " + larga + "\n", false},
        {"lineaJusta", "8086  " + std::string(1016, 'x') + "\n", true},
        {"unaDeMas", "8086  " + std::string(1017, 'x') + "\n", false},
        {"hexMalo", "80g6  Intel\n", false},
        {"sinBlanco", "8086Intel\n", false},
        {"sinNombre", "8086  \n\t1237\n", false},
        {"dispositivoSinFabricante", "\t1237  Puente\n", false},
        {"nivelTres", "8086  Intel\n\t1237  P\n\t\t8086 0001  Placa\n\t\t\tmas\n", false},
        {"subsistemaSinFabricante", "S 1234\n", false},
        {"claseMala", "C 0x  Red\n", false},
        {"subsistemaMalo", "8086  Intel\n\t1237  P\n\t\t8086  Placa\n", false},
        {"nulo", std::string("8086  In\0tel\n8087  Otro\n", 24), false},
        {"comprimida", "\x1f\x8b\x08", false},
    };
    prueba::Arbol arbol;
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const std::string ruta = arbol.archivo(std::string(caso.nombre) + ".ids", caso.lista);
        // The check gets the text in memory and libpci reads the file just written with it, so
        // both judge the same bytes.
        const auto problema = plataforma::comprobarListaNombres(caso.lista);
        EXPECT_EQ(problema.empty(), caso.valida) << problema;
        if (caso.valida)
            EXPECT_TRUE(libpciLaAcepta(ruta));
        else
            EXPECT_FALSE(libpciLaAcepta(ruta));
    }
}

TEST(ListaNombresPci, NombresDesdeLaLista)
{
    prueba::Arbol arbol;
    // An ID that is not in the list gives nullopt, not an error, so callers can fall back on the
    // number.
    const plataforma::NombresPci nombres(arbol.archivo("pci.ids", prueba::listaNombresDePrueba));
    EXPECT_EQ(nombres.error(), "");
    EXPECT_EQ(nombres.fabricante(0x8086), "Intel Corporation");
    EXPECT_EQ(nombres.dispositivo(0x8086, 0x1237), "440FX - 82441FX PMC [Natoma]");
    EXPECT_EQ(nombres.clase(0x0200), "Ethernet controller");
    EXPECT_EQ(nombres.fabricante(0x1af4), std::nullopt);
    EXPECT_EQ(nombres.dispositivo(0x8086, 0xabcd), std::nullopt);

    // A list that does not exist is no error either: the object works and knows no names.
    const plataforma::NombresPci sinLista(arbol.ruta("no-esta.ids"));
    EXPECT_EQ(sinLista.error(), "");
    EXPECT_EQ(sinLista.fabricante(0x8086), std::nullopt);

    // A path that exists but cannot be read as a file does set error(), and lookups still answer
    // nullopt instead of failing.
    const plataforma::NombresPci carpeta(arbol.carpeta("carpeta.ids"));
    EXPECT_EQ(carpeta.error(),
        "No se pudo leer la lista de nombres " + arbol.ruta("carpeta.ids") + ": Es una carpeta");
    EXPECT_EQ(carpeta.fabricante(0x8086), std::nullopt);
}

TEST(IdHardware, ComoLoEscribeWindows)
{
    plataforma::DispositivoPci d;
    d.vendor = 0x10ec;
    d.device = 0x8168;
    d.subsystemVendor = 0x1458;
    d.subsystemDevice = 0xe000;
    d.revision = 0x0c;
    // The subsystem is written device first: device e000 and vendor 1458 give E0001458. Letters
    // are upper case and the revision is padded to two digits.
    EXPECT_EQ(util::idHardwarePci(d), "PCI\\VEN_10EC&DEV_8168&SUBSYS_E0001458&REV_0C");
    // A missing revision drops the whole "&REV_" part, while a subsystem of zero keeps its eight
    // digits.
    d.revision.reset();
    d.subsystemVendor = d.subsystemDevice = 0;
    EXPECT_EQ(util::idHardwarePci(d), "PCI\\VEN_10EC&DEV_8168&SUBSYS_00000000");
    // The upper half of 0x14f12c06 becomes VEN and the lower half DEV. The subsystem is printed as
    // it stands, with no swap, and the last field does not appear in the ID.
    EXPECT_EQ(util::idHardwareAudio({2, 0x14f12c06, 0x17aa2114, "x"}),
        "HDAUDIO\\FUNC_02&VEN_14F1&DEV_2C06&SUBSYS_17AA2114");
}

} // namespace
