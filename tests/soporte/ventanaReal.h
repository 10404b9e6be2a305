// SPDX-License-Identifier: MIT
#pragma once

#include "soporte/arbol.h"
#include "soporte/presentador.h"
#include "soporte/ventanaPrueba.h"

#include "frmBusqueda.h"

#include "plataforma/bomba.h"

#include <gtest/gtest.h>

#include <string>

namespace prueba {

// The caption the search command leaves when a search ends: "Busqueda finalizada.", a
// line break, the count and " coincidencias encontradas".
std::string rotuloFinal(long cuenta);

// The real window over a temporary tree, its message boxes recorded, the search state as
// at start-up. Its pump takes the settings given (the test's own: every call hands over).
class VentanaReal : public ::testing::Test
{
protected:
    VentanaReal()
        : VentanaReal(entregaSiempre)
    { }
    explicit VentanaReal(const plataforma::BombaEventos::Ajustes &ajustes);
    ~VentanaReal() override;

    // Fills the folder and the three IDs in, as typed.
    void parametros(const std::string &dir, const std::string &ven, const std::string &dev,
        const std::string &subsys = {});
    // Fills them in and clicks the Search button: the whole search runs inside.
    void buscar(const std::string &dir, const std::string &ven, const std::string &dev,
        const std::string &subsys = {});

    Arbol arbol;
    PresentadorGrabador mensajes;

    FrmBusqueda frm;
};

} // namespace prueba
