// SPDX-License-Identifier: MIT
#include "soporte/arbol.h"
#include "soporte/sinPrivilegios.h"

#include "plataforma/error.h"
#include "plataforma/fso.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using plataforma::FileSystemObject;
using prueba::Arbol;

namespace {

// Runs in `carpeta` while it lives, then goes back to where the process was.
class EnCarpeta
{
public:
    // If getcwd fails, anterior_ stays empty and the destructor makes no attempt to go back. A
    // failed chdir is recorded with ADD_FAILURE because GoogleTest's fatal assertions return from
    // the function, which a constructor does not allow.
    explicit EnCarpeta(const std::string &carpeta)
    {
        char actual[4096];
        if (getcwd(actual, sizeof actual))
            anterior_ = actual;
        if (chdir(carpeta.c_str()) != 0)
            ADD_FAILURE() << "cannot enter " << carpeta;
    }
    // The working directory belongs to the whole process, so later tests would resolve relative
    // paths in the wrong place if it were not restored.
    ~EnCarpeta()
    {
        if (!anterior_.empty() && chdir(anterior_.c_str()) != 0)
            ADD_FAILURE() << "cannot go back to " << anterior_;
    }
    // A copy would change the directory back a second time, perhaps while the original is still in
    // use.
    EnCarpeta(const EnCarpeta &) = delete;
    EnCarpeta &operator=(const EnCarpeta &) = delete;

private:
    // Empty when the starting folder could not be read.
    std::string anterior_;
};

// Reduces a listing to its last path components and keeps the order it came in, so tests can check
// content and order together.
template <typename Coleccion> std::vector<std::string> nombres(const Coleccion &coleccion)
{
    FileSystemObject fso;
    std::vector<std::string> r;
    for (const auto &elemento : coleccion)
        r.push_back(fso.GetFileName(elemento.Path()));
    return r;
}

// "numero:descripcion" of the error that `accion` raises, or "sin error".
template <typename Accion> std::string errorDe(Accion accion)
{
    // Only ErrorEjecucion is turned into text. Another exception type passes through and makes the
    // test fail in GoogleTest.
    try {
        accion();
    } catch (const plataforma::ErrorEjecucion &e) {
        return std::to_string(e.numero()) + ":" + e.descripcion();
    }
    return "sin error";
}

TEST(Fso, PathEsAbsolutoConSeparadoresSimplesYSinSeparadorFinal)
{
    Arbol arbol;
    arbol.carpeta("drv/sub");
    // Expected paths are built from this string, so it must already be in the form that Path()
    // gives.
    const std::string raiz = arbol.ruta();
    struct Caso
    {
        const char *nombre;
        std::string escrito;
        std::string esperado;
    };
    // The relative cases count on the process standing in `raiz`. The root is the exception to
    // dropping the final separator: "/" and "//" both give "/", not an empty path.
    const Caso casos[] = {
        {"tal cual", raiz + "/drv", raiz + "/drv"},
        {"separador final", raiz + "/drv/", raiz + "/drv"},
        {"separadores dobles", raiz + "//drv//sub//", raiz + "/drv/sub"},
        {"punto", raiz + "/./drv/./sub/.", raiz + "/drv/sub"},
        {"punto punto por nombre", raiz + "/drv/sub/..", raiz + "/drv"},
        {"relativa", "drv", raiz + "/drv"},
        {"relativa con separador final", "drv/sub/", raiz + "/drv/sub"},
        {"relativa punto", ".", raiz},
        {"raiz", "/", "/"},
        {"raiz doble", "//", "/"},
    };
    // Declared after `arbol`, so it is destroyed first and the process has left the tree before
    // the tree object goes away.
    const EnCarpeta enRaiz(raiz);
    FileSystemObject fso;
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_EQ(fso.GetFolder(caso.escrito).Path(), caso.esperado);
        // The folder object also converts to a string, which must equal Path(). The reference into
        // the temporary stays valid until the end of this full expression.
        EXPECT_EQ(static_cast<const std::string &>(fso.GetFolder(caso.escrito)), caso.esperado);
    }
    // What a listing gives is in the same form, also below a folder typed untidily.
    EXPECT_EQ(fso.GetFolder(raiz + "//drv/").SubFolders().at(0).Path(), raiz + "/drv/sub");
}

TEST(Fso, ListaConMayusculasPlegadasYLuegoPorBytes)
{
    Arbol arbol;
    // Names that differ only in case must be separate files here, so the test needs a file system
    // that distinguishes case.
    for (const char *nombre : {"b.inf", "B.inf", "a.inf", "Z.inf", "_x.inf", "A.inf", "a",
             "\xC3\xB1.inf", "aa.inf", "A.INF"})
        arbol.archivo(std::string("f/") + nombre, "x");
    // The byte FF is not valid UTF-8; such a name must still be listed unchanged.
    for (const char *nombre : {"beta", "Alfa", "alfa", "Gamma", "\xFF", "[1]", "Z"})
        arbol.carpeta(std::string("f/") + nombre);
    FileSystemObject fso;
    const auto carpeta = fso.GetFolder(arbol.ruta("f"));

    // The expected order shows folding to lower case: "_" is 5F, which sorts before "a" (61) but
    // would come after "A" (41). A.INF, A.inf and a.inf fold to the same text, so their raw bytes
    // decide. The name starting with C3 comes last, which holds only if bytes compare as unsigned.
    EXPECT_EQ(nombres(carpeta.Files()),
        (std::vector<std::string> {"_x.inf", "a", "A.INF", "A.inf", "a.inf", "aa.inf", "B.inf",
            "b.inf", "Z.inf", "\xC3\xB1.inf"}));
    // The same rule for folders: "[" is 5B and comes before the letters once they are in lower
    // case, and FF ends the list.
    EXPECT_EQ(nombres(carpeta.SubFolders()),
        (std::vector<std::string> {"[1]", "Alfa", "alfa", "beta", "Gamma", "Z", "\xFF"}));
    EXPECT_EQ(carpeta.Files().front().Path(), arbol.ruta("f/_x.inf"));
}

TEST(Fso, EnlacesACarpetasFueraEnlacesAArchivosDentro)
{
    Arbol arbol;
    arbol.archivo("real/dentro.inf", "x");
    arbol.archivo("f/normal.inf", "x");
    arbol.carpeta("f/sub");
    // A listed link to a folder would lead a recursive walk outside the chosen tree, so SubFolders
    // leaves it out.
    arbol.enlace("f/aCarpeta", arbol.ruta("real"));
    // Points to the parent of f. Following it would come back to f again and again.
    arbol.enlace("f/bucle", "..");
    arbol.enlace("f/aArchivo.inf", arbol.ruta("real/dentro.inf"));
    arbol.enlace("f/colgante.inf", arbol.ruta("no/existe.inf"));
    // Opening a fifo to read blocks until a writer appears, so neither the fifo nor the link to it
    // may be offered as a file, whatever its extension.
    arbol.fifo("f/tubo.inf");
    arbol.enlace("f/aTubo.inf", arbol.ruta("f/tubo.inf"));
    arbol.enlace("f/aDispositivo.inf", "/dev/null");
    // A socket named like a setup file.
    const std::string socketRuta = arbol.ruta("f/s.inf");
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un direccion {};
    direccion.sun_family = AF_UNIX;
    // The path has to fit in the fixed array of the address. The strict comparison leaves one byte
    // for the final zero.
    ASSERT_LT(socketRuta.size(), sizeof direccion.sun_path);
    // std::string::copy writes no terminator; the zero comes from the empty braces that
    // initialised the structure.
    socketRuta.copy(direccion.sun_path, socketRuta.size());
    // bind is what creates the socket's entry in the folder, and the entry remains after the
    // descriptor is closed.
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&direccion), sizeof direccion), 0);
    close(s);
    FileSystemObject fso;
    const auto carpeta = fso.GetFolder(arbol.ruta("f"));

    EXPECT_EQ(nombres(carpeta.SubFolders()), (std::vector<std::string> {"sub"}));
    // Only regular files and links that end at one are left; the dangling link, fifo, socket and
    // device are out.
    EXPECT_EQ(nombres(carpeta.Files()), (std::vector<std::string> {"aArchivo.inf", "normal.inf"}));
    // A chosen folder that is a link is followed, under the name it was given.
    const auto porEnlace = fso.GetFolder(arbol.ruta("f/aCarpeta/"));
    // The path keeps the link's name instead of its target, and the files listed below it do the
    // same.
    EXPECT_EQ(porEnlace.Path(), arbol.ruta("f/aCarpeta"));
    EXPECT_EQ(nombres(porEnlace.Files()), (std::vector<std::string> {"dentro.inf"}));
    EXPECT_EQ(porEnlace.Files().front().Path(), arbol.ruta("f/aCarpeta/dentro.inf"));
}

// FolderExists and FileExists: a folder, something else that exists, or nothing.
TEST(Fso, FolderExistsYFileExistsContestanSinLanzar)
{
    Arbol arbol;
    arbol.carpeta("c");
    arbol.archivo("c/archivo.inf", "x");
    arbol.enlace("aCarpeta", arbol.ruta("c"));
    arbol.enlace("colgante", arbol.ruta("nada"));
    arbol.fifo("tubo");
    // `existe` is the answer expected from FolderExists. In no row are both answers true.
    struct Caso
    {
        const char *nombre;
        std::string ruta;
        bool existe;
        bool otraCosa; // FileExists
    };
    // FileExists answers true for a fifo, so it means something that exists and is not a folder,
    // wider than what Files() lists. The 70000 slashes exceed the system's path limit but reduce
    // to one separator, so that folder must be found. A single name of 300 bytes is too long to
    // exist, and the answer is false, not an error.
    const Caso casos[] = {
        {"carpeta", arbol.ruta("c"), true, false},
        {"con separador final", arbol.ruta("c") + "/", true, false},
        {"raiz", "/", true, false},
        {"enlace a carpeta", arbol.ruta("aCarpeta"), true, false},
        {"vacio", "", false, false},
        {"no existe", arbol.ruta("nada"), false, false},
        {"archivo", arbol.ruta("c/archivo.inf"), false, true},
        {"debajo de un archivo", arbol.ruta("c/archivo.inf/x"), false, false},
        {"enlace colgante", arbol.ruta("colgante"), false, false},
        {"fifo", arbol.ruta("tubo"), false, true},
        {"nombre demasiado largo", arbol.ruta(std::string(300, 'n')), false, false},
        {"ruta demasiado larga", arbol.ruta() + std::string(70000, '/') + "c", true, false},
        {"archivo por una ruta demasiado larga",
            arbol.ruta() + std::string(70000, '/') + "c/archivo.inf", false, true},
        {"ruta larga inexistente", std::string(70000, 'x'), false, false},
        {"blancos", "   ", false, false},
    };
    FileSystemObject fso;
    // An exception from either call would end the test as a failure, which is how the promise not
    // to throw is checked.
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_EQ(fso.FolderExists(caso.ruta), caso.existe);
        EXPECT_EQ(fso.FileExists(caso.ruta), caso.otraCosa);
    }
}

TEST(Fso, NombreYExtension)
{
    struct Caso
    {
        const char *ruta;
        const char *nombre;
        const char *extension;
    };
    // Both functions work on the text alone. The extension is what follows the last dot of the
    // last component: "x.tar.inf" gives "inf", "x.inf." gives an empty one, and the dot in
    // "/d.inf/x" does not count. Letter case is kept, so a caller comparing extensions must fold
    // it.
    const Caso casos[] = {
        {"/d/x.inf", "x.inf", "inf"},
        {"/d/X.INF", "X.INF", "INF"},
        {"/d/x.Inf", "x.Inf", "Inf"},
        {"/d/.inf", ".inf", "inf"},
        {"/d/x.inf.", "x.inf.", ""},
        {"/d/x", "x", ""},
        {"/d/x.tar.inf", "x.tar.inf", "inf"},
        {"/d/x.txt", "x.txt", "txt"},
        {"/d.inf/x", "x", ""},
        {"x.inf", "x.inf", "inf"},
        {"/d/sub/", "sub", ""},
        {"/d/\xC3\xB1.inf", "\xC3\xB1.inf", "inf"},
        {"/", "", ""},
    };
    FileSystemObject fso;
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.ruta);
        EXPECT_EQ(fso.GetFileName(caso.ruta), caso.nombre);
        EXPECT_EQ(fso.GetExtensionName(caso.ruta), caso.extension);
    }
    // The system folder stands for the root here.
    EXPECT_EQ(fso.GetSpecialFolder(1).Path(), "/");
}

TEST(Fso, CarpetaInexistenteEsError76)
{
    Arbol arbol;
    arbol.archivo("archivo.inf", "x");
    FileSystemObject fso;
    const std::string esperado = "76:No se encontró la ruta de acceso";
    EXPECT_EQ(errorDe([&] { fso.GetFolder(arbol.ruta("nada")); }), esperado);
    EXPECT_EQ(errorDe([&] { fso.GetFolder(arbol.ruta("nada/")); }), esperado);
    // A path that exists but is a file gives the same error as one that does not exist.
    EXPECT_EQ(errorDe([&] { fso.GetFolder(arbol.ruta("archivo.inf")); }), esperado);
    EXPECT_EQ(errorDe([&] { fso.GetFolder(""); }), esperado);
    // Listing a folder that has gone since it was looked up.
    const auto carpeta = fso.GetFolder(arbol.carpeta("breve"));
    // The folder object was obtained while the folder existed. The error appears only when it is
    // listed, so Files() and SubFolders() read the disk at the time of the call.
    arbol.quitar("breve");
    EXPECT_EQ(errorDe([&] { carpeta.Files(); }), esperado);
    EXPECT_EQ(errorDe([&] { carpeta.SubFolders(); }), esperado);
}

TEST(Fso, CadaErrorDelSistemaTieneSuNumeroYSuDescripcion)
{
    // esCarpeta says whether the failed operation was on a folder. It decides the case of ENOENT:
    // 76 for a folder, 53 for a file.
    struct Caso
    {
        const char *nombre;
        int codigo;
        bool esCarpeta;
        const char *esperado;
    };
    const Caso casos[] = {
        {"acceso", EACCES, true, "70:Permiso denegado"},
        {"permiso", EPERM, false, "70:Permiso denegado"},
        {"carpeta que no esta", ENOENT, true, "76:No se encontró la ruta de acceso"},
        {"no es carpeta", ENOTDIR, true, "76:No se encontró la ruta de acceso"},
        {"archivo que no esta", ENOENT, false, "53:No se encontró el archivo"},
        {"demasiados del proceso", EMFILE, false, "67:Demasiados archivos"},
        {"demasiados del sistema", ENFILE, true, "67:Demasiados archivos"},
        {"entrada y salida", EIO, false, "57:Error de E/S en el dispositivo"},
        {"bucle de enlaces", ELOOP, true, "75:Error de acceso a la ruta o al archivo"},
        {"nombre largo", ENAMETOOLONG, true, "75:Error de acceso a la ruta o al archivo"},
    };
    // The codes are passed in directly, so failures that are hard to provoke, such as EIO or
    // ENFILE, can be checked too.
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const auto error = plataforma::errorDesdeErrno(caso.codigo, caso.esCarpeta);
        EXPECT_EQ(std::to_string(error.numero()) + ":" + error.descripcion(), caso.esperado);
    }
    // An error can also be made from its number alone, without an errno, and still carries its
    // description.
    const auto desbordamiento = plataforma::errorNumero(plataforma::errDesbordamiento);
    EXPECT_EQ(desbordamiento.numero(), 6);
    EXPECT_EQ(desbordamiento.descripcion(), "Desbordamiento");
}

TEST(Fso, AccesoDenegadoEsError70ComoUsuarioSinPrivilegios)
{
    Arbol arbol;
    arbol.archivo("cerrada/dentro/x.inf", "x");
    arbol.archivo("sinLectura/x.inf", "x");
    arbol.archivo("abierta/x.inf", "x");
    prueba::abrirParaTodos(arbol.ruta());
    // The restricted modes come after the step that opens the tree, so that step cannot undo them.
    // With 0700 other users can neither enter nor list the folder.
    arbol.permisos("cerrada", 0700);
    // For other users 0311 leaves only the execute bit: they can enter the folder but not read its
    // entries.
    arbol.permisos("sinLectura", 0311);

    // Root bypasses permission bits, so these calls would succeed if run as root. The lambda
    // returns its findings as strings and the comparison is made outside it.
    const auto resultado = prueba::ejecutarSinPrivilegios([&] {
        FileSystemObject fso;
        return std::vector<std::string> {
            errorDe([&] { fso.GetFolder(arbol.ruta("cerrada/dentro")); }),
            errorDe([&] { fso.GetFolder(arbol.ruta("cerrada")).Files(); }),
            errorDe([&] { fso.GetFolder(arbol.ruta("sinLectura")).Files(); }),
            errorDe([&] { fso.GetFolder(arbol.ruta("sinLectura")).SubFolders(); }),
            fso.FolderExists(arbol.ruta("cerrada/dentro")) ? "existe" : "no existe",
            std::to_string(fso.GetFolder(arbol.ruta("abierta")).Files().size()),
        };
    });

    // Without a complete run the observations mean nothing, so the test stops here and shows the
    // reason.
    ASSERT_TRUE(resultado.completo) << resultado.fallo;
    const std::string denegado = "70:Permiso denegado";
    // Four denials, then a plain "no existe", because FolderExists does not raise even when access
    // is refused. The final "1" comes from the open folder and shows that the denials are not due
    // to a user who can read nothing.
    EXPECT_EQ(resultado.observaciones,
        (std::vector<std::string> {denegado, denegado, denegado, denegado, "no existe", "1"}));
}

} // namespace
