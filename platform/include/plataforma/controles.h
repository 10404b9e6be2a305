// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plataforma {

// A colour word laid out 0x00BBGGRR (red in the low byte).
using Color = std::uint32_t;

// What the program reads and writes of a label. Text is bytes, UTF-8 by convention.
class Etiqueta
{
public:
    virtual ~Etiqueta() = default;

    // The caption exactly as it was last written.
    virtual const std::string &Caption() const = 0;
    virtual void setCaption(const std::string &texto) = 0;
    virtual Color BackColor() const = 0;
    virtual void setBackColor(Color color) = 0;
};

// What a search writes into a box of its results: it empties it, appends to it, and asks
// whether it holds anything yet. Text is bytes, UTF-8 by convention.
class CajaSalida
{
public:
    virtual ~CajaSalida() = default;

    // Whether it holds no text.
    virtual bool vacia() const = 0;
    virtual void setText(const std::string &texto) = 0;
    // Appends `texto` to what it holds, at a cost in proportion to `texto` alone.
    virtual void agregar(std::string_view texto) = 0;
};

// What the program reads and writes of a text box.
class CajaTexto : public CajaSalida
{
public:
    // The whole text: what was last written or, in a box the user types into, what the
    // user typed.
    virtual const std::string &Text() const = 0;

    bool vacia() const override { return Text().empty(); }
};

} // namespace plataforma
