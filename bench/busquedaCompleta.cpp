// SPDX-License-Identifier: MIT
// The whole search, timed on one generated tree, against the I/O floor, GNU grep and
// ripgrep (one thread and all of them), quelvar with 1, 2, 4 and all its workers. Before
// anything is timed, and again on every timed run, quelvar's answer is checked against the
// tree's manifest and its reading against the floor's, so that a fast wrong answer cannot
// pass. Exits 1 when a check fails; timings are only reported.
//
//   quelvar_bench DESTINO [REPETICIONES] [--frio] [--hilos=1,2,4,...]
//
// --hilos gives the worker counts to time (by default 1, 2, 4 and the default count).
// With --frio the page cache is dropped (sync, then 3 into /proc/sys/vm/drop_caches: root
// only) before every timed run; when that cannot be written the run is skipped with a
// message and exit status 0. Without it every run is warm.
//
// DESTINO is what quelvar_generar wrote: DESTINO/arbol and DESTINO/manifiesto.txt.

#include "arranque.h"
#include "frmBusqueda.h"
#include "manifiesto.h"
#include "piso.h"
#include "proceso.h"

#include "util/estado.h"
#include "util/hilos.h"

#include "plataforma/controles_qt.h"
#include "plataforma/entrada.h"
#include "plataforma/fso.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Reloj = std::chrono::steady_clock;

double segundosDesde(Reloj::time_point inicio)
{
    return std::chrono::duration<double>(Reloj::now() - inicio).count();
}

// Writes back what is dirty and drops the page cache, dentries and inodes, so that the
// next run reads from the disk. False when it cannot (not root, or no such file).
bool soltarCache()
{
    ::sync();
    std::ofstream f("/proc/sys/vm/drop_caches");
    if (!f)
        return false;
    f << "3\n";
    f.flush();
    return static_cast<bool>(f);
}

// What a correct search of the tree shows.
struct Esperado
{
    std::string raiz; // absolute path of the tree, as the window is given it
    std::string ven, dev, subsys;
    int coincidencias = 0;
    std::string resultados; // full text of txtResultados
    std::string archivos; // full text of txtArchivos
    std::string leyenda; // the final caption of lblEstado
    std::uint64_t archivosInf = 0, bytesInf = 0;
    int carpetasUtf16 = 0; // of the folders recorded, those whose file is UTF-16
};

bool esUtf16(const std::string &ruta)
{
    std::ifstream f(ruta, std::ios::binary);
    char marca[2] = {};
    f.read(marca, 2);
    return f.gcount() == 2 && marca[0] == '\xFF' && marca[1] == '\xFE';
}

Esperado esperadoDe(const std::string &destino)
{
    const auto m = bench::leerManifiesto(destino + "/manifiesto.txt");
    Esperado e;
    e.raiz = plataforma::rutaAbsoluta(destino + "/arbol");
    e.ven = m.ven;
    e.dev = m.dev;
    e.subsys = m.subsys;
    e.archivosInf = m.archivosInf;
    e.bytesInf = m.bytesInf;

    const std::vector<bench::Siembra> orden = bench::enOrdenDeRecorrido(m);
    for (const auto &s : orden) {
        const std::string entrada = s.archivo + ": " + s.linea;
        const std::string ruta = e.raiz + "/" + s.carpeta + "/" + s.archivo;
        e.resultados += e.resultados.empty() ? entrada : "\r\n" + entrada + "\r\n";
        e.archivos += e.archivos.empty() ? ruta : "\r\n" + ruta;
        e.carpetasUtf16 += esUtf16(ruta) ? 1 : 0;
        ++e.coincidencias;
    }
    e.leyenda = "Busqueda finalizada.\r\n" + std::to_string(e.coincidencias)
        + " coincidencias encontradas";
    return e;
}

// A value of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
long estadoKiB(const char *clave)
{
    std::ifstream f("/proc/self/status");
    const std::string buscada = std::string(clave) + ":";
    for (std::string linea; std::getline(f, linea);) {
        if (linea.rfind(buscada, 0) == 0)
            return std::strtol(linea.c_str() + buscada.size(), nullptr, 10);
    }
    return -1;
}

// Lets VmHWM measure from now on (Linux 4.0 and later).
bool reiniciarPico()
{
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    f.flush();
    return static_cast<bool>(f);
}

struct Busqueda
{
    double segundos = 0;
    std::uint64_t archivos = 0, bytes = 0; // as ArchivoTexto counted them
    long rssInactiva = -1, picoKiB = -1;
    std::vector<std::string> fallos;
};

void comparar(std::vector<std::string> &fallos, const std::string &que, const std::string &visto,
    const std::string &esperado)
{
    if (visto == esperado)
        return;
    std::size_t i = 0;
    while (i < visto.size() && i < esperado.size() && visto[i] == esperado[i])
        ++i;
    const auto trozo = [i](const std::string &s) {
        const auto desde = i > 40 ? i - 40 : 0;
        std::string r(1, '"');
        r.append(s, desde, 120);
        r += '"';
        return r;
    };
    fallos.push_back(que + " difiere desde el byte " + std::to_string(i) + " (de "
        + std::to_string(visto.size()) + ", se esperaban " + std::to_string(esperado.size())
        + "):\n    visto:    " + trozo(visto) + "\n    esperado: " + trozo(esperado));
}

std::string comoSeMuestra(const std::string &texto)
{
    std::string r;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n')
            continue;
        r += texto[i];
    }
    return r;
}

// One search through the window, as a user starts it: fields filled, the button clicked.
Busqueda buscar(FrmBusqueda &ventana, const Esperado &e)
{
    Busqueda b;
    ventana.txtDir->setText(e.raiz);
    ventana.txtVen->setText(e.ven);
    ventana.txtDev->setText(e.dev);
    ventana.txtsubsys->setText(e.subsys);
    ventana.chkSubdirs->setValue(1);
    QApplication::processEvents();

    const auto antes = plataforma::ArchivoTexto::contadores();
    b.rssInactiva = estadoKiB("VmRSS");
    const bool pico = reiniciarPico();
    const auto inicio = Reloj::now();
    QTest::mouseClick(ventana.cmdBuscar, Qt::LeftButton);
    // The search runs inside the click; the caption is final when the click returns.
    b.segundos = segundosDesde(inicio);
    b.picoKiB = pico ? estadoKiB("VmHWM") : -1;
    const auto despues = plataforma::ArchivoTexto::contadores();
    b.archivos = despues.archivosAbiertos - antes.archivosAbiertos;
    b.bytes = despues.bytesLeidos - antes.bytesLeidos;

    comparar(b.fallos, "la leyenda de lblEstado", ventana.lblEstado->Caption(), e.leyenda);
    if (util::numCoincidencias != e.coincidencias) {
        b.fallos.push_back("numCoincidencias es " + std::to_string(util::numCoincidencias)
            + ", se esperaban " + std::to_string(e.coincidencias));
    }
    comparar(b.fallos, "el texto de txtResultados", ventana.txtResultados->Text(), e.resultados);
    comparar(b.fallos, "el texto de txtArchivos", ventana.txtArchivos->Text(), e.archivos);
    comparar(b.fallos, "lo que muestra txtResultados",
        ventana.txtResultados->toPlainText().toStdString(), comoSeMuestra(e.resultados));
    comparar(b.fallos, "lo que muestra txtArchivos",
        ventana.txtArchivos->toPlainText().toStdString(), comoSeMuestra(e.archivos));
    if (b.archivos != e.archivosInf || b.bytes != e.bytesInf) {
        b.fallos.push_back("quelvar abrió " + std::to_string(b.archivos) + " archivos inf y leyó "
            + std::to_string(b.bytes) + " bytes; el árbol tiene " + std::to_string(e.archivosInf)
            + " y " + std::to_string(e.bytesInf));
    }
    return b;
}

struct Comando
{
    std::string nombre;
    std::vector<std::string> argumentos;
    bool localeC = false;
};

// Runs a program with its standard output in `salida` and times it from start to exit.
bench::Proceso correr(const Comando &c, const std::string &salida)
{
    return bench::correrProceso(c.argumentos, salida,
        c.localeC ? std::vector<std::string> {"LC_ALL=C"} : std::vector<std::string> {});
}

void informarFallos(const std::vector<std::string> &fallos)
{
    for (const auto &f : fallos)
        std::cerr << "FALLO: " << f << '\n';
}

// Sums the counts of a "-c" output: lines "path:count", or just "count".
std::uint64_t sumaDeCuentas(const std::string &ruta, std::uint64_t &lineas)
{
    std::ifstream f(ruta);
    std::uint64_t suma = 0;
    lineas = 0;
    for (std::string l; std::getline(f, l);) {
        ++lineas;
        const auto dos = l.rfind(':');
        suma += std::strtoull(l.c_str() + (dos == std::string::npos ? 0 : dos + 1), nullptr, 10);
    }
    return suma;
}

// The child that is timed from start to exit: the program's own start, one search, the end.
int procesoEntero(int &argc, char **argv, const std::string &destino)
{
    // Started as the program starts.
    QApplication aplicacion(argc, argv);
    prepararAplicacion(aplicacion);
    const Esperado e = esperadoDe(destino);
    FrmBusqueda frmBusqueda(util::configuracionDelEntorno());
    mostrarVentana(frmBusqueda);
    const Busqueda b = buscar(frmBusqueda, e);
    informarFallos(b.fallos);
    return b.fallos.empty() ? 0 : 1;
}

std::string fila(
    const std::string &nombre, const std::vector<double> &tiempos, double piso, double mib)
{
    char linea[256];
    const double m = bench::mediana(tiempos);
    const auto [menor, mayor] = std::minmax_element(tiempos.begin(), tiempos.end());
    std::snprintf(linea, sizeof linea, "| %-34s | %8.3f | %8.3f | %8.3f | %7.0f | %6.2f |",
        nombre.c_str(), m, *menor, *mayor, m > 0 ? mib / m : 0.0, piso > 0 ? m / piso : 0.0);
    return linea;
}

std::string meta(bool cumple)
{
    return cumple ? "cumple" : "NO CUMPLE";
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen whatever the session: the window is driven, not looked at.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc == 3 && std::strcmp(argv[1], "--proceso") == 0)
        return procesoEntero(argc, argv, argv[2]);
    bool frio = false;
    std::vector<unsigned> cuentasPedidas;
    std::vector<char *> posicionales;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frio") == 0) {
            frio = true;
        } else if (std::strncmp(argv[i], "--hilos=", 8) == 0) {
            std::stringstream lista(argv[i] + 8);
            for (std::string n; std::getline(lista, n, ',');)
                cuentasPedidas.push_back(static_cast<unsigned>(std::max(1, std::atoi(n.c_str()))));
        } else {
            posicionales.push_back(argv[i]);
        }
    }
    if (posicionales.empty() || posicionales.size() > 2) {
        std::cerr << "uso: " << argv[0] << " DESTINO [REPETICIONES] [--frio]\n";
        return 2;
    }
    const std::string destino = posicionales[0];
    const int repeticiones = posicionales.size() == 2 ? std::max(1, std::atoi(posicionales[1])) : 5;
    if (frio && !soltarCache()) {
        std::cout << "Caché fría omitida: no se puede escribir /proc/sys/vm/drop_caches "
                     "(hace falta ser root).\n";
        return 0;
    }

    QApplication aplicacion(argc, argv);
    Esperado e;
    try {
        e = esperadoDe(destino);
    } catch (const std::exception &error) {
        std::cerr << "error: " << error.what() << '\n';
        return 2;
    }
    const double mib = static_cast<double>(e.bytesInf) / (1024.0 * 1024.0);
    std::cout << "Árbol " << e.raiz << ": " << e.archivosInf << " archivos inf, " << mib
              << " MiB de texto inf; " << e.coincidencias << " carpetas con el ID ("
              << e.carpetasUtf16 << " en archivos UTF-16).\n";

    // The floor, twice: the first read warms the cache. It must read what the tree holds.
    bench::Piso piso;
    for (int i = 0; i < 2; ++i)
        piso = bench::recorrerPiso(e.raiz);
    if (piso.archivos != e.archivosInf || piso.bytes != e.bytesInf) {
        std::cerr << "FALLO: el piso leyó " << piso.archivos << " archivos y " << piso.bytes
                  << " bytes; el manifiesto dice " << e.archivosInf << " y " << e.bytesInf << '\n';
        return 1;
    }

    prepararAplicacion(aplicacion);
    FrmBusqueda frmBusqueda(util::configuracionDelEntorno());
    mostrarVentana(frmBusqueda);
    QApplication::processEvents();

    // The check before any timing.
    const Busqueda prueba = buscar(frmBusqueda, e);
    if (!prueba.fallos.empty() || prueba.archivos != piso.archivos || prueba.bytes != piso.bytes) {
        informarFallos(prueba.fallos);
        std::cerr << "FALLO: la búsqueda no dio lo que el árbol implica; no se mide nada.\n";
        return 1;
    }
    std::cout << "Comprobado: " << e.coincidencias << " coincidencias, las dos cajas exactas, "
              << prueba.archivos << " archivos inf abiertos y " << prueba.bytes
              << " bytes leídos, como el piso.\n";

    const std::string prefijo = "/tmp/quelvar-bench-" + std::to_string(getpid()) + "-";
    const std::string patron = "VEN_" + e.ven + "&DEV_" + e.dev + "&SUBSYS_" + e.subsys;
    const std::vector<Comando> pares = {
        {"grep -r -i -F -c (LC_ALL=C)",
            {"grep", "-r", "-i", "-F", "-c", "--include=*.[iI][nN][fF]", patron, e.raiz}, true},
        {"rg -j1 -i -F -c",
            {"rg", "-j1", "-i", "-F", "-c", "-g", "*.[iI][nN][fF]", patron, e.raiz}},
        {"rg -i -F -c (todos los hilos)",
            {"rg", "-i", "-F", "-c", "-g", "*.[iI][nN][fF]", patron, e.raiz}},
    };
    char propio[4096] = {};
    const ssize_t largo = readlink("/proc/self/exe", propio, sizeof propio - 1);
    const Comando proceso {"quelvar (proceso entero)",
        {largo > 0 ? std::string(propio, static_cast<std::size_t>(largo)) : std::string(argv[0]),
            "--proceso", destino}};

    // Worker counts: 1, 2, 4 and the default (all the machine's hardware threads, capped).
    std::vector<unsigned> cuentas {1, 2, 4};
    if (std::find(cuentas.begin(), cuentas.end(), util::hilosPorDefecto()) == cuentas.end())
        cuentas.push_back(util::hilosPorDefecto());
    if (!cuentasPedidas.empty())
        cuentas = cuentasPedidas;
    const auto conHilos = [&frmBusqueda](unsigned hilos) {
        util::ConfiguracionBusqueda c;
        c.hilos = hilos;
        frmBusqueda.configurar(c);
    };

    std::vector<double> tPiso, tProceso;
    std::vector<std::vector<double>> tQuelvar(cuentas.size());
    std::vector<std::vector<double>> tPares(pares.size());
    std::vector<bool> parFallido(pares.size(), false);
    long picoBusqueda = prueba.picoKiB - prueba.rssInactiva;
    const long rssInactiva = prueba.rssInactiva;
    long picoProceso = 0;
    std::vector<std::string> fallos;
    // Before each timed run: the cache dropped when cold.
    const auto antes = [&] {
        if (frio && !soltarCache())
            fallos.push_back("no se pudo soltar la caché");
    };
    for (int r = 0; r < repeticiones; ++r) {
        antes();
        auto inicio = Reloj::now();
        const auto p = bench::recorrerPiso(e.raiz);
        tPiso.push_back(segundosDesde(inicio));
        if (p.archivos != piso.archivos || p.bytes != piso.bytes)
            fallos.push_back("el piso leyó otra cosa en la repetición " + std::to_string(r));

        for (std::size_t h = 0; h < cuentas.size(); ++h) {
            conHilos(cuentas[h]);
            antes();
            const Busqueda b = buscar(frmBusqueda, e);
            tQuelvar[h].push_back(b.segundos);
            fallos.insert(fallos.end(), b.fallos.begin(), b.fallos.end());
            if (b.picoKiB >= 0)
                picoBusqueda = std::max(picoBusqueda, b.picoKiB - b.rssInactiva);
        }
        frmBusqueda.configurar(util::configuracionDelEntorno());

        antes();
        const auto q = correr(proceso, prefijo + "proceso.txt");
        tProceso.push_back(q.segundos);
        picoProceso = std::max(picoProceso, q.picoKiB);
        if (q.estado != 0)
            fallos.push_back("el proceso entero terminó con " + std::to_string(q.estado));

        for (std::size_t i = 0; i < pares.size(); ++i) {
            antes();
            const auto c = correr(pares[i], prefijo + std::to_string(i) + ".txt");
            // grep and rg exit 0 on matches, 1 on none; anything else is a failure.
            if (c.estado != 0 && c.estado != 1)
                parFallido[i] = true;
            tPares[i].push_back(c.segundos);
        }
    }

    std::cout << "\nMedianas de " << repeticiones << " repeticiones, caché "
              << (frio ? "fría (soltada antes de cada corrida)" : "caliente")
              << " (segundos; MiB/s de texto inf):\n\n";
    std::cout << "| programa                           |  mediana |   mínimo |   máximo |   MiB/s "
                 "| × piso |\n"
              << "|------------------------------------|---------:|---------:|---------:|--------:|"
                 "-------:|\n";
    const double mPiso = bench::mediana(tPiso);
    std::cout << fila("piso (abrir y leer cada inf)", tPiso, mPiso, mib) << '\n';
    for (std::size_t h = 0; h < cuentas.size(); ++h) {
        const std::string nombre = "quelvar, " + std::to_string(cuentas[h])
            + (cuentas[h] == 1 ? " hilo" : " hilos") + " (clic a leyenda)";
        std::cout << fila(nombre, tQuelvar[h], mPiso, mib) << '\n';
    }
    std::cout << fila(proceso.nombre, tProceso, mPiso, mib) << '\n';
    for (std::size_t i = 0; i < pares.size(); ++i) {
        std::uint64_t lineas = 0;
        const auto suma = sumaDeCuentas(prefijo + std::to_string(i) + ".txt", lineas);
        std::string nombre = pares[i].nombre;
        if (parFallido[i])
            nombre += " (FALLÓ)";
        std::cout << fila(nombre, tPares[i], mPiso, mib) << "  " << suma << " líneas coinciden en "
                  << lineas << " líneas de salida\n";
        std::remove((prefijo + std::to_string(i) + ".txt").c_str());
    }
    std::remove((prefijo + "proceso.txt").c_str());

    const double q = bench::mediana(tQuelvar.back());
    const double q1 = bench::mediana(tQuelvar[0]);
    const double q2 = bench::mediana(tQuelvar[std::min<std::size_t>(1, cuentas.size() - 1)]);
    const double grep = bench::mediana(tPares[0]), rgj1 = bench::mediana(tPares[1]),
                 rg = bench::mediana(tPares[2]);
    std::cout << "\nquelvar (" << cuentas.back() << " hilos) / piso " << q / mPiso << "; / grep "
              << q / grep << "; / rg -j1 " << q / rgj1 << "; / rg " << q / rg
              << "\n2 hilos / 1 hilo " << q2 / q1 << "\n";
    std::cout << "Memoria: ventana inactiva " << rssInactiva / 1024.0
              << " MiB; pico durante la búsqueda +" << picoBusqueda / 1024.0
              << " MiB sobre ella; proceso entero, pico " << picoProceso / 1024.0 << " MiB\n";
    std::cout << "Metas: quelvar con todos sus hilos <= 1,0 x rg con todos los suyos: "
              << meta(q <= rg) << " (" << q / rg
              << "); con 2 núcleos, 2 hilos <= 0,75 x 1 hilo: " << meta(q2 <= 0.75 * q1) << " ("
              << q2 / q1
              << "); pico <= 64 MiB sobre la ventana inactiva: " << meta(picoBusqueda <= 64 * 1024)
              << '\n';

    if (!fallos.empty()) {
        informarFallos(fallos);
        return 1;
    }
    return 0;
}
