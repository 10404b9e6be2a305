// SPDX-License-Identifier: MIT
#pragma once

// The watch over readings that may stop moving (a pack on a share that no longer answers):
// each reading bumps a count as it reads and decodes, and one watcher for the whole search
// gives up a reading whose count has not moved for the limit. No thread per reading and
// no wake-up per read: the watcher looks at the counts a few times per limit.

#include "plataforma/fuenteBytes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace util::detalle {

// One reading under watch, shared by its reader and the watcher.
class Vigilada
{
public:
    // Bumped by the reading whenever it reads its bytes or decodes some.
    plataforma::Avance avance {0};

    // While one lives, the reading waits for something that is not its own progress (room
    // in the memory budget): that time is not counted against it.
    class Espera
    {
    public:
        explicit Espera(Vigilada *v) noexcept
            : v_(v)
        {
            if (v_)
                v_->esperas_.fetch_add(1);
        }
        ~Espera()
        {
            if (v_) {
                v_->avance.fetch_add(1, std::memory_order_relaxed);
                v_->esperas_.fetch_sub(1);
            }
        }
        Espera(const Espera &) = delete;
        Espera &operator=(const Espera &) = delete;

    private:
        Vigilada *v_;
    };

    // The reader is done: true when it ended before the watcher gave it up, false when
    // it was given up (whatever it read is then to be dropped).
    bool terminar() noexcept { return pasar(Estado::terminada); }
    // Whether the watcher has given it up: its reader should end as soon as it can.
    bool abandonada() const noexcept { return estado_.load() == Estado::abandonada; }

private:
    friend class Vigia;
    enum class Estado { leyendo, terminada, abandonada };
    bool pasar(Estado a) noexcept
    {
        Estado leyendo = Estado::leyendo;
        return estado_.compare_exchange_strong(leyendo, a);
    }
    bool esperando() const noexcept { return esperas_.load() > 0; }

    std::atomic<Estado> estado_ {Estado::leyendo};
    std::atomic<unsigned> esperas_ {0};
};

class Vigia
{
public:
    using Reloj = std::chrono::steady_clock;

    // Gives up a reading that has not moved for `limite` (at least 1 ms).
    explicit Vigia(Reloj::duration limite) noexcept;
    // Ends the watch as terminar() does.
    ~Vigia();
    Vigia(const Vigia &) = delete;
    Vigia &operator=(const Vigia &) = delete;

    Reloj::duration limite() const noexcept { return limite_; }

    // Watches `v` from now until its reader ends it. Once it has not moved for the limit
    // (between the limit and a quarter more after it last moved), it is given up and
    // `alAbandonar` runs once, on the watcher's own thread, which is started by the first
    // call. After terminar(), nothing is watched.
    void vigilar(std::shared_ptr<Vigilada> v, std::function<void()> alAbandonar);

    // Ends the watcher's thread and waits for it (never long: it never blocks but on its
    // own lock and while `alAbandonar` runs); nothing is given up once it returns. Later
    // calls do nothing.
    void terminar() noexcept;

private:
    void mirar(std::stop_token parar);

    struct Mirada
    {
        std::shared_ptr<Vigilada> vigilada;
        std::function<void()> alAbandonar;
        std::uint64_t visto;
        Reloj::time_point desde;
    };

    const Reloj::duration limite_;
    std::mutex m_;
    std::condition_variable_any cambio_;
    std::vector<Mirada> miradas_;
    bool terminada_ = false;
    std::jthread hilo_;
};

} // namespace util::detalle
