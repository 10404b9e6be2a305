// SPDX-License-Identifier: MIT
// Reads that block, crawl or fail, from a small file system of the tests' own
// (fuse/lectorLento.cpp), mounted only inside a private mount namespace by
// fuse/enEspacioPrivado.sh: the command line and the real window over it, in a child.

#include "soporte/proceso.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

#if defined(QUELVAR_FUSE_LENTO) && defined(QUELVAR_ESPACIO_PRIVADO)

std::map<std::string, std::string> enEspacioPrivado(const std::vector<std::string> &argumentos)
{
    std::vector<std::string> a {QUELVAR_ESPACIO_PRIVADO, QUELVAR_FUSE_LENTO};
    a.insert(a.end(), argumentos.begin(), argumentos.end());
    const auto hijo = prueba::ejecutarHijo("/bin/bash", a, false, 120);
    EXPECT_TRUE(hijo.termino && hijo.bienFormado) << hijo.fallo;
    std::map<std::string, std::string> campos;
    for (std::size_t i = 0; i + 1 < hijo.campos.size(); i += 2)
        campos[hijo.campos[i]] = hijo.campos[i + 1];
    return campos;
}

bool puedeMontar()
{
    // A private mount namespace and a FUSE mount need the administrator and /dev/fuse.
    return geteuid() == 0 && access("/dev/fuse", R_OK | W_OK) == 0;
}

bool terminaEn(const std::string &texto, const std::string &final)
{
    return texto.size() >= final.size()
        && texto.compare(texto.size() - final.size(), final.size(), final) == 0;
}

const std::string lineaDeA = "/a/a.inf:%d% = i, PCI\\VEN_8086&DEV_1234";

// While the command line waits for a read that never returns, its main thread sleeps on
// the workers' signal and wakes no more often than it hands over (every 5 ms: some 200
// times a second). It once napped and looked again about 900 times a second. Ctrl-C then
// ends it as always, with what it listed before.
TEST(LecturasLentas, EsperandoUnaLecturaQueNoVuelveElHiloPrincipalDuerme)
{
    if (!puedeMontar())
        GTEST_SKIP() << "sin /dev/fuse o sin privilegios para un espacio de montaje propio";
    for (const char *hilos : {"1", "4"}) {
        SCOPED_TRACE(hilos);
        auto c = enEspacioPrivado({"espera", QUELVAR_PROGRAMA, hilos});
        ASSERT_EQ(c.count("despertares"), 1u);
        EXPECT_LT(std::stol(c["despertares"]), 400);
        EXPECT_EQ(c["estado"], "130");
        EXPECT_TRUE(terminaEn(c["salida"], lineaDeA)) << c["salida"];
        EXPECT_EQ(c["error"], "Busqueda finalizada. 1 coincidencias encontradas");
    }
}

// A folder's file is listed as soon as it is read, also while the next file of the same
// folder blocks in a read that never returns: a worker that has a folder's files in hand
// does not hold the first ones back until the last is read. Ctrl-C then ends the search
// with that match.
TEST(LecturasLentas, UnArchivoSeListaAunqueElSiguienteDeSuCarpetaNoVuelva)
{
    if (!puedeMontar())
        GTEST_SKIP() << "sin /dev/fuse o sin privilegios para un espacio de montaje propio";
    for (const char *hilos : {"1", "4"}) {
        SCOPED_TRACE(hilos);
        auto c = enEspacioPrivado({"espera", QUELVAR_PROGRAMA, hilos, "e"});
        EXPECT_EQ(c["estado"], "130");
        EXPECT_TRUE(terminaEn(c["salida"], "/e/1.inf:%d% = i, PCI\\VEN_8086&DEV_1234"))
            << c["salida"];
        EXPECT_EQ(c["error"], "Busqueda finalizada. 1 coincidencias encontradas");
    }
}

// A read that fails is one message naming the file, and the search ends as any other.
TEST(LecturasLentas, UnaLecturaQueFallaEsUnMensaje)
{
    if (!puedeMontar())
        GTEST_SKIP() << "sin /dev/fuse o sin privilegios para un espacio de montaje propio";
    auto c = enEspacioPrivado({"consola", QUELVAR_PROGRAMA, "d"});
    EXPECT_EQ(c["estado"], "2");
    EXPECT_EQ(c["salida"], "");
    EXPECT_EQ(c["error"].rfind("quelvar: /", 0), 0u) << c["error"];
    EXPECT_NE(c["error"].find("/d/falla.inf: Error de E/S en el dispositivo (error 57)\n"),
        std::string::npos)
        << c["error"];
    EXPECT_TRUE(terminaEn(c["error"], "\nBusqueda finalizada. 0 coincidencias encontradas"))
        << c["error"];
}

// Closed while a worker is blocked in a read that never returns: the window goes at once,
// the search ends without waiting for that read, and the program's main thread ends by
// itself (the process ends once the read returns, which the file system then lets it).
TEST(LecturasLentas, CerrarMientrasUnaLecturaNoVuelveTerminaElPrograma)
{
    if (!puedeMontar())
        GTEST_SKIP() << "sin /dev/fuse o sin privilegios para un espacio de montaje propio";
    auto c = enEspacioPrivado({"programa", QUELVAR_CIERRE, "temporizador", "@", "300"});
    EXPECT_EQ(c["terminoSolo"], "1");
    EXPECT_EQ(c["cerrada"], "1");
    EXPECT_EQ(c["visibleTrasCierre"], "0");
    EXPECT_EQ(c["enBusqueda"], "0");
    EXPECT_EQ(c["mensajes"], "0");
    EXPECT_TRUE(terminaEn(c["resultados"], "/a/a.inf")) << c["resultados"];
}

#endif

} // namespace
