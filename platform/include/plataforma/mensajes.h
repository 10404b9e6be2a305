// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace plataforma {

// Message box styles: an OK button and the icon.
constexpr int vbCritical = 16;
constexpr int vbExclamation = 48;

struct Mensaje
{
    std::string texto;
    int estilo = 0;
    std::string titulo;
};

// Shows a message box and returns once it has been closed.
class PresentadorMensajes
{
public:
    virtual ~PresentadorMensajes() = default;
    virtual void presentar(const Mensaje &mensaje) = 0;
};

// Shows a modal message box with `texto` (CR LF starts a new line), one OK button, the
// icon that `estilo` names and the title `titulo`, over the active window; returns when
// the user has closed it. Goes to the presenter in place, if one is, else to the base one:
// the toolkit's message box once fijarPresentadorBase has put it there, else the text
// alone on standard error.
void MsgBox(const std::string &texto, int estilo, const std::string &titulo);

// Puts `presentador` under every substitution for the rest of the program (the toolkit's
// message box, when a window is made): a substitution in place, or made later, still wins.
void fijarPresentadorBase(PresentadorMensajes &presentador);

// Puts `presentador` in the place of the real message box while this object lives, then
// puts back whatever was there before.
class SustitucionPresentador
{
public:
    explicit SustitucionPresentador(PresentadorMensajes &presentador);
    ~SustitucionPresentador();
    SustitucionPresentador(const SustitucionPresentador &) = delete;
    SustitucionPresentador &operator=(const SustitucionPresentador &) = delete;

private:
    PresentadorMensajes *anterior_;
};

} // namespace plataforma
