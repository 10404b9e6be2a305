#include "plataforma/bomba.h"

#include <QCoreApplication>

namespace plataforma {

namespace {
BombaEventos::Ajustes porDefecto;
}

void BombaEventos::fijarAjustesPorDefecto(const Ajustes &ajustes) noexcept
{
    porDefecto = ajustes;
}

BombaEventos::BombaEventos() noexcept
    : BombaEventos(porDefecto)
{ }

BombaEventos::BombaEventos(const Ajustes &ajustes) noexcept
    : ajustes_(ajustes)
    , ultima_(std::chrono::steady_clock::now())
{
    if (ajustes_.llamadasPorLectura < 1)
        ajustes_.llamadasPorLectura = 1;
    pendientes_ = ajustes_.llamadasPorLectura;
}

void BombaEventos::revisar()
{
    pendientes_ = ajustes_.llamadasPorLectura;
    const auto ahora = std::chrono::steady_clock::now();
    if (ahora - ultima_ < ajustes_.intervalo)
        return;
    ++entregas_;
    entregar();
    ultima_ = std::chrono::steady_clock::now();
}

void BombaEventos::entregar()
{
    QCoreApplication::processEvents();
}

} // namespace plataforma
