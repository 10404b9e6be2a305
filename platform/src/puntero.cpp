// SPDX-License-Identifier: MIT
#include "plataforma/puntero.h"

#include <QApplication>
#include <QCursor>

namespace plataforma {

void fijarPunteroRaton(int puntero)
{
    if (puntero == vbHourglass) {
        // Replacing the top override instead of pushing another keeps repeated hourglass requests
        // from stacking up.
        if (!QApplication::overrideCursor())
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
        return;
    }
    // Any value but vbHourglass empties the whole stack, since one restore would only uncover the
    // override below it.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

int punteroRaton()
{
    const QCursor *cursor = QApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor ? vbHourglass : vbDefault;
}

} // namespace plataforma
