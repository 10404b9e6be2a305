#include "plataforma/controles_qt.h"

#include "texto_qt.h"

#include <QTextCursor>

#include <limits>

namespace plataforma {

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
    setAutoFillBackground(true);
    setCaption(caption);
}

void EtiquetaQt::setCaption(const std::string &texto)
{
    caption_ = texto;
    QLabel::setText(aQString(texto));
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
    setMaxLength(std::numeric_limits<int>::max());
}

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
    setUndoRedoEnabled(false);
}

void CajaResultadosQt::setText(const std::string &texto)
{
    copia_ = texto;
    setPlainText(aQString(texto));
}

void CajaResultadosQt::agregar(std::string_view texto)
{
    copia_.append(texto);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(aQString(texto));
}

BotonComando::BotonComando(const std::string &caption, QWidget *padre)
    : QPushButton(aQString(caption), padre)
{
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
    setCheckState(valor == 1 ? Qt::Checked : valor == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

void CasillaVerificacion::nextCheckState()
{
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

} // namespace plataforma
