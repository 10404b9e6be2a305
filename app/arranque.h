// SPDX-License-Identifier: MIT
#pragma once

#include "version.h"

#include <QByteArray>
#include <QIcon>
#include <QtGlobal>

#include <vector>

class QApplication;
class FrmBusqueda;

// The program's name, as the desktop and the version information know it.
inline constexpr const char *nombrePrograma = "quelvar";

// The line the program writes on standard error when it has no display to open its window
// on, before it exits with status 2.
inline constexpr const char *mensajeSinPantalla
    = "quelvar: no se encontró una pantalla; sin argumentos quelvar abre la ventana "
      "(use «quelvar --help» para la línea de órdenes)";

// Made before the QApplication and ended once it stands: while it lives, Qt's fatal message
// (no platform could start: no display, a display with no server, a platform that is not
// there) ends the program with mensajeSinPantalla and status 2 in place of Qt's abort, and
// Qt's other messages wait; terminar() hands them to the handler that was there before and
// puts that handler back. One at a time.
class EsperaPantalla
{
public:
    EsperaPantalla();
    ~EsperaPantalla();
    EsperaPantalla(const EsperaPantalla &) = delete;
    EsperaPantalla &operator=(const EsperaPantalla &) = delete;

    void terminar();

private:
    static void manejador(QtMsgType tipo, const QMessageLogContext &contexto, const QString &texto);

    struct Mensaje
    {
        QtMsgType tipo;
        QByteArray archivo, funcion, categoria;
        int linea;
        QString texto;
    };
    QtMessageHandler anterior_ = nullptr;
    bool activa_ = false;
    std::vector<Mensaje> retenidos_;
};

// Spanish (es_ES) as the program's language, with Qt's own Spanish texts for what the
// platform shows (message box buttons, the folder dialog); the program's name, version
// and icon. False when Qt's Spanish translations could not be loaded (they stay English).
bool prepararAplicacion(QApplication &aplicacion);

// The program's icon: 48, 32 and 16 pixels, each at 16, 256 and true colours.
QIcon iconoPrograma();

// Shows the window centred on its screen, in its normal state, with the focus in txtDir.
void mostrarVentana(FrmBusqueda &ventana);
