// SPDX-License-Identifier: MIT
// The walk-order queue on its own: places sorted as the walk reaches them, however deep
// and however far apart; and a tree handed out by one taker that lists each folder as
// soon as it takes it, with the window replaying only when nothing more fits: items come
// out in the walk's order and never more than the bound ahead.

#include "colaRecorrido.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using util::detalle::ColaRecorrido;
using util::detalle::Lugar;
using util::detalle::NodoRecorrido;

// A tree's shape: a folder's number of setup files, its subfolders, and the bytes its
// listing holds.
struct Forma
{
    std::uint32_t archivos = 0;
    std::vector<Forma> hijas;
    std::size_t bytes = 0;
};

// The nodes of a shape, made as the walk reaches them; named "r", "r/a", "r/a/b", and a
// file "r/a:0".
struct Arbol
{
    struct Nodo : NodoRecorrido
    {
        const Forma *forma = nullptr;
        std::string nombre;
        std::vector<std::unique_ptr<Nodo>> hijas;
    };

    explicit Arbol(const Forma &forma)
    {
        raiz.forma = &forma;
        raiz.nombre = "r";
    }

    Nodo &hija(Nodo &padre, std::uint32_t c)
    {
        auto n = std::make_unique<Nodo>();
        padre.adoptar(*n, c);
        n->forma = &padre.forma->hijas[c];
        n->nombre = padre.nombre + "/" + static_cast<char>('a' + c);
        padre.hijas.push_back(std::move(n));
        return *padre.hijas.back();
    }

    static std::string nombre(const Lugar &l)
    {
        const auto &n = static_cast<const Nodo &>(*l.nodo);
        if (l.tipo == Lugar::Tipo::archivo)
            return n.nombre + ":" + std::to_string(l.indice);
        return n.nombre;
    }

    Nodo raiz;
};

// Every folder and file of `n` fully made, in the walk's order.
void hacerTodo(Arbol &arbol, Arbol::Nodo &n, std::vector<Lugar> &orden)
{
    orden.push_back(Lugar::carpeta(n));
    for (std::uint32_t k = 0; k < n.forma->archivos; ++k)
        orden.push_back(Lugar::archivo(n, k));
    for (std::uint32_t c = 0; c < n.forma->hijas.size(); ++c)
        hacerTodo(arbol, arbol.hija(n, c), orden);
}

Forma aleatoria(std::mt19937 &azar, int profundidad)
{
    Forma f;
    f.archivos = azar() % 4;
    if (profundidad < 5) {
        const auto hijas = azar() % (profundidad == 0 ? 5 : 4);
        for (std::uint32_t c = 0; c < hijas; ++c)
            f.hijas.push_back(aleatoria(azar, profundidad + 1));
    }
    return f;
}

TEST(ColaRecorrido, LosLugaresSeOrdenanComoLosRecorre)
{
    for (std::uint32_t semilla = 1; semilla <= 40; ++semilla) {
        SCOPED_TRACE("semilla " + std::to_string(semilla));
        std::mt19937 azar(semilla);
        const Forma forma = aleatoria(azar, 0);
        Arbol arbol(forma);
        std::vector<Lugar> orden;
        hacerTodo(arbol, arbol.raiz, orden);
        std::vector<Lugar> revuelto = orden;
        std::shuffle(revuelto.begin(), revuelto.end(), azar);
        std::sort(revuelto.begin(), revuelto.end(), util::detalle::OrdenRecorrido {});
        std::vector<std::string> esperado, visto;
        for (const auto &l : orden)
            esperado.push_back(Arbol::nombre(l));
        for (const auto &l : revuelto)
            visto.push_back(Arbol::nombre(l));
        ASSERT_EQ(visto, esperado);
        // Each place is itself, and a subfolder before its node is that node's place.
        for (const auto &l : orden)
            ASSERT_EQ(util::detalle::comparar(l, l), 0) << Arbol::nombre(l);
        for (const auto &h : arbol.raiz.hijas)
            ASSERT_EQ(
                util::detalle::comparar(Lugar::hija(arbol.raiz, h->indice), Lugar::carpeta(*h)), 0);
        // ... and comes before everything below that node.
        for (const auto &l : orden) {
            for (const auto &h : arbol.raiz.hijas) {
                const bool debajo = util::detalle::dentroDe(l, *h)
                    && !(l.nodo == h.get() && l.tipo == Lugar::Tipo::carpeta);
                if (debajo) {
                    ASSERT_LT(util::detalle::comparar(Lugar::hija(arbol.raiz, h->indice), l), 0)
                        << Arbol::nombre(l);
                }
            }
        }
    }
}

// One taker and the window, as the workers and the window share the queue: the taker
// takes the first work that fits, listing a folder as soon as it takes it; when nothing
// fits, the window replays the first item not yet replayed. "+x" is x taken, "-x" x
// replayed. A folder's listing is known to hold its bytes when it is taken.
std::string repartir(const Forma &forma, std::size_t limite, std::size_t &masAdelantados,
    std::size_t limiteBytes = SIZE_MAX)
{
    Arbol arbol(forma);
    ColaRecorrido cola(limite, limiteBytes);
    cola.poner(Lugar::carpeta(arbol.raiz));
    std::deque<Lugar> tomados;
    std::string traza;
    masAdelantados = 0;
    for (;;) {
        const auto e = cola.primera();
        if (e && e->tipo == Lugar::Tipo::hija) {
            auto &padre = static_cast<Arbol::Nodo &>(const_cast<NodoRecorrido &>(*e->nodo));
            cola.quitar(*e);
            cola.poner(Lugar::carpeta(arbol.hija(padre, e->indice)));
            if (e->indice + 1 < padre.forma->hijas.size())
                cola.poner(Lugar::hija(padre, e->indice + 1));
            continue;
        }
        const auto *n = e ? static_cast<const Arbol::Nodo *>(e->nodo) : nullptr;
        const std::size_t bytes = e && e->tipo == Lugar::Tipo::carpeta ? n->forma->bytes : 0;
        if (e && cola.cabe(*e, bytes)) {
            cola.quitar(*e);
            cola.tomar(*e, bytes);
            // Past the bytes' bound only with nothing else held: the item the window waits for.
            if (!tomados.empty()) {
                EXPECT_LE(cola.bytesAdelantados(), limiteBytes) << Arbol::nombre(*e);
            }
            tomados.push_back(*e);
            traza += " +" + Arbol::nombre(*e);
            masAdelantados = std::max(masAdelantados, cola.adelantados());
            if (e->tipo == Lugar::Tipo::carpeta) {
                if (n->forma->archivos > 0)
                    cola.poner(Lugar::archivo(*n, 0));
                if (!n->forma->hijas.empty())
                    cola.poner(Lugar::hija(*n, 0));
            } else if (e->indice + 1 < n->forma->archivos) {
                cola.poner(Lugar::archivo(*n, e->indice + 1));
            }
            continue;
        }
        if (tomados.empty())
            break;
        cola.devolver(tomados.front());
        traza += " -" + Arbol::nombre(tomados.front());
        tomados.pop_front();
    }
    EXPECT_TRUE(cola.vacia());
    EXPECT_EQ(cola.adelantados(), 0u);
    EXPECT_EQ(cola.bytesAdelantados(), 0u);
    return traza.substr(1);
}

TEST(ColaRecorrido, RepartePorOrdenDentroDelLimite)
{
    const Forma dosArchivos {2, {}};
    const Forma arbol {1, {{2, {{1, {}}}}, {0, {}}, {1, {}}}};
    // Three subfolders whose listings hold 10 bytes each, or 5, 50 and 5.
    const Forma tresListados {0, {{0, {}, 10}, {0, {}, 10}, {0, {}, 10}}};
    const Forma unoGrande {0, {{0, {}, 5}, {0, {}, 50}, {0, {}, 5}}};
    struct Caso
    {
        const char *nombre;
        Forma forma;
        std::size_t limite;
        const char *traza;
        std::size_t limiteBytes = SIZE_MAX;
    };
    const Caso casos[] = {
        {"carpeta sola", {}, 1, "+r -r"},
        {"sus archivos, de uno en uno", dosArchivos, 1, "+r -r +r:0 -r:0 +r:1 -r:1"},
        {"sus archivos, todos adelante", dosArchivos, 3, "+r +r:0 +r:1 -r -r:0 -r:1"},
        {"el arbol, de uno en uno", arbol, 1,
            "+r -r +r:0 -r:0 +r/a -r/a +r/a:0 -r/a:0 +r/a:1 -r/a:1 +r/a/a -r/a/a "
            "+r/a/a:0 -r/a/a:0 +r/b -r/b +r/c -r/c +r/c:0 -r/c:0"},
        {"el arbol, de cuatro en cuatro", arbol, 4,
            "+r +r:0 +r/a +r/a:0 -r +r/a:1 -r:0 +r/a/a -r/a +r/a/a:0 -r/a:0 +r/b -r/a:1 +r/c "
            "-r/a/a +r/c:0 -r/a/a:0 -r/b -r/c -r/c:0"},
        {"el arbol entero adelante", arbol, 10,
            "+r +r:0 +r/a +r/a:0 +r/a:1 +r/a/a +r/a/a:0 +r/b +r/c +r/c:0 "
            "-r -r:0 -r/a -r/a:0 -r/a:1 -r/a/a -r/a/a:0 -r/b -r/c -r/c:0"},
        {"los listados, hasta sus bytes", tresListados, 10, "+r +r/a +r/b -r -r/a +r/c -r/b -r/c",
            20},
        {"un listado mayor que los bytes, solo el primero", unoGrande, 10,
            "+r +r/a -r -r/a +r/b -r/b +r/c -r/c", 20},
        {"los bytes sin limite", unoGrande, 10, "+r +r/a +r/b +r/c -r -r/a -r/b -r/c"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        std::size_t masAdelantados = 0;
        EXPECT_EQ(repartir(caso.forma, caso.limite, masAdelantados, caso.limiteBytes), caso.traza);
        EXPECT_LE(masAdelantados, caso.limite);
    }
}

// The window leaves a folder whose items were taken ahead: they and the work below it go,
// and the bound counts them no more; the folder beside it stays.
TEST(ColaRecorrido, DejarUnaCarpetaQuitaLoDeDebajo)
{
    const Forma forma {0, {{2, {{1, {}}}}, {1, {}}}};
    Arbol arbol(forma);
    ColaRecorrido cola(8);
    auto &a = arbol.hija(arbol.raiz, 0);
    auto &aa = arbol.hija(a, 0);
    auto &b = arbol.hija(arbol.raiz, 1);
    for (const Lugar &l : {Lugar::carpeta(a), Lugar::archivo(a, 0), Lugar::carpeta(aa),
             Lugar::carpeta(b), Lugar::archivo(b, 0)})
        cola.tomar(l);
    cola.poner(Lugar::archivo(a, 1));
    cola.poner(Lugar::archivo(aa, 0));
    cola.poner(Lugar::hija(b, 0));

    cola.purgarArchivos(b);
    EXPECT_EQ(cola.adelantados(), 4u);
    cola.purgar(a);
    EXPECT_EQ(cola.adelantados(), 1u);
    ASSERT_TRUE(cola.primera().has_value());
    EXPECT_EQ(util::detalle::comparar(*cola.primera(), Lugar::hija(b, 0)), 0);
    cola.quitar(Lugar::hija(b, 0));
    EXPECT_TRUE(cola.vacia());
    cola.devolver(Lugar::carpeta(b));
    EXPECT_EQ(cola.adelantados(), 0u);
}

// Past the bound, only the item with nothing taken before it fits: the one the window
// waits for. Beside it, taken after a folder still being listed, items stay within twice
// the bound.
TEST(ColaRecorrido, PasadoElLimiteSoloCabeLaPrimera)
{
    const Forma forma {0, {{0, {}}, {4, {}}}};
    Arbol arbol(forma);
    auto &a = arbol.hija(arbol.raiz, 0);
    auto &b = arbol.hija(arbol.raiz, 1);
    ColaRecorrido cola(2);
    cola.tomar(Lugar::archivo(b, 0));
    cola.tomar(Lugar::archivo(b, 1));
    EXPECT_FALSE(cola.cabe(Lugar::archivo(b, 2)));
    EXPECT_TRUE(cola.cabe(Lugar::carpeta(a)));
    cola.tomar(Lugar::carpeta(a));
    EXPECT_FALSE(cola.cabe(Lugar::archivo(b, 2)));
    cola.tomar(Lugar::carpeta(arbol.raiz));
    EXPECT_FALSE(cola.cabe(Lugar::carpeta(a)));
}

} // namespace
