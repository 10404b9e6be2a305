// SPDX-License-Identifier: MIT
#include "frmBusqueda.h"

#include "cajasVentana.h"
#include "equipo.h"

#include "plataforma/controles_qt.h"
#include "plataforma/escritorio_qt.h"
#include "plataforma/mensajes_qt.h"

#include <QAction>
#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QMenu>
#include <QTimer>

#include <utility>

namespace {

// Positions and sizes come in twips: 15 to a pixel at 96 dots per inch.
constexpr int px(int twips)
{
    // A measure that is not a multiple of 15 loses its remainder: 100 twips give 6 pixels. The
    // ones used below divide evenly, such as 11730 to 782.
    return twips / 15;
}

// Returns the same pointer with its own type, so that a control can be created, placed and stored
// in one expression. The position is relative to the control's parent: inside a frame it counts
// from the frame's corner.
template <typename Control>
Control *colocar(Control *control, int left, int top, int width, int height)
{
    control->setGeometry(px(left), px(top), px(width), px(height));
    return control;
}

// The parent widget owns the frame and deletes it; the caller keeps a plain pointer.
QGroupBox *marco(const char *caption, QWidget *padre)
{
    return new plataforma::MarcoQt(caption, padre);
}

} // namespace

using plataforma::BotonComando;
using plataforma::CajaResultadosQt;
using plataforma::CajaTextoQt;
using plataforma::CasillaVerificacion;
using plataforma::EtiquetaQt;

FrmBusqueda::FrmBusqueda(const util::ConfiguracionBusqueda &configuracion,
    const plataforma::BombaEventos::Ajustes &bomba, QWidget *padre)
    : QWidget(padre,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , configuracion_(configuracion)
    , bomba_(bomba)
    , origenesDispositivos_(origenesDelEntorno())
{
    // Its message boxes are Qt's, under whatever presenter is put in their place.
    plataforma::usarMensajesQt();
    setWindowTitle(QStringLiteral("Busqueda de drivers"));
    setFont(QFont(QStringLiteral("Arial"), 9));
    // 782 by 305 pixels. No layout manages the controls, so nothing would move them if the window
    // could be resized.
    setFixedSize(px(11730), px(4575));

    Frame1 = colocar(marco("Parametros de busqueda", this), 120, 120, 5655, 2655);
    Label4 = colocar(new EtiquetaQt("Ruta:", Frame1, Qt::AlignRight), 240, 360, 975, 255);
    auto *cajaRuta = colocar(new CajaRuta(Frame1), 1320, 360, 3015, 330);
    txtDir = cajaRuta;
    cmdExaminar = colocar(new BotonComando("Examinar...", Frame1), 4440, 360, 1095, 375);
    chkSubdirs
        = colocar(new CasillaVerificacion("Incluir subdirectorios", Frame1), 1320, 720, 2055, 255);
    chkSubdirs->setValue(1);
    Label1 = colocar(new EtiquetaQt("VEN ID:", Frame1, Qt::AlignRight), 120, 1080, 1095, 255);
    // The local keeps the type CajaIdHardware, through which alPegar is set further down; the
    // member is declared as a plain CajaTextoQt.
    auto *cajaVen = colocar(new CajaIdHardware(Frame1), 1320, 1080, 1455, 330);
    txtVen = cajaVen;
    Label2 = colocar(new EtiquetaQt("DEV ID:", Frame1, Qt::AlignRight), 2760, 1080, 1095, 255);
    auto *cajaDev = colocar(new CajaIdHardware(Frame1), 3960, 1080, 1575, 330);
    txtDev = cajaDev;
    Label7 = colocar(new EtiquetaQt("Subsys ID", Frame1, Qt::AlignRight), 120, 1560, 1095, 255);
    auto *cajaSubsys = colocar(new CajaIdHardware(Frame1), 1320, 1560, 1455, 330);
    txtsubsys = cajaSubsys;
    Label8 = colocar(new EtiquetaQt("REV:", Frame1, Qt::AlignRight), 2760, 1560, 1095, 255);
    Label8->setEnabled(false);
    txtrev = colocar(new CajaTextoQt(Frame1), 3960, 1560, 1575, 330);
    // A disabled box takes no focus, which is why the tab chain below leaves this one out.
    txtrev->setEnabled(false);
    cmdDetener = colocar(new BotonComando("Detener", Frame1), 1080, 2160, 2175, 375);
    // No search runs when the window opens, so there is nothing to stop yet.
    cmdDetener->setEnabled(false);
    cmdBuscar = colocar(new BotonComando("Comenzar busqueda", Frame1), 3360, 2160, 2175, 375);

    Frame3 = colocar(marco("Estado", this), 120, 2880, 5655, 1335);
    lblEstado = colocar(new EtiquetaQt("Esperando para iniciar busqueda", Frame3, Qt::AlignHCenter),
        120, 240, 5415, 975);
    QFont negrita(QStringLiteral("Arial"));
    // The F variant is needed for a fractional size; setPointSize takes whole points only.
    negrita.setPointSizeF(9.75);
    negrita.setBold(true);
    lblEstado->setFont(negrita);
    lblEstado->setBackColor(0x808000);
    lblEstado->setForeColor(0xFFFFFF);

    Label3 = colocar(new EtiquetaQt("Version 1.0 beta  -  Sept 2012  -  contacto@quelvar.example",
                         this, Qt::AlignHCenter),
        120, 4320, 5655, 255);
    QFont pie(QStringLiteral("Arial"));
    pie.setPointSizeF(8.25);
    Label3->setFont(pie);

    Frame2 = colocar(marco("Resultados", this), 6000, 120, 5655, 4335);
    Label5 = colocar(new EtiquetaQt("Coincidencias:", Frame2), 120, 360, 2895, 255);
    txtResultados = colocar(new CajaResultadosQt(Frame2), 120, 600, 5415, 1575);
    Label6 = colocar(new EtiquetaQt("Archivos:", Frame2), 120, 2400, 2895, 255);
    auto *cajaArchivos = colocar(new CajaArchivos(Frame2), 120, 2640, 5415, 1575);
    txtArchivos = cajaArchivos;
    // Where a label and a text box overlap, the box lies on top.
    txtVen->raise();
    // This box ends at 1320 + 1455 = 2775 twips and Label8 starts at 2760, so they share one pixel
    // column. Siblings created later are stacked above, and without raise() the label would cover
    // the edge of the box.
    txtsubsys->raise();
    txtResultados->raise();
    txtArchivos->raise();

    // Only the interval is set here, in milliseconds. The timer is not running until something
    // starts it; from then on it calls controlBotonTimer twice a second.
    controlBoton = new QTimer(this);
    controlBoton->setInterval(500);

    for (auto *caja : {txtResultados, txtArchivos}) {
        caja->setFocusPolicy(Qt::StrongFocus);
        // Otherwise the Tab key would be taken as text input and the keyboard focus could not
        // leave the box with it.
        caja->setTabChangesFocus(true);
    }
    // Qt's default order is that of creation, which would put cmdExaminar right after txtDir. Each
    // call places its second widget after its first, so the calls must follow the chain from start
    // to end.
    setTabOrder(txtDir, chkSubdirs);
    setTabOrder(chkSubdirs, txtVen);
    setTabOrder(txtVen, txtDev);
    setTabOrder(txtDev, txtsubsys);
    setTabOrder(txtsubsys, cmdBuscar);
    setTabOrder(cmdBuscar, cmdDetener);
    setTabOrder(cmdDetener, txtResultados);
    setTabOrder(txtResultados, txtArchivos);
    setTabOrder(txtArchivos, cmdExaminar);
    txtDir->setFocus();

    // A screen reader names each box after the label beside it, and each button and the
    // check box after its caption.
    const std::pair<QWidget *, const char *> nombres[]
        = {{txtDir, "Ruta:"}, {txtVen, "VEN ID:"}, {txtDev, "DEV ID:"}, {txtsubsys, "Subsys ID"},
            {txtrev, "REV:"}, {txtResultados, "Coincidencias:"}, {txtArchivos, "Archivos:"},
            {cmdExaminar, "Examinar..."}, {cmdDetener, "Detener"}, {cmdBuscar, "Comenzar busqueda"},
            {chkSubdirs, "Incluir subdirectorios"}};
    for (const auto &[control, nombre] : nombres)
        control->setAccessibleName(QString::fromUtf8(nombre));

    // The class has no Q_OBJECT macro, so its handlers can be connected by member pointer but not
    // by the string-based SLOT() form.
    connect(cmdBuscar, &QPushButton::clicked, this, &FrmBusqueda::cmdBuscarClick);
    connect(cmdDetener, &QPushButton::clicked, this, &FrmBusqueda::cmdDetenerClick);
    connect(controlBoton, &QTimer::timeout, this, &FrmBusqueda::controlBotonTimer);
    connect(cmdExaminar, &QPushButton::clicked, this, &FrmBusqueda::cmdExaminarClick);

    // Beside the four commands: the device list, a pasted hardware ID and a listed file's
    // folder. F4 is no text box's key.
    accionDispositivos_ = new QAction(QStringLiteral("Dispositivos de este equipo..."), this);
    accionDispositivos_->setShortcut(QKeySequence(Qt::Key_F4));
    // The default context is the whole window, where F4 would act from any control. With this one
    // it acts only while a widget that holds the action has the focus.
    accionDispositivos_->setShortcutContext(Qt::WidgetShortcut);
    accionDispositivos_->setShortcutVisibleInContextMenu(true);
    connect(accionDispositivos_, &QAction::triggered, this, &FrmBusqueda::dispositivosClick);
    for (auto *caja : {cajaVen, cajaDev, cajaSubsys}) {
        // The three boxes share one action. addAction does not pass ownership: the action belongs
        // to the window, given as its parent.
        caja->addAction(accionDispositivos_);
        caja->alPegar = [this](const QString &texto) { return pegarIdHardware(texto); };
    }
    accionComprimidos_ = new QAction(
        QString::fromUtf8("Buscar dentro de paquetes comprimidos (.zip, .7z, .cab…)"), this);
    // The check mark lives in the action itself, so the menus of both controls that hold it always
    // show the same state.
    accionComprimidos_->setCheckable(true);
    cajaRuta->addAction(accionComprimidos_);
    chkSubdirs->addAction(accionComprimidos_);
    // With this policy the check box opens no menu by itself but emits customContextMenuRequested,
    // which the lambda below answers.
    chkSubdirs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(chkSubdirs, &QWidget::customContextMenuRequested, this, [this](const QPoint &punto) {
        // The menu is on the heap because popup() returns at once; a local one would be destroyed
        // before the user could choose. WA_DeleteOnClose frees it afterwards, and the action
        // outlives it, since the menu does not own what addActions gives it.
        auto *menu = new QMenu(chkSubdirs);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addActions(chkSubdirs->actions());
        menu->popup(chkSubdirs->mapToGlobal(punto));
    });

    cajaArchivos->alAbrir
        = [](const std::string &ruta) { plataforma::abrirUrl(plataforma::urlCarpetaDe(ruta)); };
}

// Nothing to release by hand: QWidget's destructor deletes the controls, the timer and the
// actions, all of them descendants of the window.
FrmBusqueda::~FrmBusqueda() = default;

util::VentanaBusqueda FrmBusqueda::vistaMotor()
{
    // Dereferences the control pointers, so it may be called only after the constructor has set
    // them.
    return {*lblEstado, *txtResultados, *txtArchivos, bomba_};
}
