// SPDX-License-Identifier: MIT
#pragma once

// A budget of bytes that the readers of packs share for what their decoders hold: a reader
// waits for room before it opens one, and gives the room back when it is done. Requests
// are served in the order they came, so a large one is not passed over for ever by small
// ones; one larger than the whole budget goes alone, once nothing else is held.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace util::detalle {

// What one reader holds of a budget, charged through it: given back all at once when that
// reader is given up while it still holds it (a pack whose reading no longer moves).
// Guarded by its budget's lock.
class Cuenta
{
private:
    friend class Presupuesto;
    std::uint64_t cargado_ = 0;
    bool saldada_ = false;
};

class Presupuesto
{
public:
    explicit Presupuesto(std::uint64_t bytes) noexcept
        : total_(bytes)
    { }
    Presupuesto(const Presupuesto &) = delete;
    Presupuesto &operator=(const Presupuesto &) = delete;

    // Room held, given back when it goes.
    class Reserva
    {
    public:
        Reserva(Reserva &&otra) noexcept
            : presupuesto_(std::exchange(otra.presupuesto_, nullptr))
            , cuenta_(otra.cuenta_)
            , bytes_(otra.bytes_)
        { }
        Reserva &operator=(Reserva &&otra) noexcept
        {
            if (this != &otra) {
                soltar();
                presupuesto_ = std::exchange(otra.presupuesto_, nullptr);
                cuenta_ = otra.cuenta_;
                bytes_ = otra.bytes_;
            }
            return *this;
        }
        ~Reserva() { soltar(); }
        std::uint64_t bytes() const noexcept { return bytes_; }

    private:
        friend class Presupuesto;
        Reserva(Presupuesto &presupuesto, Cuenta *cuenta, std::uint64_t bytes) noexcept
            : presupuesto_(&presupuesto)
            , cuenta_(cuenta)
            , bytes_(bytes)
        { }
        void soltar() noexcept
        {
            if (presupuesto_ != nullptr)
                std::exchange(presupuesto_, nullptr)->devolver(bytes_, cuenta_);
        }
        Presupuesto *presupuesto_;
        Cuenta *cuenta_;
        std::uint64_t bytes_;
    };

    // Waits until it is this request's turn and `bytes` fit beside what is held; none when
    // `parar` is asked first (the request then leaves the line), or `cuenta` is settled.
    // Charged to `cuenta` too when given, which must outlive the room held.
    std::optional<Reserva> reservar(
        std::uint64_t bytes, std::stop_token parar, Cuenta *cuenta = nullptr);
    // Charges `bytes` at once, room or not: for what a reader that already holds room needs
    // next (a pack inside the pack it reads), which waiting could never give it while it
    // holds what it has. Nothing is charged to a settled `cuenta`.
    Reserva cargar(std::uint64_t bytes, Cuenta *cuenta = nullptr);
    // Gives back at once everything `cuenta` holds, and settles it: what its room held comes
    // back to nothing more when it goes, and it is charged nothing after.
    void saldar(Cuenta &cuenta);

    std::uint64_t total() const noexcept { return total_; }
    // What is held now.
    std::uint64_t ocupado() const;
    // The requests waiting for their turn or for room.
    std::size_t enFila() const;

private:
    void devolver(std::uint64_t bytes, Cuenta *cuenta) noexcept;

    const std::uint64_t total_;
    mutable std::mutex m_;
    std::condition_variable_any cambio_;
    std::uint64_t ocupado_ = 0;
    // The requests waiting, by ticket, the first one's turn.
    std::deque<std::uint64_t> fila_;
    std::uint64_t siguienteTicket_ = 0;
};

} // namespace util::detalle
