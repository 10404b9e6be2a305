// SPDX-License-Identifier: MIT
#pragma once

// How the workers tell the window's thread that something it may wait for is ready: a
// count of news, and a wake-up only when the window is asleep waiting for it, so that a
// worker pays for no system call while the window is busy.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace util::detalle {

class Senal
{
public:
    // The count of news so far, to wait past.
    std::uint64_t noticias() const noexcept { return noticias_.load(); }

    // A worker has news (a listing published, a file done).
    void avisar()
    {
        noticias_.fetch_add(1);
        if (durmiendo_.load()) {
            const std::lock_guard l(m_);
            cambio_.notify_all();
        }
    }

    // Sleeps until there is news past `vistas`, or until `hasta`.
    void esperar(std::uint64_t vistas, std::chrono::steady_clock::time_point hasta)
    {
        // Raised before the count is looked at again: a worker that adds to it after that
        // look sees the window asleep and wakes it.
        durmiendo_.store(true);
        {
            std::unique_lock l(m_);
            cambio_.wait_until(l, hasta, [&] { return noticias_.load() != vistas; });
        }
        durmiendo_.store(false);
    }

private:
    std::atomic<std::uint64_t> noticias_ {0};
    std::atomic<bool> durmiendo_ {false};
    std::mutex m_;
    std::condition_variable cambio_;
};

} // namespace util::detalle
