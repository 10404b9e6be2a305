#include "util/busqueda.h"

#include "util/coincidencia.h"
#include "util/estado.h"
#include "util/mayusculas.h"

#include "plataforma/error.h"
#include "plataforma/mensajes.h"

namespace util {

namespace {

// Lowers enBusqueda when the outermost call returns, whichever way it returns.
class BusquedaEnCurso
{
public:
    explicit BusquedaEnCurso(bool exterior)
        : exterior_(exterior)
    {
        if (exterior_)
            enBusqueda = verdadero;
    }
    ~BusquedaEnCurso()
    {
        if (exterior_)
            enBusqueda = falso;
    }
    BusquedaEnCurso(const BusquedaEnCurso &) = delete;
    BusquedaEnCurso &operator=(const BusquedaEnCurso &) = delete;

private:
    bool exterior_;
};

void avisarErrorCarpeta(const std::exception &e)
{
    const auto error = plataforma::errorDesdeExcepcion(e);
    if (error.numero() == plataforma::errPermisoDenegado)
        return;
    plataforma::MsgBox("error " + std::to_string(error.numero()) + "\r\n" + error.descripcion(),
        plataforma::vbExclamation, "error");
}

void recorrer(VentanaBusqueda &frmBusqueda, const std::string &ven, const std::string &dev,
    const std::string &subsys, const std::string &ruta, std::int16_t incluirSubdirs, bool exterior)
{
    if (detenerBusqueda == verdadero)
        return;
    const BusquedaEnCurso enCurso(exterior);
    try {
        const std::string patron = construirPatron(ven, dev, subsys);

        std::string camino = ruta;
        if (camino.size() > 3 && camino.back() != plataforma::separador)
            camino += plataforma::separador;
        plataforma::Folder carpeta = crearFso().GetFolder(camino);

        buscarEnArchivos(frmBusqueda, carpeta, "inf", patron);
        if (incluirSubdirs != verdadero)
            return;

        for (const auto &subcarpeta : carpeta.SubFolders()) {
            frmBusqueda.bomba.DoEvents();
            actualizarEstado(frmBusqueda.lblEstado, "Buscando en " + subcarpeta.Path());
            recorrer(frmBusqueda, ven, dev, subsys, subcarpeta, verdadero, false);
        }
    } catch (const std::exception &e) {
        avisarErrorCarpeta(e);
    }
}

} // namespace

void buscarEnDirectorio(VentanaBusqueda &frmBusqueda, const std::string &ven,
    const std::string &dev, const std::string &subsys, const std::string &ruta,
    std::int16_t incluirSubdirs)
{
    recorrer(frmBusqueda, ven, dev, subsys, ruta, incluirSubdirs, true);
}

void actualizarEstado(plataforma::Etiqueta &etiqueta, const std::string &texto)
{
    if (!igualesSinMayusculas(etiqueta.Caption(), texto))
        etiqueta.setCaption(texto);
}

} // namespace util
