// SPDX-License-Identifier: MIT
#pragma once

#include "util/hilos.h"
#include "util/ventana.h"

#include "plataforma/bomba.h"
#include "plataforma/controles.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace prueba {

// A pump's settings for tests: every call hands over, so a queued click lands at the
// engine's very next pump.
inline const plataforma::BombaEventos::Ajustes entregaSiempre {std::chrono::nanoseconds(0)};

// A label that remembers every caption it was given, in order.
class EtiquetaMemoria final : public plataforma::Etiqueta
{
public:
    const std::string &Caption() const override { return caption_; }
    void setCaption(const std::string &texto) override;
    plataforma::Color BackColor() const override { return color_; }
    void setBackColor(plataforma::Color color) override { color_ = color; }

    std::vector<std::string> historial;

private:
    std::string caption_;
    plataforma::Color color_ = 0;
};

class CajaMemoria final : public plataforma::CajaTexto
{
public:
    const std::string &Text() const override { return texto_; }
    void setText(const std::string &texto) override { texto_ = texto; }
    void agregar(std::string_view texto) override { texto_.append(texto); }

private:
    std::string texto_;
};

// A pump that runs `alBombear` at every call (a test's way to act at the engine's pump)
// and counts the calls; it never hands control to the toolkit. The hand-overs the engine
// makes while it waits for its workers are only counted, apart.
class BombaPrueba final : public plataforma::BombaEventos
{
public:
    BombaPrueba();
    std::function<void()> alBombear;
    long llamadas = 0;
    long esperas = 0;

protected:
    void entregar() override;
    void entregarEnEspera() override { ++esperas; }
};

// The small window the engine runs against in tests.
struct VentanaPrueba
{
    EtiquetaMemoria lblEstado;
    CajaMemoria txtResultados;
    CajaMemoria txtArchivos;
    BombaPrueba bomba;
    // How its searches run: the engine's defaults unless a test says otherwise.
    util::ConfiguracionBusqueda configuracion;

    util::VentanaBusqueda vista() { return {lblEstado, txtResultados, txtArchivos, bomba}; }
};

// The search state back to how the program starts.
void reiniciarEstado();

} // namespace prueba
