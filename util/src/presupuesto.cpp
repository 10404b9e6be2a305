// SPDX-License-Identifier: MIT
#include "presupuesto.h"

#include <algorithm>

namespace util::detalle {

std::optional<Presupuesto::Reserva> Presupuesto::reservar(
    std::uint64_t bytes, std::stop_token parar)
{
    std::unique_lock l(m_);
    const std::uint64_t ticket = siguienteTicket_++;
    fila_.push_back(ticket);
    const bool turno = cambio_.wait(l, parar, [&] {
        return fila_.front() == ticket
            && (ocupado_ == 0 || (ocupado_ <= total_ && bytes <= total_ - ocupado_));
    });
    fila_.erase(std::find(fila_.begin(), fila_.end(), ticket));
    // The next in line may fit beside this one, or may be first now that this one left.
    cambio_.notify_all();
    if (!turno)
        return std::nullopt;
    ocupado_ += bytes;
    return Reserva(*this, bytes);
}

Presupuesto::Reserva Presupuesto::cargar(std::uint64_t bytes)
{
    const std::lock_guard l(m_);
    ocupado_ += bytes;
    return Reserva(*this, bytes);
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

void Presupuesto::devolver(std::uint64_t bytes) noexcept
{
    {
        const std::lock_guard l(m_);
        ocupado_ -= bytes;
    }
    cambio_.notify_all();
}

} // namespace util::detalle
