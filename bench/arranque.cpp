// SPDX-License-Identifier: MIT
// quelvar-cli against quelvar and ripgrep as whole processes: the start-up alone
// (`--version`), then a warm search of a generated tree, each command taken in turn in the
// same run.
//
//   quelvar_bench_arranque DESTINO [REPETICIONES_BUSQUEDA] [REPETICIONES_ARRANQUE]
//
// Before timing, it checks that quelvar-cli and quelvar list the same bytes, that is the
// manifest's matches in walk order, and that rg counts a match in every planted file. Then
// it prints medians, minimum and maximum, and the ratios. It writes only in DESTINO
// (salida-arranque-*.txt). Exits 1 when a check fails; timings are never asserted.

#include "manifiesto.h"
#include "proceso.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string leer(const std::string &ruta)
{
    std::ifstream f(ruta, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

struct Comando
{
    const char *nombre;
    std::vector<std::string> argumentos;
    std::vector<double> tiempos;
};

// Runs every command `veces` times, in turn, into `salida`; false when one fails.
bool medir(std::vector<Comando> &comandos, int veces, const std::string &salida)
{
    for (int i = 0; i < veces; ++i)
        for (Comando &c : comandos) {
            const bench::Proceso p = bench::correrProceso(c.argumentos, salida);
            if (p.estado != 0) {
                std::cerr << "FALLO: " << c.nombre << " salió con " << p.estado << '\n';
                return false;
            }
            c.tiempos.push_back(p.segundos);
        }
    return true;
}

void informe(const std::vector<Comando> &comandos, double escala, const char *unidad, int cifras)
{
    const double base = bench::mediana(comandos.back().tiempos);
    for (const Comando &c : comandos) {
        const auto [menor, mayor] = std::minmax_element(c.tiempos.begin(), c.tiempos.end());
        std::printf("  %-34s mediana %8.*f %s   mín %8.*f   máx %8.*f   / %s %.2f\n", c.nombre,
            cifras, bench::mediana(c.tiempos) * escala, unidad, cifras, *menor * escala, cifras,
            *mayor * escala, comandos.back().nombre, bench::mediana(c.tiempos) / base);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::cerr << "uso: quelvar_bench_arranque DESTINO [REPETICIONES_BUSQUEDA] "
                     "[REPETICIONES_ARRANQUE]\n";
        return 2;
    }
    const fs::path destino = argv[1];
    const int busquedas = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
    const int arranques = argc > 3 ? std::max(1, std::atoi(argv[3])) : 51;
    const bench::Manifiesto m = bench::leerManifiesto(destino / "manifiesto.txt");
    const std::string arbol = (destino / "arbol").string();
    const std::string cli = QUELVAR_PROGRAMA_CLI, ventana = QUELVAR_PROGRAMA;
    const std::string salidaCli = (destino / "salida-arranque-cli.txt").string();
    const std::string salidaVentana = (destino / "salida-arranque-quelvar.txt").string();
    const std::string salidaRg = (destino / "salida-arranque-rg.txt").string();
    const std::string patron = "VEN_" + m.ven + "&DEV_" + m.dev + "&SUBSYS_" + m.subsys;
    const std::vector<std::string> rg
        = {"rg", "-i", "-F", "-c", "-g", "*.[iI][nN][fF]", patron, arbol};

    // The checks, which also warm the cache.
    std::vector<std::string> fallos;
    const bench::Proceso pc = bench::correrProceso({cli, arbol, m.ven, m.dev, m.subsys}, salidaCli);
    const bench::Proceso pv
        = bench::correrProceso({ventana, arbol, m.ven, m.dev, m.subsys}, salidaVentana);
    const bench::Proceso pr = bench::correrProceso(rg, salidaRg);
    if (pc.estado != 0 || pv.estado != 0 || pr.estado != 0)
        fallos.push_back("una búsqueda salió con " + std::to_string(pc.estado) + ", "
            + std::to_string(pv.estado) + ", " + std::to_string(pr.estado));
    std::string esperado;
    for (const bench::Siembra &s : bench::enOrdenDeRecorrido(m))
        esperado += arbol + "/" + s.carpeta + "/" + s.archivo + ":" + s.linea + "\n";
    const std::string listado = leer(salidaCli);
    if (listado != leer(salidaVentana))
        fallos.push_back("quelvar-cli y quelvar no listaron los mismos bytes");
    if (listado != esperado)
        fallos.push_back("quelvar-cli no listó lo que dice el manifiesto");
    const std::string cuentas = leer(salidaRg);
    for (const bench::Siembra &s : bench::siembras(m))
        if (cuentas.find(arbol + "/" + s.carpeta + "/" + s.archivo + ":") == std::string::npos)
            fallos.push_back("rg no contó " + s.carpeta + "/" + s.archivo);
    for (const auto &f : fallos)
        std::cerr << "FALLO: " << f << '\n';
    if (!fallos.empty())
        return 1;

    std::vector<Comando> version = {{"quelvar-cli --version", {cli, "--version"}, {}},
        {"quelvar --version", {ventana, "--version"}, {}},
        {"rg --version", {"rg", "--version"}, {}}};
    std::vector<Comando> busqueda
        = {{"quelvar-cli CARPETA VEN DEV SUBSYS", {cli, arbol, m.ven, m.dev, m.subsys}, {}},
            {"quelvar CARPETA VEN DEV SUBSYS", {ventana, arbol, m.ven, m.dev, m.subsys}, {}},
            {"rg -i -F -c -g '*.[iI][nN][fF]'", rg, {}}};
    if (!medir(version, arranques, salidaCli) || !medir(busqueda, busquedas, salidaCli))
        return 1;
    std::printf("Comprobado: las dos listas iguales y como el manifiesto (%zu coincidencias).\n",
        bench::enOrdenDeRecorrido(m).size());
    std::printf("Arranque, %d veces cada uno, en turno:\n", arranques);
    informe(version, 1000.0, "ms", 2);
    std::printf("Árbol %s: %llu archivos .inf, %.0f MiB de .inf; %d búsquedas cada uno, en "
                "turno, en caliente:\n",
        arbol.c_str(), static_cast<unsigned long long>(m.archivosInf),
        static_cast<double>(m.bytesInf) / (1024.0 * 1024.0), busquedas);
    informe(busqueda, 1.0, "s ", 3);
    return 0;
}
