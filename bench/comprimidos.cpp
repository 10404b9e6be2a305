// SPDX-License-Identifier: MIT
// Searching inside packs: quelvar-cli -z against the tools a user would pick instead, as
// whole processes, warm, every command of a case taken in turn in the same run. The packs are
// made from a generated tree (quelvar_generar) and kept under CARPETA for the next run:
//   - one zip per vendor folder (`zip -r`): ugrep -z -r -l -i -F, and unzip of each pack into
//     a folder followed by rg (the unpacking inside the time);
//   - one zip of the whole tree: ugrep -z;
//   - one solid 7z per vendor (`7z a`, its default level): `7z x` of each into a folder
//     followed by rg, and libarchive alone reading every setup file of the packs on as many
//     threads as quelvar has workers (quelvar_bench_libarchive);
//   - one solid 7z of the whole tree: bsdtar -xOf to /dev/null;
//   - peak memory: a zip of a few hundred KB holding one setup file of MB megabytes (default
//     300), and fifteen `7z a -mx9` packs (the first fifteen vendors) with the packs' memory
//     budget at 300 MiB and at its default, against the program at rest (--version).
//
//   quelvar_bench_comprimidos DESTINO [REPETICIONES] [--paquetes=CARPETA] [--entrada=MB]
//                             [--hilos=N] [--casos=zip,zip1,7z,7z1,memoria]
//
// --casos runs only the cases named (all by default) and makes only their packs.
//
// Before timing, and from the runs that warm the cache, it checks: quelvar-cli lists exactly
// what the manifest implies for every pack (each planted folder's first file, in walk
// order, its place written PACK//path); for both zip cases, every folder where ugrep lists a
// file has a quelvar hit and every quelvar hit is in ugrep's list; rg counts every planted
// file once the packs are unpacked; libarchive reads exactly the manifest's setup files and
// bytes. A peer that is not installed is left out, and the run says so. Prints medians,
// minimum and maximum, peak memory (wait4), each ratio against its target and whether it is
// met. Exits 1 when a check fails or a command fails; timings are never asserted.

#include "manifiesto.h"
#include "proceso.h"

#include "plataforma/fso.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr double mib = 1024.0 * 1024.0;
// Peak memory allowed over the program at rest, besides the decoders' budget.
constexpr double holguraMiB = 64;
constexpr const char *globInf = "*.[iI][nN][fF]";

std::string leer(const fs::path &ruta)
{
    std::ifstream f(ruta, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

std::string citar(const std::string &texto)
{
    std::string r = "'";
    for (const char c : texto)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

void sistema(const std::string &orden)
{
    if (std::system(orden.c_str()) != 0)
        throw std::runtime_error("falló: " + orden);
}

bool instalado(const std::string &programa)
{
    const char *ruta = std::getenv("PATH");
    std::istringstream partes(ruta != nullptr ? ruta : "/usr/bin:/bin");
    for (std::string dir; std::getline(partes, dir, ':');)
        if (!dir.empty() && access((dir + "/" + programa).c_str(), X_OK) == 0)
            return true;
    return false;
}

std::vector<std::string> lineas(const std::string &texto)
{
    std::vector<std::string> r;
    std::istringstream entrada(texto);
    for (std::string l; std::getline(entrada, l);)
        r.push_back(l);
    return r;
}

double cargaMedia()
{
    double uno = 0;
    std::istringstream(leer("/proc/loadavg")) >> uno;
    return uno;
}

struct Caso
{
    fs::path destino, arbol, paquetes;
    bench::Manifiesto m;
    std::string patron;
    std::vector<std::string> fabricantes; // the tree's vendor folders, in listing order
    unsigned hilos = 1;
    long entradaMB = 300;
    std::vector<std::string> fallos;
    std::vector<std::string> resumen; // one line per target, for the end
    std::set<std::string> casos = {"zip", "zip1", "7z", "7z1", "memoria"};
    bool hace(const std::string &caso) const { return casos.count(caso) != 0; }
};

std::string fabricanteDe(const std::string &carpeta)
{
    return carpeta.substr(0, carpeta.find('/'));
}

// Makes what `hacer` puts in `carpeta` unless a previous run left it there for the same tree
// and the same recipe (`receta`, kept in `carpeta/.hecho`).
void preparar(const Caso &c, const fs::path &carpeta, const std::string &receta,
    const std::function<void()> &hacer)
{
    const std::string sello = c.arbol.string() + "\n" + std::to_string(c.m.archivosInf) + " "
        + std::to_string(c.m.bytesInf) + "\n" + receta + "\n";
    if (leer(carpeta / ".hecho") == sello)
        return;
    std::printf("Preparando %s ...\n", carpeta.c_str());
    std::fflush(stdout);
    fs::remove_all(carpeta);
    fs::create_directories(carpeta);
    hacer();
    std::ofstream(carpeta / ".hecho", std::ios::binary) << sello;
}

// One pack per vendor, `orden` run in the tree with the pack's path and the vendor's folder
// after it.
void porFabricante(const Caso &c, const fs::path &carpeta, const std::string &orden,
    const std::string &extension, std::size_t cuantos)
{
    preparar(c, carpeta, orden + " " + extension + " " + std::to_string(cuantos), [&] {
        for (std::size_t i = 0; i < std::min(cuantos, c.fabricantes.size()); ++i)
            sistema("cd " + citar(c.arbol.string()) + " && " + orden + " "
                + citar((carpeta / (c.fabricantes[i] + extension)).string()) + " "
                + citar(c.fabricantes[i]));
    });
}

void todoEnUno(const Caso &c, const fs::path &paquete, const std::string &orden)
{
    preparar(c, paquete.parent_path(), orden + " " + paquete.filename().string(), [&] {
        std::string vendedores;
        for (const auto &f : c.fabricantes)
            vendedores += " " + citar(f);
        sistema("cd " + citar(c.arbol.string()) + " && " + orden + " " + citar(paquete.string())
            + vendedores);
    });
}

std::string lineaId(const Caso &c)
{
    return "%Dev.DeviceDesc% = Install, PCI\\VEN_" + c.m.ven + "&DEV_" + c.m.dev + "&SUBSYS_"
        + c.m.subsys + "&REV_01";
}

// A zip of a few hundred KB: one setup file of entradaMB megabytes, a comment line of 4 KiB
// of blanks over and over (deflate's best ratio, about 1,000 to 1), the ID on its last line.
void paqueteGrande(const Caso &c, const fs::path &paquete)
{
    preparar(c, paquete.parent_path(), "zip -9 blancos " + std::to_string(c.entradaMB), [&] {
        const fs::path dir = paquete.parent_path() / "Grande";
        fs::create_directories(dir);
        {
            std::ofstream f(dir / "setup.inf", std::ios::binary);
            const std::string relleno = ";" + std::string(4093, ' ') + "\r\n";
            std::string bloque;
            while (bloque.size() < 1024 * 1024)
                bloque += relleno;
            const auto total = static_cast<std::size_t>(c.entradaMB) * 1000 * 1000;
            for (std::size_t escrito = 0; escrito < total; escrito += bloque.size())
                f.write(bloque.data(), static_cast<std::streamsize>(bloque.size()));
            f << lineaId(c) << "\r\n";
        }
        sistema("cd " + citar(paquete.parent_path().string()) + " && zip -q -9 -X "
            + citar(paquete.filename().string()) + " Grande/setup.inf");
        fs::remove_all(dir);
    });
}

// What quelvar lists for the manifest's planted files when the first `cuantos` vendors are
// each the pack `carpeta/VENDOR.extension`.
std::string esperadoPorFabricante(
    const Caso &c, const fs::path &carpeta, const std::string &extension, std::size_t cuantos)
{
    const std::set<std::string> incluidos(
        c.fabricantes.begin(), c.fabricantes.begin() + std::min(cuantos, c.fabricantes.size()));
    std::vector<std::pair<std::string, std::string>> r; // pack's name, line
    for (const bench::Siembra &s : bench::enOrdenDeRecorrido(c.m)) {
        const std::string nombre = fabricanteDe(s.carpeta) + extension;
        if (incluidos.count(fabricanteDe(s.carpeta)) != 0)
            r.emplace_back(nombre,
                (carpeta / nombre).string() + "//" + s.carpeta + "/" + s.archivo + ":" + s.linea
                    + "\n");
    }
    std::stable_sort(r.begin(), r.end(),
        [](const auto &a, const auto &b) { return plataforma::antesEnListado(a.first, b.first); });
    std::string texto;
    for (const auto &[nombre, linea] : r)
        texto += linea;
    return texto;
}

std::string esperadoEnUno(const Caso &c, const fs::path &paquete)
{
    std::string texto;
    for (const bench::Siembra &s : bench::enOrdenDeRecorrido(c.m))
        texto += paquete.string() + "//" + s.carpeta + "/" + s.archivo + ":" + s.linea + "\n";
    return texto;
}

// Compares a listing with what was expected; names the first line that differs.
void comprobarListado(
    Caso &c, const std::string &que, const std::string &listado, const std::string &esperado)
{
    if (listado == esperado)
        return;
    const auto a = lineas(listado), b = lineas(esperado);
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    c.fallos.push_back(que + ": " + std::to_string(a.size()) + " líneas, se esperaban "
        + std::to_string(b.size()) + "; la " + std::to_string(i + 1) + ".ª es «"
        + (i < a.size() ? a[i] : "") + "», se esperaba «" + (i < b.size() ? b[i] : "") + "»");
}

// quelvar's hits (PACK//inner:line) against ugrep's list (PACK{inner}): every quelvar hit
// listed by ugrep, every folder ugrep lists a file of holding a quelvar hit.
void compararConUgrep(Caso &c, const std::string &que, const std::string &quelvar,
    const std::string &ugrep, std::size_t plantadas)
{
    std::set<std::string> carpetasQuelvar, listaUgrep;
    for (const std::string &l : lineas(ugrep))
        listaUgrep.insert(l);
    for (const std::string &l : lineas(quelvar)) {
        const auto barras = l.find("//");
        const auto dosPuntos = l.find(':', barras == std::string::npos ? 0 : barras);
        if (barras == std::string::npos || dosPuntos == std::string::npos) {
            c.fallos.push_back(que + ": línea de quelvar sin PAQUETE//ruta: «" + l + "»");
            continue;
        }
        const std::string paquete = l.substr(0, barras);
        const std::string dentro = l.substr(barras + 2, dosPuntos - barras - 2);
        if (listaUgrep.count(paquete + "{" + dentro + "}") == 0)
            c.fallos.push_back(que + ": ugrep no lista " + paquete + "{" + dentro + "}");
        carpetasQuelvar.insert(paquete + "{" + dentro.substr(0, dentro.rfind('/')));
    }
    for (const std::string &l : listaUgrep) {
        const auto llave = l.find('{');
        const auto barra = l.rfind('/');
        if (llave == std::string::npos || l.back() != '}' || barra == std::string::npos
            || barra < llave) {
            c.fallos.push_back(que + ": línea de ugrep inesperada: «" + l + "»");
            continue;
        }
        if (carpetasQuelvar.count(l.substr(0, barra)) == 0)
            c.fallos.push_back(que + ": ugrep lista " + l + " y quelvar nada en su carpeta");
    }
    if (listaUgrep.size() < plantadas / 2)
        c.fallos.push_back(que + ": ugrep listó solo " + std::to_string(listaUgrep.size())
            + " archivos de " + std::to_string(plantadas) + " plantados");
}

// rg's counts (FOLDER/path:N) must name every planted file of the first `cuantos` vendors.
void comprobarRg(
    Caso &c, const std::string &que, const fs::path &desempaquetado, const std::string &cuentas)
{
    for (const bench::Siembra &s : bench::siembras(c.m))
        if (cuentas.find((desempaquetado / s.carpeta / s.archivo).string() + ":")
            == std::string::npos)
            c.fallos.push_back(que + ": rg no contó " + s.carpeta + "/" + s.archivo);
}

struct Comando
{
    std::string nombre;
    std::vector<std::string> argumentos;
    std::string salida;
    std::vector<std::string> cambios;
    std::function<void()> antes; // before each run, not timed
    std::vector<double> tiempos;
    std::vector<double> picosMiB;
};

bench::Proceso correr(Comando &k)
{
    if (k.antes)
        k.antes();
    return bench::correrProceso(k.argumentos, k.salida, k.cambios);
}

// The run that checks and warms the cache; false (and a failure recorded) when it failed.
bool primera(Caso &c, Comando &k)
{
    const bench::Proceso p = correr(k);
    if (p.estado != 0)
        c.fallos.push_back(k.nombre + " salió con " + std::to_string(p.estado));
    return p.estado == 0;
}

bool medir(Caso &c, std::vector<Comando *> comandos, int veces)
{
    for (int i = 0; i < veces; ++i)
        for (Comando *k : comandos) {
            const bench::Proceso p = correr(*k);
            if (p.estado != 0) {
                c.fallos.push_back(k->nombre + " salió con " + std::to_string(p.estado));
                return false;
            }
            k->tiempos.push_back(p.segundos);
            k->picosMiB.push_back(static_cast<double>(p.picoKiB) / 1024.0);
        }
    return true;
}

void imprimir(const std::vector<Comando *> &comandos)
{
    for (const Comando *k : comandos) {
        const auto [menor, mayor] = std::minmax_element(k->tiempos.begin(), k->tiempos.end());
        std::printf("  %-44s mediana %7.3f s   mín %7.3f   máx %7.3f   pico %7.1f MiB\n",
            k->nombre.c_str(), bench::mediana(k->tiempos), *menor, *mayor,
            *std::max_element(k->picosMiB.begin(), k->picosMiB.end()));
    }
}

void meta(Caso &c, const std::string &caso, const Comando &a, const Comando &b, double limite)
{
    const double r = bench::mediana(a.tiempos) / bench::mediana(b.tiempos);
    char linea[512];
    std::snprintf(linea, sizeof linea, "%s: %s / %s = %.2f (objetivo ≤ %.2f: %s)", caso.c_str(),
        a.nombre.c_str(), b.nombre.c_str(), r, limite, r <= limite ? "cumplido" : "NO cumplido");
    std::printf("  %s\n", linea);
    c.resumen.emplace_back(linea);
}

void metaMemoria(Caso &c, const Comando &k, double reposoMiB, double presupuestoMiB)
{
    const double pico = *std::max_element(k.picosMiB.begin(), k.picosMiB.end());
    const double limite = reposoMiB + presupuestoMiB + holguraMiB;
    char linea[512];
    std::snprintf(linea, sizeof linea,
        "memoria: %s pico %.1f MiB = reposo + %.1f MiB (objetivo ≤ reposo %.1f + %.0f + %.0f = "
        "%.1f MiB: %s)",
        k.nombre.c_str(), pico, pico - reposoMiB, reposoMiB, presupuestoMiB, holguraMiB, limite,
        pico <= limite ? "cumplido" : "NO cumplido");
    std::printf("  %s\n", linea);
    c.resumen.emplace_back(linea);
}

std::vector<std::string> paquetesDe(const fs::path &carpeta, const std::string &extension)
{
    std::vector<std::string> r;
    for (const auto &e : fs::directory_iterator(carpeta))
        if (e.path().extension() == extension)
            r.push_back(e.path().string());
    std::sort(r.begin(), r.end());
    return r;
}

Comando quelvarZ(const Caso &c, const std::string &nombre, const fs::path &donde,
    const std::string &salida, std::vector<std::string> cambios = {})
{
    cambios.push_back("QUELVAR_HILOS=" + std::to_string(c.hilos));
    return {nombre, {QUELVAR_PROGRAMA_CLI, "-z", donde.string(), c.m.ven, c.m.dev, c.m.subsys},
        salida, cambios, {}, {}, {}};
}

Comando ugrepZ(const Caso &c, const fs::path &donde, const std::string &salida)
{
    return {"ugrep -z -r -l -i -F --include",
        {"ugrep", "-z", "-r", "-l", "-i", "-F", std::string("--include=") + globInf, c.patron,
            donde.string()},
        salida, {}, {}, {}, {}};
}

// Unpacks every pack with `desempaquetar` (a shell command that ends with the pack's path and
// takes the folder in $d) into `carpeta`, then rg; the folder is emptied before each run.
Comando desempaquetarYBuscar(const Caso &c, const std::string &nombre,
    const std::string &desempaquetar, const fs::path &carpeta,
    const std::vector<std::string> &paquetes, const std::string &salida)
{
    std::vector<std::string> argumentos = {"sh", "-c",
        "set -e; d=$1; p=$2; shift 2; for z in \"$@\"; do " + desempaquetar
            + " \"$z\"; done; exec rg -i -F -c -g '" + globInf + "' \"$p\" \"$d\"",
        "sh", carpeta.string(), c.patron};
    argumentos.insert(argumentos.end(), paquetes.begin(), paquetes.end());
    return {nombre, argumentos, salida, {},
        [carpeta] {
            fs::remove_all(carpeta);
            fs::create_directories(carpeta);
        },
        {}, {}};
}

void sinPar(const std::string &programa, const std::string &que)
{
    std::printf("  (sin %s instalado: se omite %s)\n", programa.c_str(), que.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each line as it comes, into a log too
    std::vector<std::string> posicionales;
    Caso c;
    c.hilos = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--paquetes=", 0) == 0)
            c.paquetes = a.substr(11);
        else if (a.rfind("--entrada=", 0) == 0)
            c.entradaMB = std::max(1L, std::atol(a.c_str() + 10));
        else if (a.rfind("--hilos=", 0) == 0)
            c.hilos = static_cast<unsigned>(std::max(1, std::atoi(a.c_str() + 8)));
        else if (a.rfind("--casos=", 0) == 0) {
            c.casos.clear();
            std::istringstream partes(a.substr(8));
            for (std::string caso; std::getline(partes, caso, ',');)
                c.casos.insert(caso);
        } else
            posicionales.push_back(a);
    }
    if (posicionales.empty()) {
        std::cerr << "uso: quelvar_bench_comprimidos DESTINO [REPETICIONES] "
                     "[--paquetes=CARPETA] [--entrada=MB] [--hilos=N] "
                     "[--casos=zip,zip1,7z,7z1,memoria]\n";
        return 2;
    }
    c.destino = posicionales[0];
    const int veces = posicionales.size() > 1 ? std::max(1, std::atoi(posicionales[1].c_str())) : 5;
    const int vecesMemoria = std::min(veces, 3);
    if (c.paquetes.empty())
        c.paquetes = "/tmp/quelvar-paquetes-bench";
    c.paquetes = fs::absolute(c.paquetes);
    c.arbol = fs::absolute(c.destino / "arbol");
    c.m = bench::leerManifiesto(c.destino / "manifiesto.txt");
    c.patron = "VEN_" + c.m.ven + "&DEV_" + c.m.dev + "&SUBSYS_" + c.m.subsys;
    for (const auto &e : fs::directory_iterator(c.arbol))
        if (e.is_directory())
            c.fabricantes.push_back(e.path().filename().string());
    std::sort(c.fabricantes.begin(), c.fabricantes.end(), plataforma::antesEnListado);
    if (c.fabricantes.empty() || c.m.coincidencias.empty()) {
        std::cerr << "FALLO: el árbol " << c.arbol << " no tiene carpetas o coincidencias\n";
        return 1;
    }
    const std::size_t todos = c.fabricantes.size(), quince = std::min<std::size_t>(15, todos);
    const std::size_t plantadas = bench::siembras(c.m).size();

    const fs::path zips = c.paquetes / "zip", zipUno = c.paquetes / "zip1" / "todo.zip";
    const fs::path sietes = c.paquetes / "7z", sieteUno = c.paquetes / "7z1" / "todo.7z";
    const fs::path mx9 = c.paquetes / "mx9", grande = c.paquetes / "memoria" / "grande.zip";
    const fs::path trabajo = c.paquetes / "trabajo";
    try {
        if (c.hace("zip"))
            porFabricante(c, zips, "zip -r -q -X", ".zip", todos);
        if (c.hace("zip1"))
            todoEnUno(c, zipUno, "zip -r -q -X");
        if (c.hace("7z"))
            porFabricante(c, sietes, "7z a -bd -bso0 -bsp0", ".7z", todos);
        if (c.hace("7z1"))
            todoEnUno(c, sieteUno, "7z a -bd -bso0 -bsp0");
        if (c.hace("memoria")) {
            porFabricante(c, mx9, "7z a -bd -bso0 -bsp0 -mx9", ".7z", quince);
            paqueteGrande(c, grande);
        }
    } catch (const std::exception &e) {
        std::cerr << "FALLO: " << e.what() << " (¿faltan zip o 7z?)\n";
        return 1;
    }
    fs::create_directories(trabajo);
    const auto salida = [&](const std::string &nombre) { return (trabajo / nombre).string(); };
    const bool hayUgrep = instalado("ugrep"), hayUnzip = instalado("unzip"),
               hayBsdtar = instalado("bsdtar"), hay7z = instalado("7z"), hayRg = instalado("rg");

    // glibc's mktime, which libarchive's zip reader calls for every entry, looks at the
    // zone's file again on every call when TZ is unset: it shows in the zip figures.
    const char *tz = std::getenv("TZ");
    const std::string zona = tz != nullptr ? std::string("=") + tz : " sin definir";
    std::printf("Máquina: %u núcleos; carga media %.2f al empezar. Árbol %s: %zu carpetas de "
                "fabricante, %llu archivos .inf (%.0f MiB), %zu plantados. %d repeticiones en "
                "turno, en caliente (memoria: %d); quelvar y libarchive con %u hilos; TZ%s.\n",
        std::thread::hardware_concurrency(), cargaMedia(), c.arbol.c_str(), todos,
        static_cast<unsigned long long>(c.m.archivosInf), static_cast<double>(c.m.bytesInf) / mib,
        plantadas, veces, vecesMemoria, c.hilos, zona.c_str());

    // Zips, one per vendor.
    if (c.hace("zip")) {
        std::printf("\nUn zip por fabricante (%zu, %s):\n", todos, zips.c_str());
        Comando q = quelvarZ(c, "quelvar-cli -z", zips, salida("zip-quelvar.txt"));
        Comando u = ugrepZ(c, zips, salida("zip-ugrep.txt"));
        Comando d = desempaquetarYBuscar(c, "unzip de cada uno + rg", "unzip -q -o -d \"$d\"",
            trabajo / "unzip", paquetesDe(zips, ".zip"), salida("zip-rg.txt"));
        std::vector<Comando *> lista = {&q};
        if (primera(c, q))
            comprobarListado(c, "zips por fabricante", leer(q.salida),
                esperadoPorFabricante(c, zips, ".zip", todos));
        if (!hayUgrep)
            sinPar("ugrep", "ugrep y su comprobación");
        else if (primera(c, u)) {
            compararConUgrep(c, "zips por fabricante", leer(q.salida), leer(u.salida), plantadas);
            lista.push_back(&u);
        }
        if (!hayUnzip || !hayRg)
            sinPar("unzip o rg", "unzip + rg");
        else if (primera(c, d)) {
            comprobarRg(c, "unzip + rg", trabajo / "unzip", leer(d.salida));
            lista.push_back(&d);
        }
        if (c.fallos.empty() && medir(c, lista, veces)) {
            imprimir(lista);
            if (hayUgrep)
                meta(c, "zips por fabricante", q, u, 0.5);
            if (hayUnzip && hayRg)
                meta(c, "zips por fabricante", q, d, 0.15);
        }
        fs::remove_all(trabajo / "unzip");
    }

    // One zip of the whole tree.
    if (c.hace("zip1") && c.fallos.empty()) {
        std::printf("\nUn zip de todo el árbol (%s, %.0f MiB):\n", zipUno.c_str(),
            static_cast<double>(fs::file_size(zipUno)) / mib);
        Comando q = quelvarZ(c, "quelvar-cli -z", zipUno, salida("zip1-quelvar.txt"));
        Comando u = ugrepZ(c, zipUno, salida("zip1-ugrep.txt"));
        std::vector<Comando *> lista = {&q};
        if (primera(c, q))
            comprobarListado(c, "un zip", leer(q.salida), esperadoEnUno(c, zipUno));
        if (!hayUgrep)
            sinPar("ugrep", "ugrep y su comprobación");
        else if (primera(c, u)) {
            compararConUgrep(c, "un zip", leer(q.salida), leer(u.salida), plantadas);
            lista.push_back(&u);
        }
        if (c.fallos.empty() && medir(c, lista, veces)) {
            imprimir(lista);
            if (hayUgrep)
                meta(c, "un zip", q, u, 0.3);
        }
    }

    // Solid 7z, one per vendor.
    if (c.hace("7z") && c.fallos.empty()) {
        std::printf("\nUn 7z sólido por fabricante (%zu, %s):\n", todos, sietes.c_str());
        const auto paquetes = paquetesDe(sietes, ".7z");
        Comando q = quelvarZ(c, "quelvar-cli -z", sietes, salida("7z-quelvar.txt"));
        Comando d = desempaquetarYBuscar(c, "7z x de cada uno + rg",
            "7z x -bd -bso0 -bsp0 -y -o\"$d\"", trabajo / "7z", paquetes, salida("7z-rg.txt"));
        Comando l {"libarchive, cada .inf, " + std::to_string(c.hilos) + " hilos",
            {QUELVAR_LECTOR, "--hilos=" + std::to_string(c.hilos)}, salida("7z-libarchive.txt"), {},
            {}, {}, {}};
        l.argumentos.insert(l.argumentos.end(), paquetes.begin(), paquetes.end());
        std::vector<Comando *> lista = {&q};
        if (primera(c, q))
            comprobarListado(c, "7z por fabricante", leer(q.salida),
                esperadoPorFabricante(c, sietes, ".7z", todos));
        if (!hay7z || !hayRg)
            sinPar("7z o rg", "7z x + rg");
        else if (primera(c, d)) {
            comprobarRg(c, "7z x + rg", trabajo / "7z", leer(d.salida));
            lista.push_back(&d);
        }
        if (primera(c, l)) {
            const std::string esperado = "archivos_inf " + std::to_string(c.m.archivosInf)
                + "\nbytes_inf " + std::to_string(c.m.bytesInf) + "\n";
            if (leer(l.salida) != esperado)
                c.fallos.push_back(
                    "libarchive leyó «" + leer(l.salida) + "», se esperaba «" + esperado + "»");
            lista.push_back(&l);
        }
        if (c.fallos.empty() && medir(c, lista, veces)) {
            imprimir(lista);
            if (hay7z && hayRg)
                meta(c, "7z por fabricante", q, d, 0.35);
            meta(c, "7z por fabricante", q, l, 1.1);
        }
        fs::remove_all(trabajo / "7z");
    }

    // One solid 7z of the whole tree.
    if (c.hace("7z1") && c.fallos.empty()) {
        std::printf("\nUn 7z sólido de todo el árbol (%s, %.0f MiB):\n", sieteUno.c_str(),
            static_cast<double>(fs::file_size(sieteUno)) / mib);
        Comando q = quelvarZ(c, "quelvar-cli -z", sieteUno, salida("7z1-quelvar.txt"));
        Comando b {"bsdtar -xOf > /dev/null", {"bsdtar", "-xOf", sieteUno.string()}, "/dev/null",
            {}, {}, {}, {}};
        std::vector<Comando *> lista = {&q};
        if (primera(c, q))
            comprobarListado(c, "un 7z", leer(q.salida), esperadoEnUno(c, sieteUno));
        if (!hayBsdtar)
            sinPar("bsdtar", "bsdtar -xOf");
        else if (primera(c, b))
            lista.push_back(&b);
        if (c.fallos.empty() && medir(c, lista, veces)) {
            imprimir(lista);
            if (hayBsdtar)
                meta(c, "un 7z", q, b, 1.1);
        }
    }

    // Peak memory.
    if (c.hace("memoria") && c.fallos.empty()) {
        std::printf("\nMemoria (pico de wait4; %d repeticiones, el mayor pico):\n", vecesMemoria);
        Comando reposo {"quelvar-cli --version (reposo)", {QUELVAR_PROGRAMA_CLI, "--version"},
            salida("version.txt"), {}, {}, {}, {}};
        Comando g = quelvarZ(c,
            "quelvar-cli -z, un .inf de " + std::to_string(c.entradaMB) + " MB en un zip de "
                + std::to_string(fs::file_size(grande) / 1024) + " KiB",
            grande, salida("grande-quelvar.txt"));
        Comando p300
            = quelvarZ(c, "quelvar-cli -z, " + std::to_string(quince) + " 7z -mx9, 300 MiB", mx9,
                salida("mx9-300.txt"), {"QUELVAR_MEMORIA_PAQUETES=300"});
        Comando p1024 = quelvarZ(c, "quelvar-cli -z, " + std::to_string(quince) + " 7z -mx9, 1 GiB",
            mx9, salida("mx9-1024.txt"), {"QUELVAR_MEMORIA_PAQUETES="});
        if (primera(c, g))
            comprobarListado(c, "el .inf grande", leer(g.salida),
                grande.string() + "//Grande/setup.inf:" + lineaId(c) + "\n");
        const std::string esperado9 = esperadoPorFabricante(c, mx9, ".7z", quince);
        if (primera(c, p300))
            comprobarListado(c, "7z -mx9, 300 MiB", leer(p300.salida), esperado9);
        if (primera(c, p1024))
            comprobarListado(c, "7z -mx9, 1 GiB", leer(p1024.salida), esperado9);
        std::vector<Comando *> lista = {&reposo, &g, &p300, &p1024};
        if (c.fallos.empty() && medir(c, lista, vecesMemoria)) {
            imprimir(lista);
            const double enReposo = bench::mediana(reposo.picosMiB);
            metaMemoria(c, g, enReposo, 0);
            metaMemoria(c, p300, enReposo, 300);
            metaMemoria(c, p1024, enReposo, 1024);
        }
    }

    for (const auto &f : c.fallos)
        std::cerr << "FALLO: " << f << '\n';
    if (!c.fallos.empty())
        return 1;
    std::printf("\nComprobado: cada listado de quelvar como el manifiesto%s. Carga media %.2f al "
                "terminar.\nObjetivos:\n",
        hayUgrep && (c.hace("zip") || c.hace("zip1")) ? ", y ugrep y quelvar de acuerdo en cada zip"
                                                      : "",
        cargaMedia());
    for (const auto &r : c.resumen)
        std::printf("  %s\n", r.c_str());
    return 0;
}
