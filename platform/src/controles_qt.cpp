// SPDX-License-Identifier: MIT
#include "plataforma/controles_qt.h"

#include "texto_qt.h"

#include <QPainter>
#include <QTextCursor>
#include <QTextOption>

#include <limits>

namespace plataforma {

// Adapts Qt widgets to an interface that uses std::string captions and packed integer colours.
// Text enters Qt through aQString and leaves through deQString, while colours pass through aQColor
// and deQColor, which keep red in the lowest byte: 0x804020 is red 0x20, green 0x40, blue 0x80.
// Label colours live in the widget's palette, so the setters change it and the painting code reads
// it back. The label and the frame draw themselves.
QColor aQColor(Color color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
        static_cast<int>((color >> 16) & 0xFF));
}

Color deQColor(const QColor &color)
{
    return static_cast<Color>(color.red()) | (static_cast<Color>(color.green()) << 8)
        | (static_cast<Color>(color.blue()) << 16);
}

EtiquetaQt::EtiquetaQt(const std::string &caption, QWidget *padre, Qt::Alignment horizontal)
    : QLabel(padre)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(horizontal | Qt::AlignTop);
    // paintEvent draws only text, so without this fill the colour given to setBackColor would not
    // show.
    setAutoFillBackground(true);
    setCaption(caption);
}

void EtiquetaQt::setCaption(const std::string &texto)
{
    caption_ = texto;
    QLabel::setText(aQString(texto));
}

void EtiquetaQt::paintEvent(QPaintEvent * /*evento*/)
{
    // QLabel leaves a word wider than the label running off its edge; here it wraps, so a
    // long path in the status label stays readable. The background is already filled.
    QPainter pintor(this);
    // The colour group is picked by hand, so a disabled label is drawn in the palette's greyed
    // text colour.
    pintor.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    QTextOption opcion(alignment());
    opcion.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    pintor.drawText(QRectF(contentsRect()), text(), opcion);
}

Color EtiquetaQt::BackColor() const
{
    return deQColor(palette().color(QPalette::Window));
}

void EtiquetaQt::setBackColor(Color color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, aQColor(color));
    setPalette(p);
}

Color EtiquetaQt::ForeColor() const
{
    return deQColor(palette().color(QPalette::WindowText));
}

void EtiquetaQt::setForeColor(Color color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, aQColor(color));
    setPalette(p);
}

CajaTextoQt::CajaTextoQt(QWidget *padre)
    : QLineEdit(padre)
{
    // QLineEdit otherwise stops at 32767 characters and would cut longer text.
    setMaxLength(std::numeric_limits<int>::max());
}

// The reference points at copia_, which each call overwrites; copy the string if it must outlive
// the next call.
const std::string &CajaTextoQt::Text() const
{
    copia_ = deQString(text());
    return copia_;
}

void CajaTextoQt::setText(const std::string &texto)
{
    QLineEdit::setText(aQString(texto));
}

void CajaTextoQt::agregar(std::string_view texto)
{
    setText(Text() + std::string(texto));
}

CajaResultadosQt::CajaResultadosQt(QWidget *padre)
    : QPlainTextEdit(padre)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Without this, the document would keep undo steps for the text that agregar inserts.
    setUndoRedoEnabled(false);
}

void CajaResultadosQt::setText(const std::string &texto)
{
    copia_ = texto;
    setPlainText(aQString(texto));
}

// Extends the stored copy and the document by the same piece, so earlier text is not converted or
// laid out anew as setText would do.
void CajaResultadosQt::agregar(std::string_view texto)
{
    copia_.append(texto);
    // A separate cursor does the insertion, so the widget's own cursor is not sent to the end.
    // Read-only mode blocks the user's typing, not this.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(aQString(texto));
}

MarcoQt::MarcoQt(const std::string &caption, QWidget *padre)
    : QGroupBox(aQString(caption), padre)
{ }

void MarcoQt::paintEvent(QPaintEvent * /*evento*/)
{
    QPainter pintor(this);
    const QFontMetrics medidas(font());
    const int arriba = medidas.height() / 2;
    // The top edge sits at half the caption's height. Two pixels are left free at the right and
    // bottom because drawRect paints one beyond the width: in a widget 100 wide the dark frame
    // covers columns 0 to 98 and its light copy 1 to 99.
    const QRect marco = rect().adjusted(0, arriba, -2, -2);
    // Etched: a dark line with a light one just below and to the right of it.
    pintor.setPen(palette().color(QPalette::Light));
    pintor.drawRect(marco.translated(1, 1));
    pintor.setPen(palette().color(QPalette::Mid));
    pintor.drawRect(marco);
    const QString caption = title();
    if (caption.isEmpty())
        return;
    const int margen = 8;
    QRect zona(margen, 0, medidas.horizontalAdvance(caption) + 4, medidas.height());
    // Erases the stretch of frame behind the caption, with two spare pixels on each side of the
    // text, so it must come after both rectangles and before the text.
    pintor.fillRect(zona, palette().color(QPalette::Window));
    pintor.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    pintor.drawText(zona.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, caption);
}

BotonComando::BotonComando(const std::string &caption, QWidget *padre)
    : QPushButton(aQString(caption), padre)
{
    // Inside a QDialog a push button is auto-default at first, and Enter could then press it.
    setAutoDefault(false);
    setDefault(false);
}

CasillaVerificacion::CasillaVerificacion(const std::string &caption, QWidget *padre)
    : QCheckBox(aQString(caption), padre)
{ }

int CasillaVerificacion::Value() const
{
    switch (checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

void CasillaVerificacion::setValue(int valor)
{
    // Values other than 1 and 2 clear the box.
    setCheckState(valor == 1 ? Qt::Checked : valor == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

// A click switches between 0 and 1 only. The mixed state 2 comes from setValue, and a click on it
// gives 1.
void CasillaVerificacion::nextCheckState()
{
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

} // namespace plataforma
