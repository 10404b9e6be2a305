// SPDX-License-Identifier: MIT
#include "soporte/ventanaPrueba.h"

#include "util/estado.h"

namespace prueba {

// Keeps what the engine does visible to tests: captions pile up in a history, repeats included,
// pump calls are counted before their callback runs, and the search globals are reset.
void EtiquetaMemoria::setCaption(const std::string &texto)
{
    caption_ = texto;
    historial.push_back(texto);
}

BombaPrueba::BombaPrueba()
    : plataforma::BombaEventos(entregaSiempre)
{ }

void BombaPrueba::entregar()
{
    ++llamadas;
    if (alBombear)
        alBombear();
}

void reiniciarEstado()
{
    util::numCoincidencias = 0;
    util::enBusqueda = util::falso;
    util::detenerBusqueda = util::falso;
}

} // namespace prueba
