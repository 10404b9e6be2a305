// SPDX-License-Identifier: MIT
#include "lineaComandos.h"

#include "busquedaConsola.h"
#include "explicar.h"

#include "version.h"

#include "util/dispositivos.h"

#include <cstdio>
#include <iostream>
#include <string_view>

namespace {

// One option of the command line. A new option is one more row here (its help line comes
// from the row) and, when it is an action of its own, one more Accion and its case in
// ejecutarLineaComandos.
struct Opcion
{
    const char *corta; // nullptr when it has none
    const char *larga;
    const char *ayuda;
    void (*aplicar)(OrdenLinea &orden);
};

constexpr Opcion opciones[] = {
    {"-s", "--sin-subdirectorios", "busca solo en CARPETA, no en las carpetas que contiene",
        [](OrdenLinea &o) { o.incluirSubdirs = false; }},
    {nullptr, "--json",
        "escribe cada coincidencia como un objeto JSON por línea:\n"
        "{\"archivo\":…,\"linea\":…}",
        [](OrdenLinea &o) { o.json = true; }},
    {"-h", "--help", "muestra esta ayuda y termina",
        [](OrdenLinea &o) { o.accion = Accion::ayuda; }},
    {"-V", "--version", "muestra la versión y termina",
        [](OrdenLinea &o) {
            if (o.accion != Accion::ayuda)
                o.accion = Accion::version;
        }},
    {nullptr, "--dispositivos",
        "lista los dispositivos de este equipo: su id de hardware,\n"
        "un tabulador y su descripción",
        [](OrdenLinea &o) {
            if (o.accion == Accion::buscar)
                o.accion = Accion::dispositivos;
        }},
};

const Opcion *buscarOpcion(std::string_view argumento)
{
    for (const Opcion &o : opciones)
        if ((o.corta && argumento == o.corta) || argumento == o.larga)
            return &o;
    return nullptr;
}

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
    escribir(stderr, std::string(textoSalidaNoEscrita) + "\n");
    return 2;
}

} // namespace

OrdenLinea leerArgumentos(const std::vector<std::string> &argumentos)
{
    OrdenLinea orden;
    bool finOpciones = false;
    for (const std::string &argumento : argumentos) {
        if (finOpciones || argumento.size() < 2 || argumento[0] != '-') {
            orden.operandos.push_back(argumento);
            continue;
        }
        if (argumento == "--") {
            finOpciones = true;
            continue;
        }
        const Opcion *opcion = buscarOpcion(argumento);
        if (!opcion) {
            orden.accion = Accion::uso;
            orden.motivo = "opción desconocida «" + argumento + "»";
            return orden;
        }
        opcion->aplicar(orden);
    }
    if (orden.accion == Accion::dispositivos
        && (!orden.operandos.empty() || orden.json || !orden.incluirSubdirs)) {
        orden.accion = Accion::uso;
        orden.motivo = "--dispositivos no lleva otros argumentos";
    }
    if (orden.accion == Accion::buscar) {
        if (orden.operandos.size() < 3) {
            orden.accion = Accion::uso;
            orden.motivo
                = orden.operandos.empty() ? "faltan CARPETA, VEN y DEV" : "faltan argumentos";
        } else if (orden.operandos.size() > 4) {
            orden.accion = Accion::uso;
            orden.motivo = "sobran argumentos";
        }
    }
    return orden;
}

std::string usoBreve()
{
    return "uso: quelvar [-s|--sin-subdirectorios] [--json] CARPETA VEN DEV [SUBSYS]";
}

std::string textoAyuda()
{
    std::string t;
    t += "uso: quelvar                  abre la ventana\n"
         "     quelvar [-s|--sin-subdirectorios] [--json] CARPETA VEN DEV [SUBSYS]\n"
         "     quelvar -h|--help\n"
         "     quelvar -V|--version\n"
         "     quelvar --dispositivos\n"
         "\n"
         "Busca en CARPETA y, salvo con -s, en todas las carpetas que contiene, el id de\n"
         "hardware VEN_<VEN>&DEV_<DEV>[&SUBSYS_<SUBSYS>] en los archivos .inf (en mayúsculas o\n"
         "minúsculas), sin distinguir mayúsculas de minúsculas, igual que la ventana. De cada\n"
         "carpeta se lista la primera coincidencia. Sin argumentos, quelvar abre la ventana;\n"
         "con cualquier argumento trabaja en la terminal y no necesita pantalla.\n"
         "\n"
         "Opciones:\n";
    for (const Opcion &o : opciones) {
        std::string nombre
            = o.corta ? std::string(o.corta) + ", " + o.larga : std::string("    ") + o.larga;
        std::string_view ayuda = o.ayuda;
        constexpr std::size_t columna = 28;
        t += "  " + nombre;
        t += std::string(nombre.size() + 2 < columna ? columna - nombre.size() - 2 : 1, ' ');
        for (std::size_t fin; (fin = ayuda.find('\n')) != std::string_view::npos;) {
            t.append(ayuda.substr(0, fin));
            t += "\n" + std::string(columna, ' ');
            ayuda.remove_prefix(fin + 1);
        }
        t.append(ayuda);
        t += '\n';
    }
    t += "  --                        termina las opciones: lo que sigue son argumentos\n"
         "\n"
         "Salida:\n"
         "  Una línea por carpeta con coincidencia, en el orden del recorrido: la ruta completa\n"
         "  del archivo (sus bytes tal cual), «:» y la línea tal como la muestra la ventana, en\n"
         "  UTF-8. Con --json, «archivo» es una cadena si la ruta es UTF-8 válido y, si no,\n"
         "  {\"bytes\":\"<la ruta en base64>\"}. Al final, en la salida de errores:\n"
         "  «Busqueda finalizada. N coincidencias encontradas». Si la salida de errores es una\n"
         "  terminal, una línea de progreso («Buscando en …») se reescribe en su sitio.\n"
         "  Ctrl-C detiene la búsqueda como el botón Detener.\n"
         "\n"
         "Estado de salida:\n"
         "  0 se listó al menos una coincidencia; 1 ninguna; 2 argumentos o datos no válidos,\n"
         "  o se mostró un mensaje de error; 130 detenida con Ctrl-C.\n"
         "\n"
         "Entorno:\n"
         "  QUELVAR_HILOS=N  hilos que leen por delante del recorrido, de 1 a 64 (más de 64\n"
         "                   cuenta como 64); sin ella, vacía, 0 o si no es un número, tantos\n"
         "                   como hilos tiene el equipo, hasta 16. El orden y lo que se lista\n"
         "                   no cambian; 1 sirve para un disco que pierde leyendo a la vez.\n"
         "  La ventana usa además las de Qt, como DISPLAY, WAYLAND_DISPLAY y QT_QPA_PLATFORM.\n"
         "\n"
         "Ejemplo:\n"
         "  quelvar /srv/drivers 8086 15B8\n"
         "  quelvar --json -s /srv/drivers/red 10EC 8168 00011043\n";
    t += textoAyudaExplicar();
    return t;
}

int ejecutarLineaComandos(int argc, char **argv)
{
    const std::vector<std::string> argumentos(argv + 1, argv + argc);
    if (pideExplicar(argumentos))
        return ejecutarExplicar(argumentos);
    const OrdenLinea orden = leerArgumentos(argumentos);
    switch (orden.accion) {
    case Accion::ayuda:
        escribir(stdout, textoAyuda());
        return salidaCompleta(0);
    case Accion::version:
        escribir(stdout, std::string("quelvar ") + versionPrograma + "\n");
        return salidaCompleta(0);
    case Accion::uso:
        escribir(stderr, "quelvar: " + orden.motivo + "; " + usoBreve() + "\n");
        return 2;
    case Accion::dispositivos:
        return salidaCompleta(
            util::listarDispositivos(std::cout, std::cerr, plataforma::OrigenesDispositivos {}));
    case Accion::buscar:
        break;
    }
    const auto &op = orden.operandos;
    return buscarDesdeConsola({op[0], op[1], op[2], op.size() > 3 ? op[3] : std::string(),
        orden.incluirSubdirs, orden.json});
}
