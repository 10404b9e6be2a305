// SPDX-License-Identifier: MIT
#include "arranque.h"

#include "frmBusqueda.h"
#include "plataforma/controles_qt.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <QTranslator>

bool prepararAplicacion(QApplication &aplicacion)
{
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    QApplication::setApplicationName(QString::fromLatin1(nombrePrograma));
    QApplication::setApplicationVersion(QString::fromLatin1(versionPrograma));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(idAplicacion));
    QApplication::setWindowIcon(iconoPrograma());

    // The application owns the translator, so it lives as long as the program.
    auto *traductor = new QTranslator(&aplicacion);
    const QString carpeta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!traductor->load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"),
            QStringLiteral("_"), carpeta)) {
        delete traductor;
        return false;
    }
    return QApplication::installTranslator(traductor);
}

QIcon iconoPrograma()
{
    return QIcon(QStringLiteral(":/quelvar.ico"));
}

void mostrarVentana(FrmBusqueda &ventana)
{
    QScreen *pantalla = ventana.screen() ? ventana.screen() : QGuiApplication::primaryScreen();
    if (pantalla) {
        ventana.setGeometry(QStyle::alignedRect(
            Qt::LeftToRight, Qt::AlignCenter, ventana.size(), pantalla->availableGeometry()));
    }
    ventana.showNormal();
    ventana.activateWindow();
    ventana.txtDir->setFocus(Qt::ActiveWindowFocusReason);
}
