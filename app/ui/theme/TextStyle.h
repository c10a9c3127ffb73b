#pragma once

#include <QColor>
#include <QFont>

class QWidget;

// A text look (font with its pixel size and weight, colour, letter spacing) that screens pass
// around and put on labels. Letter spacing lives in the font, in absolute pixels.
struct TextStyle {
    QFont font;
    QColor color;

    TextStyle withColor(const QColor& other) const
    {
        TextStyle copy = *this;
        copy.color = other;
        return copy;
    }

    // Sets font and text colour on a label (or any widget drawing text with its palette).
    void applyTo(QWidget* widget) const;
};
