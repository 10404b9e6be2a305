// SPDX-License-Identifier: MIT
#include "presupuesto.h"

#include <algorithm>

namespace util::detalle {

// Requests queue in fila_ by ticket under one lock: reservar waits for the front place and for
// room, cargar charges without waiting, and both return a Reserva that calls devolver when it
// goes. saldar and devolver lower ocupado_ and then wake the waiters, which test their condition
// again.
std::optional<Presupuesto::Reserva> Presupuesto::reservar(
    std::uint64_t bytes, std::stop_token parar, Cuenta *cuenta)
{
    std::unique_lock l(m_);
    const std::uint64_t ticket = siguienteTicket_++;
    fila_.push_back(ticket);
    const bool turno = cambio_.wait(l, parar, [&] {
        // With total_ 100 and 60 held, 40 bytes pass and 41 wait. cargar can take ocupado_ past
        // total_, so that is tested before the unsigned subtraction, which would wrap.
        return (cuenta && cuenta->saldada_)
            || (fila_.front() == ticket
                && (ocupado_ == 0 || (ocupado_ <= total_ && bytes <= total_ - ocupado_)));
    });
    fila_.erase(std::find(fila_.begin(), fila_.end(), ticket));
    // The next in line may fit beside this one, or may be first now that this one left.
    cambio_.notify_all();
    if (!turno || (cuenta && cuenta->saldada_))
        return std::nullopt;
    ocupado_ += bytes;
    if (cuenta)
        cuenta->cargado_ += bytes;
    return Reserva(*this, cuenta, bytes);
}

Presupuesto::Reserva Presupuesto::cargar(std::uint64_t bytes, Cuenta *cuenta)
{
    const std::lock_guard l(m_);
    if (cuenta && cuenta->saldada_)
        return Reserva(*this, cuenta, 0);
    ocupado_ += bytes;
    if (cuenta)
        cuenta->cargado_ += bytes;
    return Reserva(*this, cuenta, bytes);
}

void Presupuesto::saldar(Cuenta &cuenta)
{
    {
        const std::lock_guard l(m_);
        if (cuenta.saldada_)
            return;
        ocupado_ -= cuenta.cargado_;
        cuenta.cargado_ = 0;
        cuenta.saldada_ = true;
    }
    cambio_.notify_all();
}

std::size_t Presupuesto::enFila() const
{
    const std::lock_guard l(m_);
    return fila_.size();
}

std::uint64_t Presupuesto::ocupado() const
{
    const std::lock_guard l(m_);
    return ocupado_;
}

void Presupuesto::devolver(std::uint64_t bytes, Cuenta *cuenta) noexcept
{
    {
        const std::lock_guard l(m_);
        // saldar already took these bytes off ocupado_; subtracting them twice would wrap the
        // count.
        if (cuenta && cuenta->saldada_)
            return;
        ocupado_ -= bytes;
        if (cuenta)
            cuenta->cargado_ -= bytes;
    }
    cambio_.notify_all();
}

} // namespace util::detalle
