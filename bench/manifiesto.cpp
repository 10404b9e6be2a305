// SPDX-License-Identifier: MIT
#include "manifiesto.h"

#include "plataforma/fso.h"

#include <algorithm>
#include <map>

#include <fstream>
#include <stdexcept>

namespace bench {

namespace {
// leerManifiesto compares the whole first line with this text, so changing it makes manifests
// already written unreadable.
constexpr const char *cabecera = "# manifiesto de quelvar 1";
}

// siembras splits the result at its first two tabs, so `carpeta` and `archivo` must hold none, and
// no part may hold a line feed, which would end the manifest line early.
std::string lineaManifiesto(
    const std::string &carpeta, const std::string &archivo, const std::string &linea)
{
    // The line goes last: it may hold tabs of its own.
    return carpeta + "\t" + archivo + "\t" + linea;
}

void escribirManifiesto(const std::filesystem::path &ruta, const Manifiesto &m)
{
    std::ofstream salida(ruta, std::ios::binary | std::ios::trunc);
    salida << cabecera << '\n'
           << "ven\t" << m.ven << '\n'
           << "dev\t" << m.dev << '\n'
           << "subsys\t" << m.subsys << '\n'
           << "archivos_inf\t" << m.archivosInf << '\n'
           << "bytes_inf\t" << m.bytesInf << '\n';
    for (const auto &c : m.coincidencias)
        salida << "coincidencia\t" << c << '\n';
    if (!salida)
        throw std::runtime_error("no se pudo escribir " + ruta.string());
}

Manifiesto leerManifiesto(const std::filesystem::path &ruta)
{
    std::ifstream entrada(ruta, std::ios::binary);
    if (!entrada)
        throw std::runtime_error("no se encuentra el manifiesto " + ruta.string());
    Manifiesto m;
    std::string linea;
    if (!std::getline(entrada, linea) || linea != cabecera)
        throw std::runtime_error(ruta.string() + " no es un manifiesto de quelvar");
    while (std::getline(entrada, linea)) {
        // Only the first tab separates key from value: a `coincidencia` value keeps its own tabs
        // for siembras to split.
        const auto tab = linea.find('\t');
        if (tab == std::string::npos)
            throw std::runtime_error("línea mal formada en el manifiesto: " + linea);
        const std::string clave = linea.substr(0, tab);
        const std::string valor = linea.substr(tab + 1);
        // A repeated single key keeps its last value and a missing one its default; `coincidencia`
        // lines pile up in file order.
        if (clave == "ven")
            m.ven = valor;
        else if (clave == "dev")
            m.dev = valor;
        else if (clave == "subsys")
            m.subsys = valor;
        else if (clave == "archivos_inf")
            m.archivosInf = std::stoull(valor);
        else if (clave == "bytes_inf")
            m.bytesInf = std::stoull(valor);
        else if (clave == "coincidencia")
            m.coincidencias.push_back(valor);
        else
            throw std::runtime_error("clave desconocida en el manifiesto: " + clave);
    }
    return m;
}

std::vector<Siembra> siembras(const Manifiesto &m)
{
    std::vector<Siembra> r;
    for (const auto &c : m.coincidencias) {
        const auto a = c.find('\t');
        // Without a first tab `b` becomes npos too, so one test below covers both, and `a + 1`
        // never wraps round to 0.
        const auto b = a == std::string::npos ? a : c.find('\t', a + 1);
        if (b == std::string::npos)
            throw std::runtime_error("coincidencia mal formada en el manifiesto: " + c);
        // For "a/b\tx.inf\tk", `a` is 3 and `b` is 9: the name is the 5 characters from 4.
        r.push_back({c.substr(0, a), c.substr(a + 1, b - a - 1), c.substr(b + 1)});
    }
    return r;
}

namespace {

// "a/b" gives {"a", "b"}; an empty path gives one empty component, never an empty list.
std::vector<std::string> componentes(const std::string &ruta)
{
    std::vector<std::string> r;
    std::size_t desde = 0;
    for (std::size_t barra; (barra = ruta.find('/', desde)) != std::string::npos; desde = barra + 1)
        r.push_back(ruta.substr(desde, barra - desde));
    r.push_back(ruta.substr(desde));
    return r;
}

} // namespace

std::vector<Siembra> enOrdenDeRecorrido(const Manifiesto &m)
{
    // The map only groups by folder; its byte order is replaced by the sort below.
    std::map<std::string, Siembra> porCarpeta;
    for (const Siembra &s : siembras(m)) {
        // try_emplace leaves an existing entry alone, so on a tie the earlier manifest line stays.
        auto [it, nueva] = porCarpeta.try_emplace(s.carpeta, s);
        if (!nueva && plataforma::antesEnListado(s.archivo, it->second.archivo))
            it->second = s;
    }
    std::vector<std::pair<std::vector<std::string>, Siembra>> orden;
    for (const auto &[carpeta, s] : porCarpeta)
        orden.emplace_back(componentes(carpeta), s);
    // Comparing by component puts a parent first, as a prefix of its children. Whole strings would
    // let "a-b" fall between "a" and "a/b", since '-' sorts below '/' in bytes.
    std::sort(orden.begin(), orden.end(), [](const auto &a, const auto &b) {
        return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(),
            b.first.end(), plataforma::antesEnListado);
    });
    std::vector<Siembra> r;
    for (auto &[partes, s] : orden)
        r.push_back(std::move(s));
    return r;
}

} // namespace bench
