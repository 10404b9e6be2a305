// SPDX-License-Identifier: MIT
#include "frmBusqueda.h"

#include "dlgDispositivos.h"

#include "util/dispositivos.h"
#include "util/idHardware.h"

#include "plataforma/controles_qt.h"
#include "plataforma/escritorio_qt.h"

#include <QTextDocument>

#include <algorithm>

void FrmBusqueda::dispositivosClick()
{
    OpcionesRecorrido opciones;
    opciones.carpeta = txtDir->Text();
    opciones.incluirSubdirs = chkSubdirs->Value() != 0;
    // The window's search is under way while its button is off.
    opciones.ventanaBuscando = !cmdBuscar->isEnabled();
    DlgDispositivos dialogo(this, util::dispositivosDelEquipo(origenesDispositivos_), opciones);
    if (dialogo.ejecutar() != QDialog::Accepted)
        return;
    const auto partes = util::partesIdHardware(dialogo.elegido());
    if (!partes)
        return;
    txtVen->setText(partes->ven);
    txtDev->setText(partes->dev);
    // Setup files without SUBSYS still match when the box is left empty.
    const std::string subsys = partes->subsys.value_or(std::string());
    txtsubsys->setText(subsys.find_first_not_of('0') == std::string::npos ? std::string() : subsys);
}

bool FrmBusqueda::pegarIdHardware(const QString &texto)
{
    const auto partes = util::partesIdHardware(texto.toStdString());
    if (!partes)
        return false;
    txtVen->setText(partes->ven);
    txtDev->setText(partes->dev);
    txtsubsys->setText(partes->subsys.value_or(std::string()));
    return true;
}

void FrmBusqueda::coincidencia(const std::string &ruta, std::string_view /*linea*/)
{
    // The box has the path by now: its lines from the end of the one before to its own end.
    const int primera = archivosListados_.empty() ? 0 : lineasListadas_;
    lineasListadas_ = txtArchivos->document()->blockCount();
    archivosListados_.push_back({primera, ruta});
}

const std::string *FrmBusqueda::archivoEnLinea(int bloque) const
{
    if (bloque < 0 || bloque >= lineasListadas_)
        return nullptr;
    const auto despues = std::upper_bound(archivosListados_.begin(), archivosListados_.end(),
        bloque, [](int b, const ArchivoListado &a) { return b < a.primeraLinea; });
    if (despues == archivosListados_.begin())
        return nullptr;
    return &std::prev(despues)->ruta;
}

void FrmBusqueda::abrirCarpetaDeLinea(int bloque)
{
    if (const std::string *ruta = archivoEnLinea(bloque))
        plataforma::abrirUrl(plataforma::urlCarpetaDe(*ruta));
}
