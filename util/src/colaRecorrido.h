// SPDX-License-Identifier: MIT
#pragma once

// The walk's order, and the bound on how far ahead of the window items may be taken. One
// thread at a time: the owner holds its own lock around every call; nothing here is atomic.

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <set>

namespace util::detalle {

// A folder of the walk as the order sees it: its parent (null for the chosen folder), its
// depth below the chosen folder, and its index among its parent's subfolders. The parent
// must outlive every place of the node that the queue holds.
struct NodoRecorrido
{
    const NodoRecorrido *padre = nullptr;
    std::uint32_t profundidad = 0;
    std::uint32_t indice = 0;

    // Makes `hija` the c-th subfolder of this node.
    void adoptar(NodoRecorrido &hija, std::uint32_t c) const noexcept
    {
        hija.padre = this;
        hija.profundidad = profundidad + 1;
        hija.indice = c;
    }
};

// A place in the walk: a folder (its listing), its k-th setup file, or its c-th subfolder
// before that subfolder has a node. Below a folder, its files come first, in order, then
// its subfolders, in order, each with everything below it. No allocation: two places are
// compared by going up from their nodes to the first ancestor they share.
struct Lugar
{
    enum class Tipo : std::uint8_t { carpeta, archivo, hija };

    const NodoRecorrido *nodo = nullptr;
    Tipo tipo = Tipo::carpeta;
    std::uint32_t indice = 0;

    static Lugar carpeta(const NodoRecorrido &n) noexcept { return {&n, Tipo::carpeta, 0}; }
    static Lugar archivo(const NodoRecorrido &n, std::size_t k) noexcept
    {
        return {&n, Tipo::archivo, static_cast<std::uint32_t>(k)};
    }
    static Lugar hija(const NodoRecorrido &n, std::size_t c) noexcept
    {
        return {&n, Tipo::hija, static_cast<std::uint32_t>(c)};
    }
};

// Below zero when `a` comes first in the walk, zero when they are one place (the c-th
// subfolder before its node and that node's own place are), above zero otherwise.
int comparar(const Lugar &a, const Lugar &b) noexcept;

// Whether `lugar` is `n`'s own place or below it.
bool dentroDe(const Lugar &lugar, const NodoRecorrido &n) noexcept;

struct OrdenRecorrido
{
    bool operator()(const Lugar &a, const Lugar &b) const noexcept { return comparar(a, b) < 0; }
};

class ColaRecorrido
{
public:
    // At most `limite` items taken ahead of the first one not yet replayed, and never more
    // than twice that in all.
    explicit ColaRecorrido(std::size_t limite);
    ColaRecorrido(const ColaRecorrido &) = delete;
    ColaRecorrido &operator=(const ColaRecorrido &) = delete;

    // Work still to hand out, each at the place of the next item it gives.
    void poner(const Lugar &lugar) { pendientes_.insert(lugar); }
    void quitar(const Lugar &lugar) { pendientes_.erase(lugar); }
    // The first work in the walk's order, if any.
    std::optional<Lugar> primera() const;

    // Whether an item at `lugar` may be taken now. The item the window waits for has none
    // taken before it, so it always may.
    bool cabe(const Lugar &lugar) const;
    // An item at `lugar` has been taken; it counts against the bound until devolver().
    void tomar(const Lugar &lugar) { adelantados_.insert(lugar); }
    void devolver(const Lugar &lugar) { adelantados_.erase(lugar); }

    // Drops the work and the items taken at `n`'s place and below it.
    void purgar(const NodoRecorrido &n);
    // Drops the work and the items taken among `n`'s files.
    void purgarArchivos(const NodoRecorrido &n);

    std::size_t adelantados() const noexcept { return adelantados_.size(); }
    bool vacia() const noexcept { return pendientes_.empty(); }

private:
    std::size_t limite_;
    // The sets' nodes come back to this pool and are reused: no allocation per item once
    // the search is under way.
    std::pmr::unsynchronized_pool_resource reserva_;
    std::pmr::set<Lugar, OrdenRecorrido> pendientes_ {&reserva_};
    std::pmr::set<Lugar, OrdenRecorrido> adelantados_ {&reserva_};
};

} // namespace util::detalle
