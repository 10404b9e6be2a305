// SPDX-License-Identifier: MIT
#pragma once

// The walk's order, and the bound on how far ahead of the window items may be taken. One
// thread at a time: the owner holds its own lock around every call; nothing here is atomic.

#include <cstddef>
#include <cstdint>
#include <map>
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
    // than twice that in all; and ahead of it, at most `limiteBytes` held by the items
    // taken (as each is weighed: a folder's listing, its names).
    explicit ColaRecorrido(std::size_t limite, std::size_t limiteBytes = SIZE_MAX);
    ColaRecorrido(const ColaRecorrido &) = delete;
    ColaRecorrido &operator=(const ColaRecorrido &) = delete;

    // Work still to hand out, each at the place of the next item it gives.
    void poner(const Lugar &lugar) { pendientes_.insert(lugar); }
    void quitar(const Lugar &lugar) { pendientes_.erase(lugar); }
    // The first work in the walk's order, if any.
    std::optional<Lugar> primera() const;

    // Whether an item at `lugar` that holds `bytes` may be taken now. The item the window
    // waits for has none taken before it, so it always may.
    bool cabe(const Lugar &lugar, std::size_t bytes = 0) const;
    // An item at `lugar` holding `bytes` has been taken; it counts against the bounds
    // until devolver(). pesar() gives it its bytes once they are known (nothing when the
    // item is no longer held).
    void tomar(const Lugar &lugar, std::size_t bytes = 0);
    void pesar(const Lugar &lugar, std::size_t bytes);
    void devolver(const Lugar &lugar);

    // Drops the work and the items taken at `n`'s place and below it.
    void purgar(const NodoRecorrido &n);
    // Drops the work and the items taken among `n`'s files.
    void purgarArchivos(const NodoRecorrido &n);

    std::size_t adelantados() const noexcept { return adelantados_.size(); }
    std::size_t bytesAdelantados() const noexcept { return bytes_; }
    bool vacia() const noexcept { return pendientes_.empty(); }

private:
    template <typename Conjunto, typename Fin>
    void borrarDesde(Conjunto &conjunto, const Lugar &desde, Fin fin);

    std::size_t limite_;
    std::size_t limiteBytes_;
    std::size_t bytes_ = 0;
    // The sets' nodes come back to this pool and are reused: no allocation per item once
    // the search is under way.
    std::pmr::unsynchronized_pool_resource reserva_;
    std::pmr::set<Lugar, OrdenRecorrido> pendientes_ {&reserva_};
    // Each item taken, and the bytes it holds.
    std::pmr::map<Lugar, std::size_t, OrdenRecorrido> adelantados_ {&reserva_};
};

} // namespace util::detalle
