// SPDX-License-Identifier: MIT
#include "plataforma/bomba_qt.h"

#include <QCoreApplication>

namespace plataforma {

void BombaQt::entregar()
{
    QCoreApplication::processEvents();
}

} // namespace plataforma
