/*
 * Sets a style's font on a widget and its one colour on the three palette roles for text.
 */
#include "ui/theme/TextStyle.h"

#include <QPalette>
#include <QWidget>

void TextStyle::applyTo(QWidget* widget) const
{
    widget->setFont(font);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}
