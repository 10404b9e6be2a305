// SPDX-License-Identifier: MIT
// `quelvar --dispositivos CARPETA` (every device in one walk) against one `quelvar
// --explicar` of the same generated tree, both as the whole real program, warm, taken in
// turn in the same run: once with this computer's own devices, once with a made-up
// computer of 200 PCI devices whose IDs are taken from the tree's own Models lines.
//
//   quelvar_bench_equipo DESTINO [REPETICIONES]
//
// It writes only in a folder of its own under the temporary folder, removed at the end.
// Before timing, it checks that each run wrote one object per device, and that every one
// of the 200 devices has a Models line (their IDs are in the tree): a candidate, or lines
// for another architecture only. Then it prints the
// medians, minimum and maximum, the ratios to --explicar, and the peak memory of each over
// that of --explicar on an empty folder (the program at rest). Exits 1 when a check fails;
// timings are never asserted.

#include "manifiesto.h"
#include "proceso.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

std::vector<std::string> lineas(const std::string &ruta)
{
    std::vector<std::string> r;
    std::ifstream f(ruta);
    for (std::string l; std::getline(f, l);)
        r.push_back(l);
    return r;
}

struct IdPci
{
    std::string ven, dev, subsys, rev;
};

// Up to `cuantos` distinct full PCI IDs from the 8-bit setup files of `arbol`, in walk order.
std::vector<IdPci> idsDelArbol(const fs::path &arbol, std::size_t cuantos)
{
    const std::regex patron(
        R"(PCI\\VEN_([0-9A-F]{4})&DEV_([0-9A-F]{4})&SUBSYS_([0-9A-F]{8})&REV_([0-9A-F]{2}))");
    std::vector<IdPci> ids;
    std::set<std::string> vistos;
    for (const auto &e : fs::recursive_directory_iterator(arbol)) {
        if (ids.size() >= cuantos)
            break;
        if (!e.is_regular_file() || e.path().extension() != ".inf")
            continue;
        std::ifstream f(e.path(), std::ios::binary);
        std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator m(texto.begin(), texto.end(), patron), fin; m != fin; ++m) {
            if (!vistos.insert((*m)[1].str() + (*m)[2].str()).second)
                continue;
            ids.push_back({(*m)[1], (*m)[2], (*m)[3], (*m)[4]});
            if (ids.size() >= cuantos)
                break;
        }
    }
    return ids;
}

// A sysfs tree of those devices, one PCI entry each.
void escribirEquipo(const fs::path &raiz, const std::vector<IdPci> &ids)
{
    fs::remove_all(raiz);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        char nombre[32];
        std::snprintf(nombre, sizeof nombre, "0000:%02zx:%02zx.0", i / 32, i % 32);
        const fs::path d = raiz / "bus/pci/devices" / nombre;
        fs::create_directories(d);
        const auto atributo = [&](const char *a, const std::string &valor) {
            std::ofstream(d / a) << "0x" << valor << "\n";
        };
        atributo("vendor", ids[i].ven);
        atributo("device", ids[i].dev);
        atributo("subsystem_device", ids[i].subsys.substr(0, 4));
        atributo("subsystem_vendor", ids[i].subsys.substr(4));
        atributo("class", "020000");
        atributo("revision", ids[i].rev);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::cerr << "uso: quelvar_bench_equipo DESTINO [REPETICIONES]\n";
        return 2;
    }
    const fs::path destino = argv[1];
    const int repeticiones = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const bench::Manifiesto m = bench::leerManifiesto(destino / "manifiesto.txt");
    const std::string arbol = (destino / "arbol").string();
    const std::string programa = QUELVAR_PROGRAMA;
    // What it writes goes in a folder of its own, not in the tree's, which other runs share.
    const fs::path propia
        = fs::temp_directory_path() / ("quelvar-equipo-" + std::to_string(getpid()));
    const std::string salida = (propia / "salida.txt").string();
    const fs::path vacia = propia / "vacia";
    fs::create_directories(vacia);
    const fs::path sys200 = propia / "sys";
    const auto ids = idsDelArbol(destino / "arbol", 200);
    escribirEquipo(sys200, ids);
    const std::vector<std::string> entorno200
        = {"QUELVAR_SYSFS=" + sys200.string(), "QUELVAR_PROCFS=" + vacia.string()};

    const std::vector<std::string> explicar
        = {programa, "--explicar", "--json", arbol, m.ven, m.dev, m.subsys};
    const std::vector<std::string> equipo = {programa, "--dispositivos", "--json", arbol};
    const std::vector<std::string> lista = {programa, "--dispositivos", "--json"};
    const std::vector<std::string> enReposo
        = {programa, "--explicar", "--json", vacia.string(), m.ven, m.dev, m.subsys};

    // The checks, which also warm the cache.
    std::vector<std::string> fallos;
    if (ids.size() != 200)
        fallos.push_back("el árbol da " + std::to_string(ids.size()) + " ids, no 200");
    bench::correrProceso(lista, salida);
    const std::size_t propios = lineas(salida).size();
    const bench::Proceso e = bench::correrProceso(explicar, salida);
    if (e.estado != 0 && e.estado != 1)
        fallos.push_back("--explicar salió con " + std::to_string(e.estado));
    const bench::Proceso q = bench::correrProceso(equipo, salida);
    if (q.estado != 0 && !(q.estado == 1 && propios == 0))
        fallos.push_back("--dispositivos salió con " + std::to_string(q.estado));
    if (lineas(salida).size() != propios)
        fallos.push_back("--dispositivos no escribió un objeto por dispositivo");
    const bench::Proceso q200 = bench::correrProceso(equipo, salida, entorno200);
    const auto objetos = lineas(salida);
    if (q200.estado != 0 || objetos.size() != ids.size())
        fallos.push_back("--dispositivos con 200 salió con " + std::to_string(q200.estado) + " y "
            + std::to_string(objetos.size()) + " objetos");
    // Every ID is on a Models line of the tree; the generator also writes x86-only sections,
    // so some devices have only lines for another architecture, and none has nothing.
    const auto cuantos = [&](const char *estado) {
        const std::string marca = std::string("\"estado\":\"") + estado + "\"";
        return static_cast<std::size_t>(std::count_if(objetos.begin(), objetos.end(),
            [&](const std::string &o) { return o.find(marca) != std::string::npos; }));
    };
    const std::size_t conCandidato = cuantos("candidato");
    const std::size_t otraArquitectura = cuantos("otra arquitectura");
    if (conCandidato + otraArquitectura != ids.size() || conCandidato == 0)
        fallos.push_back(std::to_string(conCandidato) + " con candidato y "
            + std::to_string(otraArquitectura) + " de otra arquitectura de 200");
    for (const auto &f : fallos)
        std::cerr << "FALLO: " << f << '\n';
    if (!fallos.empty() && std::getenv("QUELVAR_BENCH_CONSERVAR"))
        return 1;
    if (!fallos.empty()) {
        fs::remove_all(propia);
        return 1;
    }

    const bench::Proceso reposo = bench::correrProceso(enReposo, salida);
    std::vector<double> te, tq, t200;
    long picoE = 0, picoQ = 0, pico200 = 0;
    for (int i = 0; i < repeticiones; ++i) {
        const bench::Proceso pe = bench::correrProceso(explicar, salida);
        const bench::Proceso pq = bench::correrProceso(equipo, salida);
        const bench::Proceso p2 = bench::correrProceso(equipo, salida, entorno200);
        if (pe.estado != e.estado || p2.estado != 0 || pq.estado != q.estado) {
            std::cerr << "FALLO: una repetición salió con otro estado\n";
            fs::remove_all(propia);
            return 1;
        }
        te.push_back(pe.segundos);
        tq.push_back(pq.segundos);
        t200.push_back(p2.segundos);
        picoE = std::max(picoE, pe.picoKiB);
        picoQ = std::max(picoQ, pq.picoKiB);
        pico200 = std::max(pico200, p2.picoKiB);
    }
    const auto informe = [](const char *nombre, const std::vector<double> &t) {
        std::printf("%-36s mediana %7.3f s   mín %7.3f   máx %7.3f\n", nombre, bench::mediana(t),
            *std::min_element(t.begin(), t.end()), *std::max_element(t.begin(), t.end()));
    };
    std::printf("Árbol: %s, %llu archivos .inf, %.0f MiB de .inf; %d repeticiones, en caliente\n",
        arbol.c_str(), static_cast<unsigned long long>(m.archivosInf),
        static_cast<double>(m.bytesInf) / (1024.0 * 1024.0), repeticiones);
    informe("--explicar (proceso entero)", te);
    const std::string propio = "--dispositivos, " + std::to_string(propios) + " propios";
    informe(propio.c_str(), tq);
    informe("--dispositivos, 200 del árbol", t200);
    std::printf("propios / --explicar: %.3f; 200 / --explicar: %.3f (medianas)\n",
        bench::mediana(tq) / bench::mediana(te), bench::mediana(t200) / bench::mediana(te));
    const auto mib = [](long kib) { return static_cast<double>(kib) / 1024.0; };
    std::printf("memoria pico sobre el reposo (%.1f MiB): --explicar %.1f MiB, propios %.1f MiB, "
                "200 %.1f MiB\n",
        mib(reposo.picoKiB), mib(picoE - reposo.picoKiB), mib(picoQ - reposo.picoKiB),
        mib(pico200 - reposo.picoKiB));
    std::printf(
        "los 200: %zu con candidato, %zu de otra arquitectura\n", conCandidato, otraArquitectura);
    fs::remove_all(propia);
    return 0;
}
