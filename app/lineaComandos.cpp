// SPDX-License-Identifier: MIT
#include "lineaComandos.h"

#include "busquedaConsola.h"
#include "equipo.h"
#include "explicar.h"
#include "nombreOrden.h"

#include "version.h"

#include "util/dispositivos.h"
#include "util/idHardware.h"
#include "util/mayusculas.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string_view>

namespace {

// One option of the command line. A new option is one more row here (its help line comes
// from the row) and, when it is an action of its own, one more Accion and its case in
// ejecutarLineaComandos.
struct Opcion
{
    char corta; // '\0' when it has none
    // Written with its two dashes, as it is compared directly with what the user typed.
    std::string_view larga;
    // May hold several lines separated by '\n'; textoAyuda indents those after the first.
    const char *ayuda;
    // Runs as soon as the option is recognised, before any value is read. An option whose whole
    // effect is in its value has an empty one.
    void (*aplicar)(OrdenLinea &orden);
    // For an option that takes a value ("--profundidad N" or "--profundidad=N"): its name
    // in the help, and what takes it in; what is wrong with it, or nothing.
    const char *valor = nullptr;
    // Being set is what marks an option as taking a value. Only the long form reads values:
    // letters in a short group call aplicar alone, so an option with a value must have no short
    // letter unless leerArgumentos changes too.
    std::optional<std::string> (*tomar)(OrdenLinea &orden, std::string_view valor) = nullptr;
};

// Levels of packs inside packs, 1 to 8.
std::optional<std::string> tomarProfundidad(OrdenLinea &o, std::string_view valor)
{
    // Exactly one character is accepted, so an empty value, "10" and "03" are refused along with
    // "0" and "9".
    if (valor.size() != 1 || valor[0] < '1' || valor[0] > '8')
        return "«" + std::string(valor) + "» no es una profundidad válida: de 1 a 8";
    o.busqueda.profundidad = static_cast<unsigned>(valor[0] - '0');
    // Lets leerArgumentos tell a depth that was typed from the default one, and refuse it without
    // -z.
    o.busqueda.profundidadDada = true;
    return std::nullopt;
}

// The order of the rows is the order in the help. The lambdas capture nothing, which is what lets
// them convert to the plain function pointers of Opcion.
constexpr Opcion opciones[] = {
    {'s', "--sin-subdirectorios", "busca solo en CARPETA, no en sus subcarpetas",
        [](OrdenLinea &o) { o.busqueda.incluirSubdirs = false; }},
    {'z', "--comprimidos",
        "busca también en los paquetes comprimidos (.zip,\n"
        ".7z, .cab, .rar, .tar…, .iso, .exe); CARPETA\n"
        "puede ser uno",
        [](OrdenLinea &o) { o.busqueda.comprimidos = true; }},
    {'\0', "--profundidad",
        "con -z, niveles de paquetes dentro de paquetes\n"
        "que se abren, de 1 a 8 (3 si no se da; 1: solo\n"
        "los que están en carpetas)",
        [](OrdenLinea &) {}, "N", tomarProfundidad},
    {'\0', "--json",
        "escribe cada coincidencia como una línea JSON:\n"
        "{\"archivo\":…,\"linea\":…}",
        [](OrdenLinea &o) { o.busqueda.json = true; }},
    {'h', "--help", "muestra esta ayuda y termina",
        [](OrdenLinea &o) { o.accion = Accion::ayuda; }},
    {'V', "--version", "muestra la versión y termina",
        [](OrdenLinea &o) {
            // Help wins over the version in either order: both -hV and -Vh end in Accion::ayuda.
            if (o.accion != Accion::ayuda)
                o.accion = Accion::version;
        }},
    {'\0', "--dispositivos",
        "lista los dispositivos de este equipo:\n"
        "su id de hardware, un tabulador y su descripción",
        [](OrdenLinea &o) {
            // Replaces only the default action, so --help and --version win over the device list
            // wherever they stand.
            if (o.accion == Accion::buscar)
                o.accion = Accion::dispositivos;
        }},
};

// Built at compile time in the order of the table, so an index that opcionesLargasPara returns for
// it is also an index into `opciones`.
constexpr auto nombresLargos = [] {
    std::array<std::string_view, std::size(opciones)> nombres {};
    for (std::size_t i = 0; i < nombres.size(); ++i)
        nombres[i] = opciones[i].larga;
    return nombres;
}();

std::string entre(std::string_view texto)
{
    return "«" + std::string(texto) + "»";
}

// "a", "a y b", "a, b y c".
std::string enumeracion(const std::vector<std::string> &partes)
{
    std::string texto;
    for (std::size_t i = 0; i < partes.size(); ++i) {
        if (i > 0)
            texto += i + 1 == partes.size() ? " y " : ", ";
        texto += partes[i];
    }
    return texto;
}

// The option one argument starting with "--" names; the reason it names none in `motivo`.
const Opcion *opcionLarga(std::string_view argumento, std::string &motivo)
{
    const auto igual = argumento.find('=');
    // Without '=', `igual` is npos and the whole argument is the name; "--profundidad=4" leaves
    // "--profundidad".
    const std::string_view escrita = argumento.substr(0, igual);
    const auto candidatas = opcionesLargasPara(nombresLargos, escrita);
    if (candidatas.empty()) {
        motivo = "opción desconocida " + entre(escrita);
        return nullptr;
    }
    // The names in the table all differ in their first letter, so one letter is enough to choose.
    // A bare "--=x" does arrive here: its name part "--" begins every one of them.
    if (candidatas.size() > 1) {
        std::vector<std::string> nombres;
        for (const std::size_t i : candidatas)
            nombres.emplace_back(opciones[i].larga);
        motivo = "la opción " + entre(escrita) + " es ambigua: puede ser " + enumeracion(nombres);
        return nullptr;
    }
    const Opcion &opcion = opciones[candidatas.front()];
    // Only a value that is not wanted is refused here. A value that is wanted but absent is found
    // by leerArgumentos, which can look at the next argument.
    if (igual != std::string_view::npos && !opcion.tomar) {
        motivo = "la opción " + entre(opcion.larga) + " no lleva argumento";
        return nullptr;
    }
    return &opcion;
}

// Null when no row has that letter. The pointer leads into the static table, so nobody has to free
// it.
const Opcion *opcionCorta(char letra)
{
    for (const Opcion &o : opciones)
        if (o.corta != '\0' && o.corta == letra)
            return &o;
    return nullptr;
}

// Folds the case first, so that one range of letters is enough: 'f' is tested as 'F' and passes,
// 'g' does not.
bool esHex(char c) noexcept
{
    const unsigned char m = util::mayuscula(c);
    return (m >= '0' && m <= '9') || (m >= 'A' && m <= 'F');
}

// Whether `texto` is 1 to `maximo` hex digits.
bool cifrasHex(std::string_view texto, std::size_t maximo) noexcept
{
    // The empty test is needed because all_of is true for an empty range.
    return !texto.empty() && texto.size() <= maximo
        && std::all_of(texto.begin(), texto.end(), esHex);
}

// lspci's pair: 4 hex digits, ':', 4 hex digits.
std::optional<std::pair<std::string, std::string>> parLspci(std::string_view texto)
{
    // The length goes first, as it keeps index 4 and substr(5) within the text. "8086:15b8" has 9
    // characters and passes; "808:15b8" has 8 and does not.
    if (texto.size() != 9 || texto[4] != ':' || !cifrasHex(texto.substr(0, 4), 4)
        || !cifrasHex(texto.substr(5), 4))
        return std::nullopt;
    return std::pair {std::string(texto.substr(0, 4)), std::string(texto.substr(5))};
}

bool contieneSinMayusculas(std::string_view texto, std::string_view buscado)
{
    // Only `texto` is folded, so `buscado` must already be in upper case.
    return util::mayusculas(texto).find(buscado) != std::string::npos;
}

// Fills `b` from the operands, in the form their shape tells; what is wrong, or nothing.
std::optional<std::string> leerOperandos(const std::vector<std::string> &op, BusquedaConsola &b)
{
    // `maximo` counts CARPETA too, and op[maximo] is the first operand in excess: with 2 allowed
    // and 4 given, the message names op[2].
    const auto sobra = [&](std::size_t maximo) -> std::optional<std::string> {
        if (op.size() <= maximo)
            return std::nullopt;
        return "sobra el argumento " + entre(op[maximo]);
    };
    const auto faltan = [](const std::vector<std::string> &partes) {
        return (partes.size() == 1 ? "falta " : "faltan ") + enumeracion(partes);
    };
    // An empty folder counts as missing but keeps its place, so the operands after it are still
    // read by position.
    const bool sinCarpeta = op.empty() || op[0].empty();
    // With no second operand the form cannot be told, so the message asks for the VEN DEV one: a
    // folder alone gives "faltan VEN y DEV".
    if (op.size() < 2) {
        std::vector<std::string> partes {"VEN", "DEV"};
        if (sinCarpeta)
            partes.insert(partes.begin(), "CARPETA");
        return faltan(partes);
    }
    b.carpeta = op[0];
    const std::string &primero = op[1];
    // Tested before the colon, so a text with "VEN_" in any case is read as a whole ID even if it
    // also holds a ':'.
    if (contieneSinMayusculas(primero, "VEN_")) {
        const auto partes = util::partesIdHardware(primero);
        // partesIdHardware finds the parts; the digits and lengths are checked here. Only SUBSYS
        // may be absent.
        if (!partes || !cifrasHex(partes->ven, 4) || !cifrasHex(partes->dev, 4)
            || (partes->subsys && !cifrasHex(*partes->subsys, 8)))
            return entre(primero)
                + " no es un id de hardware válido: VEN_ y DEV_ de 1 a 4 cifras "
                  "hexadecimales, SUBSYS_ de 1 a 8";
        // A malformed ID is reported first, then a missing folder, then an operand too many; the
        // VVVV:DDDD form keeps the same order.
        if (sinCarpeta)
            return faltan({"CARPETA"});
        if (auto s = sobra(2))
            return s;
        b.ven = partes->ven;
        b.dev = partes->dev;
        // Empty means no subsystem, as in the other two forms.
        b.subsys = partes->subsys.value_or("");
        return std::nullopt;
    }
    if (primero.find(':') != std::string::npos) {
        const auto id = parLspci(primero);
        if (!id)
            return entre(primero)
                + " no es un VVVV:DDDD válido: 4 cifras hexadecimales a cada lado de «:»";
        // Holds the pair as typed: "8086:0000" is kept as "8086" and "0000", and joined the other
        // way round below it becomes "00008086". An empty third operand counts as not given.
        std::optional<std::pair<std::string, std::string>> subsistema;
        if (op.size() > 2 && !op[2].empty() && !(subsistema = parLspci(op[2])))
            return entre(op[2])
                + " no es un SSSS:SSSS válido: 4 cifras hexadecimales a cada lado de «:»";
        if (sinCarpeta)
            return faltan({"CARPETA"});
        if (auto s = sobra(3))
            return s;
        b.ven = id->first;
        b.dev = id->second;
        // lspci writes the subsystem vendor first; the ID has the device first.
        b.subsys = subsistema ? subsistema->second + subsistema->first : std::string();
        return std::nullopt;
    }
    // VEN DEV [SUBSYS]: each part given is checked, then what is missing, then what is over.
    const auto parte = [&op](std::size_t i) { return i < op.size() ? op[i] : std::string(); };
    // An operand that was not given is read as an empty text, so the three can be treated alike
    // with no further bounds checks.
    const struct
    {
        std::string texto;
        const char *nombre;
        std::size_t maximo;
    } partes[] = {{parte(1), "VEN", 4}, {parte(2), "DEV", 4}, {parte(3), "SUBSYS", 8}};
    // With "80G6" and no DEV, the message is about the wrong VEN and not about the missing DEV.
    for (const auto &p : partes)
        if (!p.texto.empty() && !cifrasHex(p.texto, p.maximo))
            return entre(p.texto) + " no es un " + p.nombre + " válido: de 1 a "
                + std::to_string(p.maximo) + " cifras hexadecimales";
    std::vector<std::string> ausentes;
    if (sinCarpeta)
        ausentes.emplace_back("CARPETA");
    // Stops at 2 because SUBSYS, the third, may be left out.
    for (std::size_t i = 0; i < 2; ++i)
        if (partes[i].texto.empty())
            ausentes.emplace_back(partes[i].nombre);
    if (!ausentes.empty())
        return faltan(ausentes);
    // Four at most: CARPETA, VEN, DEV and SUBSYS.
    if (auto s = sobra(4))
        return s;
    b.ven = partes[0].texto;
    b.dev = partes[1].texto;
    b.subsys = partes[2].texto;
    return std::nullopt;
}

// Writes by length, so the text is never taken as a format. The flush hands the bytes over at
// once, so that a full disk or a closed pipe comes up now and not at exit.
void escribir(std::FILE *flujo, const std::string &texto)
{
    std::fwrite(texto.data(), 1, texto.size(), flujo);
    std::fflush(flujo);
}

// `estado`, unless what was written on standard output did not reach it: then 2, as for
// any error shown.
int salidaCompleta(int estado)
{
    if (salidaEscrita())
        return estado;
    // Standard error is used because standard output is the one that failed.
    escribir(stderr, textoSalidaNoEscrita() + "\n");
    return 2;
}

} // namespace

// Returns indices into `largas`, in its order; empty when nothing matches. An empty `escrita`
// would match every name.
std::vector<std::size_t> opcionesLargasPara(
    std::span<const std::string_view> largas, std::string_view escrita)
{
    std::vector<std::size_t> candidatas;
    for (std::size_t i = 0; i < largas.size(); ++i) {
        // An exact name discards the prefixes found so far, so an option whose name begins
        // another's can still be chosen.
        if (largas[i] == escrita)
            return {i};
        if (largas[i].starts_with(escrita))
            candidatas.push_back(i);
    }
    return candidatas;
}

// Reads the options in one pass, applying each to `orden`, and sets the operands aside. Rules that
// join several options wait until the end, so their order does not matter. The first error ends
// the reading and comes back as Accion::uso with its reason.
OrdenLinea leerArgumentos(const std::vector<std::string> &argumentos)
{
    OrdenLinea orden;
    // Overwrites whatever action was set before, so an unknown option after --help still gives a
    // usage error.
    const auto uso = [&orden](std::string motivo) {
        orden.accion = Accion::uso;
        orden.motivo = std::move(motivo);
        return orden;
    };
    std::vector<std::string> operandos;
    bool finOpciones = false;
    for (std::size_t a = 0; a < argumentos.size(); ++a) {
        const std::string &argumento = argumentos[a];
        // An empty argument and a lone "-" are operands. Options may also come between or after
        // operands, as in "/srv/drivers 8086 15B8 -s".
        if (finOpciones || argumento.size() < 2 || argumento[0] != '-') {
            operandos.push_back(argumento);
            continue;
        }
        if (argumento == "--") {
            // The first "--" is dropped; a second one is already past the options and counts as an
            // operand.
            finOpciones = true;
            continue;
        }
        if (argumento[1] == '-') {
            std::string motivo;
            const Opcion *opcion = opcionLarga(argumento, motivo);
            if (!opcion)
                return uso(motivo);
            opcion->aplicar(orden);
            if (opcion->tomar) {
                const auto igual = argumento.find('=');
                std::string_view valor;
                // "--profundidad=" gives an empty value, which tomar refuses. Without '=' the next
                // argument is taken whatever it looks like, and ++a keeps the loop from reading it
                // again: in "--profundidad -z" the value is "-z", and it is refused.
                if (igual != std::string::npos)
                    valor = std::string_view(argumento).substr(igual + 1);
                else if (a + 1 < argumentos.size())
                    valor = argumentos[++a];
                else
                    return uso("la opción " + entre(opcion->larga) + " necesita un argumento");
                if (auto mal = opcion->tomar(orden, valor))
                    return uso(*mal);
            }
            continue;
        }
        // Letters apply from left to right: -sz is -s and then -z. An unknown one is named alone,
        // so -sx complains of "-x".
        for (std::size_t i = 1; i < argumento.size(); ++i) {
            const Opcion *opcion = opcionCorta(argumento[i]);
            if (!opcion)
                return uso("opción desconocida " + entre(std::string("-") + argumento[i]));
            opcion->aplicar(orden);
        }
    }
    if (orden.accion == Accion::dispositivos
        && (!operandos.empty() || orden.busqueda.json || !orden.busqueda.incluirSubdirs))
        return uso("--dispositivos no lleva otros argumentos");
    // Help and version return before the operands are looked at, so none can make them fail.
    if (orden.accion != Accion::buscar)
        return orden;
    // Checked after the loop so that -z may come after --profundidad.
    if (orden.busqueda.profundidadDada && !orden.busqueda.comprimidos)
        return uso("--profundidad solo vale con -z");
    if (auto motivo = leerOperandos(operandos, orden.busqueda))
        return uso(*motivo);
    return orden;
}

std::string textoPruebeAyuda()
{
    return "Pruebe «" + nombreOrden() + " --help» para más información.";
}

std::string textoAyuda()
{
    std::string t;
    // The digit limits given here are those that leerOperandos checks, and the depth range in the
    // option's row is that of tomarProfundidad; a change to one needs the other.
    t += "uso: quelvar                            abre la ventana\n"
         "     quelvar [OPCIÓN]... CARPETA VEN DEV [SUBSYS]\n"
         "     quelvar [OPCIÓN]... CARPETA VVVV:DDDD [SSSS:SSSS]\n"
         "     quelvar [OPCIÓN]... CARPETA ID\n"
         "     quelvar --dispositivos\n"
         "     quelvar -h|--help\n"
         "     quelvar -V|--version\n"
         "\n"
         "Busca en CARPETA y, salvo con -s, en todas las carpetas que contiene, el id\n"
         "de hardware VEN_<VEN>&DEV_<DEV>[&SUBSYS_<SUBSYS>] en los archivos .inf (la\n"
         "extensión en mayúsculas o minúsculas), sin distinguir mayúsculas de\n"
         "minúsculas, igual que la ventana. De cada carpeta se lista la primera\n"
         "coincidencia. Sin argumentos, quelvar abre la ventana; con cualquier argumento\n"
         "trabaja en la terminal y no necesita pantalla.\n"
         "\n"
         "El dispositivo se da de una de tres formas, que se distinguen por su aspecto:\n"
         "  VEN DEV [SUBSYS]       VEN y DEV de 1 a 4 cifras hexadecimales, SUBSYS de\n"
         "                         1 a 8\n"
         "  VVVV:DDDD [SSSS:SSSS]  como los escribe lspci, 4 cifras a cada lado de «:»; el\n"
         "                         subsistema fabricante:modelo se busca como\n"
         "                         SUBSYS_<modelo><fabricante>\n"
         "  ID                     un id de hardware entero en un solo argumento, como\n"
         "                         'PCI\\VEN_8086&DEV_15B8&SUBSYS_00008086&REV_03' (el de\n"
         "                         --dispositivos); su REV no se busca\n"
         "El id se busca como parte de la línea, igual que en la ventana: uno más corto\n"
         "encuentra también los que empiezan por él (DEV 010 encuentra DEV_0100).\n"
         "\n"
         "Opciones:\n";
    for (const Opcion &o : opciones) {
        // The four spaces are as wide as "-s, ", so the long names line up whether or not there is
        // a short one.
        std::string nombre = o.corta != '\0'
            ? std::string {'-', o.corta} + ", " + std::string(o.larga)
            : "    " + std::string(o.larga);
        if (o.valor)
            nombre += std::string(" ") + o.valor;
        std::string_view ayuda = o.ayuda;
        constexpr std::size_t columna = 28;
        t += "  " + nombre;
        // Pads to column 28, counting the two spaces in front. "-s, --sin-subdirectorios" has 24
        // characters, so 28 - 24 - 2 leaves 2 spaces; a name that reaches the column still gets
        // one.
        t += std::string(nombre.size() + 2 < columna ? columna - nombre.size() - 2 : 1, ' ');
        // Each turn writes one line of the help and indents the next; the last line, which has no
        // '\n' after it, is added once the loop ends.
        for (std::size_t fin; (fin = ayuda.find('\n')) != std::string_view::npos;) {
            t.append(ayuda.substr(0, fin));
            t += "\n" + std::string(columna, ' ');
            ayuda.remove_prefix(fin + 1);
        }
        t.append(ayuda);
        t += '\n';
    }
    t += "  --                        termina las opciones: lo que sigue son argumentos\n"
         "Las opciones cortas se pueden juntar (-sV) y las largas acortar mientras no\n"
         "haya dudas (--jso).\n"
         "\n"
         "Salida:\n"
         "  Una línea por carpeta con coincidencia, en el orden del recorrido: la ruta\n"
         "  completa del archivo (sus bytes tal cual), «:» y la línea tal como la muestra\n"
         "  la ventana, en UTF-8. Con --json, «archivo» es una cadena si la ruta es UTF-8\n"
         "  válido y, si no, {\"bytes\":\"<la ruta en base64>\"}. Al final, en la salida de\n"
         "  errores: «Busqueda finalizada. N coincidencias encontradas». Si la salida de\n"
         "  errores es una terminal y la salida va a esa misma terminal, a un archivo o a\n"
         "  /dev/null, una línea de progreso («Buscando en …») se reescribe en su sitio.\n"
         "  Ctrl-C detiene la búsqueda como el botón Detener.\n"
         "\n"
         "Paquetes (-z):\n"
         "  Un paquete se recorre como una subcarpeta con el nombre de su archivo; un\n"
         "  lugar dentro de él se escribe ARCHIVO//ruta, y con --json lleva además\n"
         "  \"niveles\":[ARCHIVO,ruta]. Sin subcarpetas (-s) no se abre. Un paquete que\n"
         "  no se puede leer: «quelvar: No se pudo leer RUTA: motivo», y el estado 2.\n"
         "  Un paquete dentro de un paquete se recorre igual, con un // por nivel.\n"
         "\n"
         "Errores:\n"
         "  Cada archivo o carpeta que no se puede leer se avisa en la salida de errores,\n"
         "  «quelvar: RUTA: motivo (error N)», y el recorrido sigue. Si la salida no\n"
         "  se puede escribir (disco lleno, tubería cerrada), la búsqueda se detiene ahí.\n"
         "\n"
         "Estado de salida:\n"
         "  0 se listó al menos una coincidencia; 1 ninguna; 2 argumentos no válidos, un\n"
         "  archivo o una carpeta que no se pudo leer, u otro error; 130 detenida con\n"
         "  Ctrl-C.\n"
         "\n"
         "Entorno:\n"
         "  QUELVAR_HILOS=N  hilos que leen por delante del recorrido, de 1 a 64 (más\n"
         "                   de 64 cuenta como 64); sin ella, vacía, 0 o si no es un\n"
         "                   número, tantos como hilos tiene el equipo, hasta 16. El\n"
         "                   orden y lo que se lista no cambian; 1 sirve para un disco\n"
         "                   que pierde leyendo a la vez.\n"
         "  QUELVAR_MEMORIA_PAQUETES=MiB  memoria para descomprimir paquetes a la vez\n"
         "                   (-z), 1024 si no se da.\n"
         "  La ventana usa además las de Qt, como DISPLAY, WAYLAND_DISPLAY y\n"
         "  QT_QPA_PLATFORM.\n"
         "\n"
         "Ejemplos:\n"
         "  quelvar /srv/drivers 8086 15B8\n"
         "  quelvar /srv/drivers 8086:15b8 8086:0000\n"
         "  quelvar --json -s /srv/drivers/red 10EC 8168 00011043\n"
         "  quelvar /srv/drivers 'PCI\\VEN_10EC&DEV_8168&SUBSYS_86771043&REV_15'\n";
    // Added before the call to ayudaConNombre, so that it receives these two sections along with
    // the rest.
    t += textoAyudaExplicar();
    t += textoAyudaEquipo();
    return ayudaConNombre(t);
}

int ejecutarLineaComandos(int argc, char **argv)
{
    // Leaves out argv[0], the program's name; argc must be at least 1.
    const std::vector<std::string> argumentos(argv + 1, argv + argc);
    // These two commands are recognised first and get the whole argument list, so leerArgumentos
    // and its option table never see them.
    if (pideExplicar(argumentos))
        return ejecutarExplicar(argumentos);
    if (pideEquipo(argumentos))
        return ejecutarEquipo(argumentos);
    const OrdenLinea orden = leerArgumentos(argumentos);
    switch (orden.accion) {
    case Accion::ayuda:
        escribir(stdout, textoAyuda());
        return salidaCompleta(0);
    case Accion::version:
        escribir(stdout, nombreOrden() + " " + versionPrograma + "\n");
        return salidaCompleta(0);
    case Accion::uso:
        escribir(stderr, prefijoOrden() + orden.motivo + "\n" + textoPruebeAyuda() + "\n");
        // Nothing was written on standard output, so there is no need to ask whether it arrived.
        return 2;
    case Accion::dispositivos:
        // The list is written while the argument is evaluated, so salidaCompleta checks the output
        // after it, and keeps the list's own status if all of it arrived.
        return salidaCompleta(util::listarDispositivos(std::cout, std::cerr, origenesDelEntorno()));
    case Accion::buscar:
        break;
    }
    // The search's own status is the exit status, with no further check of the output here.
    return buscarDesdeConsola(orden.busqueda);
}
