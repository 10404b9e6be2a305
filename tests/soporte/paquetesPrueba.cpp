// SPDX-License-Identifier: MIT
#include "soporte/paquetesPrueba.h"

#include "soporte/proceso.h"

#include <gtest/gtest.h>

namespace prueba {

const std::vector<TipoPaquete> &tiposPaquete()
{
    static const std::vector<TipoPaquete> tipos
        = {TipoPaquete::zip, TipoPaquete::sieteZip, TipoPaquete::sieteZipSinSolido,
            TipoPaquete::sieteZipBcj2, TipoPaquete::cab, TipoPaquete::tar, TipoPaquete::tarGz,
            TipoPaquete::tarXz, TipoPaquete::tarBz2, TipoPaquete::tarZst, TipoPaquete::iso};
    return tipos;
}

const char *nombre(TipoPaquete tipo)
{
    switch (tipo) {
    case TipoPaquete::zip:
        return "zip";
    case TipoPaquete::sieteZip:
        return "7zSolido";
    case TipoPaquete::sieteZipSinSolido:
        return "7zSinSolido";
    case TipoPaquete::sieteZipBcj2:
        return "7zBcj2";
    case TipoPaquete::cab:
        return "cab";
    case TipoPaquete::tar:
        return "tar";
    case TipoPaquete::tarGz:
        return "tarGz";
    case TipoPaquete::tarXz:
        return "tarXz";
    case TipoPaquete::tarBz2:
        return "tarBz2";
    case TipoPaquete::tarZst:
        return "tarZst";
    case TipoPaquete::iso:
        return "iso";
    }
    return "";
}

const char *extension(TipoPaquete tipo)
{
    switch (tipo) {
    case TipoPaquete::zip:
        return ".zip";
    case TipoPaquete::sieteZip:
    case TipoPaquete::sieteZipSinSolido:
    case TipoPaquete::sieteZipBcj2:
        return ".7z";
    case TipoPaquete::cab:
        return ".cab";
    case TipoPaquete::tar:
        return ".tar";
    case TipoPaquete::tarGz:
        return ".tar.gz";
    case TipoPaquete::tarXz:
        return ".TXZ";
    case TipoPaquete::tarBz2:
        return ".tar.bz2";
    case TipoPaquete::tarZst:
        return ".tar.zst";
    case TipoPaquete::iso:
        return ".iso";
    }
    return "";
}

std::string citar(const std::string &texto)
{
    std::string salida = "'";
    for (const char c : texto) {
        if (c == '\'')
            salida += "'\\''";
        else
            salida += c;
    }
    return salida + "'";
}

int shell(const std::string &orden)
{
    Lanzamiento l;
    l.programa = "/bin/sh";
    l.argumentos = {"-c", orden};
    l.entorno = entornoCon({}, {});
    const Lanzado hijo = lanzar(l);
    if (hijo.pid < 0)
        return -1;
    return recoger(hijo.pid, {}, 300).estado();
}

bool empaquetar(TipoPaquete tipo, const std::string &origen,
    const std::vector<std::string> &entradas, const std::string &destino)
{
    std::string lista;
    for (const auto &e : entradas)
        lista += " " + citar(e);
    const std::string d = citar(destino);
    std::string orden;
    switch (tipo) {
    case TipoPaquete::zip:
        orden = "zip -q -X " + d + lista;
        break;
    case TipoPaquete::sieteZip:
        orden = "7z a -bd -bso0 -bsp0 -ms=on " + d + lista;
        break;
    case TipoPaquete::sieteZipSinSolido:
        orden = "7z a -bd -bso0 -bsp0 -ms=off " + d + lista;
        break;
    case TipoPaquete::sieteZipBcj2:
        orden = "7zz a -bd -bso0 -bsp0 -mf=BCJ2 -mx9 " + d + lista;
        break;
    case TipoPaquete::cab:
        orden = "gcab -c -z " + d + lista;
        break;
    case TipoPaquete::tar:
        orden = "tar cf " + d + lista;
        break;
    case TipoPaquete::tarGz:
        orden = "tar czf " + d + lista;
        break;
    case TipoPaquete::tarXz:
        orden = "tar cJf " + d + lista;
        break;
    case TipoPaquete::tarBz2:
        orden = "tar cjf " + d + lista;
        break;
    case TipoPaquete::tarZst:
        orden = "tar --zstd -cf " + d + lista;
        break;
    case TipoPaquete::iso:
        orden = "genisoimage -quiet -R -J -o " + d + " .";
        break;
    }
    const int estado = shell("cd " + citar(origen) + " && " + orden + " >/dev/null");
    EXPECT_EQ(estado, 0) << orden;
    return estado == 0;
}

} // namespace prueba
