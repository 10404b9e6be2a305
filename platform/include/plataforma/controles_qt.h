// SPDX-License-Identifier: MIT
#pragma once

// The controls of the window, over Qt Widgets. Only the window includes this; the engine
// sees them through the interfaces of controles.h.

#include "plataforma/controles.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <string>

namespace plataforma {

// A label with a fixed rectangle: the caption is plain text, laid out from the top,
// wrapped at word breaks (a word wider than the label is broken where it must be), and cut
// where it does not fit. It paints its background; disabled, its text is greyed.
class EtiquetaQt : public QLabel, public Etiqueta
{
public:
    EtiquetaQt(
        const std::string &caption, QWidget *padre, Qt::Alignment horizontal = Qt::AlignLeft);

    const std::string &Caption() const override { return caption_; }
    void setCaption(const std::string &texto) override;
    Color BackColor() const override;
    void setBackColor(Color color) override;
    Color ForeColor() const;
    void setForeColor(Color color);

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    std::string caption_;
};

// A single-line text box the user types into; no length limit (Qt's own stops at 32767).
class CajaTextoQt : public QLineEdit, public CajaTexto
{
public:
    explicit CajaTextoQt(QWidget *padre);

    const std::string &Text() const override;
    void setText(const std::string &texto) override;
    void agregar(std::string_view texto) override;

private:
    mutable std::string copia_;
};

// A multi-line box that only the program writes: the user can place the caret, move it
// with the keyboard, select and copy, but not change the text. Long lines wrap; there are
// no scroll bars. Text() gives back exactly what was written, CR LF included.
class CajaResultadosQt : public QPlainTextEdit, public CajaTexto
{
public:
    explicit CajaResultadosQt(QWidget *padre);

    const std::string &Text() const override { return copia_; }
    void setText(const std::string &texto) override;
    void agregar(std::string_view texto) override;

private:
    std::string copia_;
};

// A frame with a caption: an etched line round it, the caption set into its top edge, and
// its inside in the window's own colour (so the labels in it do not stand out).
class MarcoQt : public QGroupBox
{
public:
    MarcoQt(const std::string &caption, QWidget *padre);

protected:
    void paintEvent(QPaintEvent *evento) override;
};

// A command button that is never the default button.
class BotonComando : public QPushButton
{
public:
    BotonComando(const std::string &caption, QWidget *padre);
};

// A check box whose Value is 0 (unticked), 1 (ticked) or 2 (greyed). The user's clicks
// only tick and untick it.
class CasillaVerificacion : public QCheckBox
{
public:
    CasillaVerificacion(const std::string &caption, QWidget *padre);

    int Value() const;
    void setValue(int valor);

protected:
    void nextCheckState() override;
};

// Colour words (0x00BBGGRR) to and from Qt's colours.
QColor aQColor(Color color);
Color deQColor(const QColor &color);

} // namespace plataforma
