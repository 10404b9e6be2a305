#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plataforma {

// One file opened for sequential text input, read through a large buffer.
// Lines end at CR LF, LF or a lone CR; a last line without a terminator is a line; an
// empty file has none. A UTF-16 byte-order mark (either order) makes the file UTF-16,
// its lines given as UTF-8 (a lone surrogate or an odd last byte become U+FFFD); a UTF-8
// byte-order mark is dropped; anything else is read as bytes.
// The descriptor is closed when the object goes.
class ArchivoTexto
{
public:
    enum class Codificacion { bytes, utf8ConMarca, utf16le, utf16be };

    // Opens `ruta` read-only. Throws ErrorEjecucion: 70 when access is refused, 53 when the
    // file is not there, 75 when it is not a regular file.
    explicit ArchivoTexto(const std::string &ruta);
    ~ArchivoTexto();
    ArchivoTexto(const ArchivoTexto &) = delete;
    ArchivoTexto &operator=(const ArchivoTexto &) = delete;

    // True once no line is left to read. Throws ErrorEjecucion on a read error.
    bool eof();

    // The next line, without its terminator; valid until the next call on this object.
    // Throws ErrorEjecucion on a read error.
    std::string_view leerLinea();

    Codificacion codificacion() const noexcept { return codificacion_; }

    // What every ArchivoTexto has done since the program started: files opened and bytes
    // read from them. For measuring; nothing in the program depends on it.
    struct Contadores
    {
        std::uint64_t archivosAbiertos = 0;
        std::uint64_t bytesLeidos = 0;
    };
    static Contadores contadores() noexcept;

private:
    bool rellenar();
    bool quedaAlgo();
    std::string_view leerLineaBytes();
    std::string_view leerLineaUtf16();
    bool siguienteUnidad(std::uint32_t &unidad);

    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
    std::size_t inicio_ = 0;
    std::size_t fin_ = 0;
    bool agotado_ = false;
    bool saltarLF_ = false;
    Codificacion codificacion_ = Codificacion::bytes;
    std::string linea_;
};

// The runtime's sequential text input: files under numbers. The table closes whatever is
// still open when it goes.
class TablaArchivos
{
public:
    static constexpr int maxArchivos = 255;

    // A number that no open file of this table uses. Throws ErrorEjecucion 67 when every
    // number is taken.
    int FreeFile() const;

    // Opens `ruta` for input under `numero`. Throws as ArchivoTexto does.
    void Open(int numero, const std::string &ruta);

    // End-of-file test of file `numero`.
    bool Eof(int numero) { return abierto(numero).eof(); }

    // The next line of file `numero`, valid until the next read of that file.
    std::string_view LineInput(int numero) { return abierto(numero).leerLinea(); }

    // Closes file `numero`; nothing happens when it is not open.
    void Close(int numero) noexcept;

private:
    ArchivoTexto &abierto(int numero);

    std::array<std::unique_ptr<ArchivoTexto>, maxArchivos + 1> archivos_;
};

// Index of the first CR or LF in [desde, hasta), or hasta - desde when there is none.
std::size_t buscarFinDeLinea(const char *desde, const char *hasta) noexcept;

} // namespace plataforma
