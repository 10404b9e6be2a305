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

#include <cstdio>

#include <unistd.h>

namespace {

// Qt's message handler is a plain function with no object attached, so manejador() finds its
// instance here. It is null before a wait begins and after terminar(), and a single slot serves a
// single wait.
EsperaPantalla *esperaActiva = nullptr;

} // namespace

EsperaPantalla::EsperaPantalla()
{
    // Set before the handler goes in, so that a message arriving right after the install has an
    // instance to hold it.
    esperaActiva = this;
    activa_ = true;
    anterior_ = qInstallMessageHandler(&EsperaPantalla::manejador);
}

EsperaPantalla::~EsperaPantalla()
{
    terminar();
}

void EsperaPantalla::terminar()
{
    if (!activa_)
        return;
    // Cleared first, so the destructor does nothing after an explicit terminar().
    activa_ = false;
    // Must come before the replay: qt_message_output() goes through the installed handler, and
    // with manejador() still there each message would be pushed back into the list being walked.
    qInstallMessageHandler(anterior_);
    esperaActiva = nullptr;
    for (const Mensaje &m : retenidos_) {
        const QMessageLogContext contexto(m.archivo.isNull() ? nullptr : m.archivo.constData(),
            m.linea, m.funcion.isNull() ? nullptr : m.funcion.constData(),
            m.categoria.isNull() ? nullptr : m.categoria.constData());
        qt_message_output(m.tipo, contexto, m.texto);
    }
    retenidos_.clear();
}

void EsperaPantalla::manejador(
    QtMsgType tipo, const QMessageLogContext &contexto, const QString &texto)
{
    if (tipo == QtFatalMsg) {
        // What Qt said before (which plugin, which display) is its advice to a developer;
        // the user gets one line.
        std::fputs(mensajeSinPantalla, stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
        // Leaves without running destructors or exit handlers, so the retained messages are
        // dropped, not replayed.
        _exit(2);
    }
    if (!esperaActiva)
        return;
    // The context only lends its pointers for the duration of the call, hence the copies. A null
    // pointer becomes a null QByteArray, which terminar() turns back into nullptr.
    const auto copia = [](const char *c) { return c ? QByteArray(c) : QByteArray(); };
    esperaActiva->retenidos_.push_back({tipo, copia(contexto.file), copia(contexto.function),
        copia(contexto.category), contexto.line, texto});
}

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
        // For example, an 800x600 window in an available area of 1920x1040 at the origin goes to
        // (560, 220).
        ventana.setGeometry(QStyle::alignedRect(
            Qt::LeftToRight, Qt::AlignCenter, ventana.size(), pantalla->availableGeometry()));
    }
    ventana.showNormal();
    ventana.activateWindow();
    ventana.txtDir->setFocus(Qt::ActiveWindowFocusReason);
}
