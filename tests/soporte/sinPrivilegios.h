// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace prueba {

// The user that refused-access cases run as: "nobody" on Debian.
constexpr unsigned uidSinPrivilegios = 65534;
constexpr unsigned gidSinPrivilegios = 65534;

// What a case run as the unprivileged user handed back.
struct ResultadoSinPrivilegios
{
    // True when the child dropped its privileges, ran the case to its end and exited 0.
    bool completo = false;
    // Why it did not, in words, when `completo` is false.
    std::string fallo;
    // The texts the case returned, in order.
    std::vector<std::string> observaciones;
};

// Runs `caso` as the unprivileged user in a child started by exec (a bare fork of this
// threaded process could not start threads under ThreadSanitizer): the child is this test
// program again, running only the current test. Its test body runs as root up to this
// call: each prueba::Arbol it makes takes the folder of the parent's tree made at the same
// place, whose builders do nothing there (the tree is already built), and each earlier call
// of this function in the test hands back what it handed back in the parent. At this call
// the child drops every group and takes the unprivileged user's gid and uid (as root it
// really loses its rights), runs `caso`, writes what it returned and exits at once. So the
// test body must make the same calls in the same order each time it runs (a seeded random
// generator is fine). `caso` must not use GoogleTest's assertions: it returns what it saw,
// and the caller asserts on that. A case that does not end within `segundos` is killed and
// reported as a failure.
ResultadoSinPrivilegios ejecutarSinPrivilegios(
    const std::function<std::vector<std::string>()> &caso, unsigned segundos = 30);

// For prueba::Arbol. True in such a child until its case starts: the tree is the parent's.
bool repitiendoEnHijo();
// The folder a new tree takes: the parent's tree made at the same place in a child that is
// repeating its test, else empty. Outside such a child, `raiz` is noted for the children.
std::string raizDeArbolNuevo();
void anotarArbol(const std::string &raiz);

// Lets the unprivileged user reach `ruta` and everything below it: folders 0755, files
// 0644 (links are left as they are). Folders above `ruta` that the user cannot enter are
// opened to it when they lie inside the temporary area (TMPDIR, else /tmp); any other such
// folder is left alone and reported as a test failure. Does nothing in a child repeating its
// test: the parent has opened the tree and may have closed parts of it again since.
void abrirParaTodos(const std::string &ruta);

} // namespace prueba
