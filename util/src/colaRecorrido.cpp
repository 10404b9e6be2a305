// SPDX-License-Identifier: MIT
#include "colaRecorrido.h"

#include <type_traits>

namespace util::detalle {

namespace {

// The first step below a folder that a place of the folder itself takes: none for the
// folder's own place, then its files (group 0) and its subfolders (group 1) by index.
struct Paso
{
    std::uint32_t grupo;
    std::uint32_t i;
};

std::optional<Paso> paso(const Lugar &l) noexcept
{
    switch (l.tipo) {
    case Lugar::Tipo::carpeta:
        return std::nullopt;
    case Lugar::Tipo::archivo:
        return Paso {0, l.indice};
    case Lugar::Tipo::hija:
        return Paso {1, l.indice};
    }
    return std::nullopt;
}

int tres(std::uint32_t x, std::uint32_t y) noexcept
{
    return x < y ? -1 : (x > y ? 1 : 0);
}

// `a` is at a folder, the other place below it, in its c-th subfolder: at that
// subfolder's own place, or further down when `masAbajo`.
int compararConRama(const Lugar &a, std::uint32_t c, bool masAbajo) noexcept
{
    const auto p = paso(a);
    if (!p || p->grupo == 0)
        return -1;
    if (p->i != c)
        return p->i < c ? -1 : 1;
    return masAbajo ? -1 : 0;
}

} // namespace

int comparar(const Lugar &a, const Lugar &b) noexcept
{
    if (a.nodo == b.nodo) {
        const auto pa = paso(a), pb = paso(b);
        if (!pa || !pb)
            return static_cast<int>(pa.has_value()) - static_cast<int>(pb.has_value());
        if (pa->grupo != pb->grupo)
            return tres(pa->grupo, pb->grupo);
        return tres(pa->i, pb->i);
    }
    const NodoRecorrido *x = a.nodo, *y = b.nodo;
    std::uint32_t subidasX = 0, subidasY = 0, ramaX = 0, ramaY = 0;
    while (x->profundidad > y->profundidad) {
        ramaX = x->indice;
        x = x->padre;
        ++subidasX;
    }
    while (y->profundidad > x->profundidad) {
        ramaY = y->indice;
        y = y->padre;
        ++subidasY;
    }
    if (x == y) {
        if (subidasX == 0)
            return compararConRama(a, ramaY, subidasY > 1 || b.tipo != Lugar::Tipo::carpeta);
        return -compararConRama(b, ramaX, subidasX > 1 || a.tipo != Lugar::Tipo::carpeta);
    }
    while (x->padre != y->padre) {
        x = x->padre;
        y = y->padre;
    }
    return x->indice < y->indice ? -1 : 1;
}

bool dentroDe(const Lugar &lugar, const NodoRecorrido &n) noexcept
{
    const NodoRecorrido *x = lugar.nodo;
    while (x->profundidad > n.profundidad)
        x = x->padre;
    return x == &n;
}

ColaRecorrido::ColaRecorrido(std::size_t limite, std::size_t limiteBytes)
    : limite_(limite)
    , limiteBytes_(limiteBytes)
{ }

std::optional<Lugar> ColaRecorrido::primera() const
{
    if (pendientes_.empty())
        return std::nullopt;
    return *pendientes_.begin();
}

bool ColaRecorrido::cabe(const Lugar &lugar, std::size_t bytes) const
{
    const bool bytesCaben = bytes_ + bytes <= limiteBytes_ && bytes <= limiteBytes_;
    if (adelantados_.size() < limite_ && bytesCaben)
        return true;
    // Counted from the end: items are taken in the walk's order, so those after `lugar`
    // (taken while a folder before it was still being listed) are few.
    std::size_t despues = 0;
    for (auto it = adelantados_.rbegin();
         it != adelantados_.rend() && comparar(it->first, lugar) >= 0; ++it)
        ++despues;
    const std::size_t antes = adelantados_.size() - despues;
    return antes == 0 || (antes < limite_ && adelantados_.size() < 2 * limite_ && bytesCaben);
}

void ColaRecorrido::tomar(const Lugar &lugar, std::size_t bytes)
{
    if (adelantados_.emplace(lugar, bytes).second)
        bytes_ += bytes;
}

void ColaRecorrido::pesar(const Lugar &lugar, std::size_t bytes)
{
    const auto it = adelantados_.find(lugar);
    if (it == adelantados_.end())
        return;
    bytes_ = bytes_ - it->second + bytes;
    it->second = bytes;
}

void ColaRecorrido::devolver(const Lugar &lugar)
{
    const auto it = adelantados_.find(lugar);
    if (it == adelantados_.end())
        return;
    bytes_ -= it->second;
    adelantados_.erase(it);
}

template <typename Conjunto, typename Fin>
void ColaRecorrido::borrarDesde(Conjunto &conjunto, const Lugar &desde, Fin fin)
{
    for (auto it = conjunto.lower_bound(desde); it != conjunto.end();) {
        const Lugar *l;
        if constexpr (std::is_same_v<Conjunto, decltype(adelantados_)>)
            l = &it->first;
        else
            l = &*it;
        if (fin(*l))
            break;
        if constexpr (std::is_same_v<Conjunto, decltype(adelantados_)>)
            bytes_ -= it->second;
        it = conjunto.erase(it);
    }
}

void ColaRecorrido::purgar(const NodoRecorrido &n)
{
    // A folder's places and those below it follow one another, its own first.
    const auto fuera = [&n](const Lugar &l) { return !dentroDe(l, n); };
    borrarDesde(pendientes_, Lugar::carpeta(n), fuera);
    borrarDesde(adelantados_, Lugar::carpeta(n), fuera);
}

void ColaRecorrido::purgarArchivos(const NodoRecorrido &n)
{
    const auto fuera
        = [&n](const Lugar &l) { return l.nodo != &n || l.tipo != Lugar::Tipo::archivo; };
    borrarDesde(pendientes_, Lugar::archivo(n, 0), fuera);
    borrarDesde(adelantados_, Lugar::archivo(n, 0), fuera);
}

} // namespace util::detalle
