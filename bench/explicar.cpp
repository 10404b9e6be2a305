// SPDX-License-Identifier: MIT
// `quelvar --explicar` against a plain search of the same generated tree, both as the whole
// real program (start-up, one walk, exit), warm, taken in turn in the same run.
//
//   quelvar_bench_explicar DESTINO [REPETICIONES]
//
// Before timing, it checks what --explicar lists: at least one line, and only lines of the
// files the generator planted the ID in (near misses, split IDs and other vendors' files
// must give nothing). Then it prints the medians, minimum and maximum of each, their
// ratio, and the peak memory of each over that of --explicar on an empty folder (the
// program at rest). Exits 1 when a check fails; timings are never asserted.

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

// The "archivo" of each JSON object --explicar wrote (paths here are UTF-8).
std::vector<std::string> archivosListados(const std::string &ruta)
{
    std::vector<std::string> archivos;
    std::ifstream f(ruta);
    for (std::string l; std::getline(f, l);) {
        const std::string marca = "{\"archivo\":\"";
        if (!l.starts_with(marca))
            continue;
        std::string a;
        for (std::size_t i = marca.size(); i < l.size() && l[i] != '"'; ++i) {
            if (l[i] == '\\')
                ++i;
            a += l[i];
        }
        archivos.push_back(a);
    }
    return archivos;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::cerr << "uso: quelvar_bench_explicar DESTINO [REPETICIONES]\n";
        return 2;
    }
    const fs::path destino = argv[1];
    const int repeticiones = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const bench::Manifiesto m = bench::leerManifiesto(destino / "manifiesto.txt");
    const std::string arbol = (destino / "arbol").string();
    const std::string programa = QUELVAR_PROGRAMA;
    const std::string salida = (destino / "salida-explicar.txt").string();
    const fs::path vacia = destino / "vacia";
    fs::create_directories(vacia);

    const std::vector<std::string> busqueda = {programa, arbol, m.ven, m.dev, m.subsys};
    const std::vector<std::string> explicar
        = {programa, "--explicar", "--json", arbol, m.ven, m.dev, m.subsys};
    const std::vector<std::string> enReposo
        = {programa, "--explicar", "--json", vacia.string(), m.ven, m.dev, m.subsys};

    // The checks, which also warm the cache.
    std::vector<std::string> fallos;
    const bench::Proceso b = bench::correrProceso(busqueda, salida);
    if (b.estado != 0)
        fallos.push_back("la búsqueda salió con " + std::to_string(b.estado));
    const bench::Proceso e = bench::correrProceso(explicar, salida);
    if (e.estado != 0 && e.estado != 1)
        fallos.push_back("--explicar salió con " + std::to_string(e.estado));
    std::set<std::string> sembrados;
    for (const bench::Siembra &s : bench::siembras(m))
        sembrados.insert(arbol + "/" + s.carpeta + "/" + s.archivo);
    const auto listados = archivosListados(salida);
    if (listados.empty())
        fallos.push_back("--explicar no listó nada");
    for (const std::string &a : listados)
        if (!sembrados.count(a))
            fallos.push_back("--explicar listó un archivo no sembrado: " + a);
    for (const auto &f : fallos)
        std::cerr << "FALLO: " << f << '\n';
    if (!fallos.empty())
        return 1;

    const bench::Proceso reposo = bench::correrProceso(enReposo, salida);
    std::vector<double> tb, te;
    long picoB = 0, picoE = 0;
    for (int i = 0; i < repeticiones; ++i) {
        const bench::Proceso pb = bench::correrProceso(busqueda, salida);
        const bench::Proceso pe = bench::correrProceso(explicar, salida);
        if (pb.estado != 0 || (pe.estado != 0 && pe.estado != 1)) {
            std::cerr << "FALLO: una repetición salió con otro estado\n";
            return 1;
        }
        tb.push_back(pb.segundos);
        te.push_back(pe.segundos);
        picoB = std::max(picoB, pb.picoKiB);
        picoE = std::max(picoE, pe.picoKiB);
    }
    const auto informe = [](const char *nombre, const std::vector<double> &t) {
        std::printf("%-28s mediana %7.3f s   mín %7.3f   máx %7.3f\n", nombre, bench::mediana(t),
            *std::min_element(t.begin(), t.end()), *std::max_element(t.begin(), t.end()));
    };
    std::printf("Árbol: %s, %llu archivos .inf, %.0f MiB de .inf; %d repeticiones, en caliente\n",
        arbol.c_str(), static_cast<unsigned long long>(m.archivosInf),
        static_cast<double>(m.bytesInf) / (1024.0 * 1024.0), repeticiones);
    informe("búsqueda (proceso entero)", tb);
    informe("--explicar (proceso entero)", te);
    std::printf(
        "--explicar / búsqueda: %.3f (medianas)\n", bench::mediana(te) / bench::mediana(tb));
    std::printf("memoria pico: búsqueda %.1f MiB, --explicar %.1f MiB, --explicar en reposo %.1f "
                "MiB: %.1f MiB sobre el reposo\n",
        static_cast<double>(picoB) / 1024.0, static_cast<double>(picoE) / 1024.0,
        static_cast<double>(reposo.picoKiB) / 1024.0,
        static_cast<double>(picoE - reposo.picoKiB) / 1024.0);
    std::printf("líneas listadas por --explicar: %zu\n", listados.size());
    return 0;
}
