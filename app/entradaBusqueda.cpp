// SPDX-License-Identifier: MIT
#include "entradaBusqueda.h"

#include "util/estado.h"

#include "plataforma/mensajes.h"

namespace {

// Checks a search's input before it starts and stops at the first fault. The three texts are
// tested for emptiness, then the folder goes through carpetaBusquedaValida, which can also be
// called alone.
void faltaAlgo()
{
    plataforma::MsgBox("ingresa ruta de directorio válida, VEN y DEV del driver a buscar",
        plataforma::vbExclamation, "D'ohhhh");
}

} // namespace

bool entradaBusquedaValida(const std::string &ruta, const std::string &ven, const std::string &dev)
{
    if (ruta.empty() || ven.empty() || dev.empty()) {
        faltaAlgo();
        return false;
    }
    // Reached only with all three filled in, so one click shows at most one box.
    return carpetaBusquedaValida(ruta);
}

bool carpetaBusquedaValida(const std::string &ruta)
{
    if (ruta.empty()) {
        faltaAlgo();
        return false;
    }
    if (!util::crearFso().FolderExists(ruta)) {
        plataforma::MsgBox("la ruta ingresada no es válida. Directorio no existe",
            plataforma::vbExclamation, "D'ohhh");
        return false;
    }
    return true;
}
