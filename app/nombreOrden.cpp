// SPDX-License-Identifier: MIT
#include "nombreOrden.h"

#include <utility>

namespace {

std::string nombre = "quelvar";

} // namespace

const std::string &nombreOrden()
{
    return nombre;
}

void fijarNombreOrden(std::string otro)
{
    nombre = std::move(otro);
}
