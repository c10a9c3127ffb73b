#pragma once

#include <QFont>
#include <QIcon>
#include <QString>

class QPainter;
class QRectF;

// The icon-then-text row that both shared buttons draw: an optional icon (a glyph of the icon
// font, or a ready QIcon), a gap, then one line of text, all in one colour. Measuring and
// painting live together so the size a button asks for is exactly what it paints.
struct ButtonContent {
    QString text;
    QFont font;
    char32_t glyph = 0;
    QIcon icon;
    int iconSize = 20;
    int gap = 10;

    bool hasIcon() const { return glyph != 0 || !icon.isNull(); }
    // Width and height of the row; with no icon there is no gap either.
    QSizeF size() const;
    // Paints the row centred in `area`.
    void paint(QPainter& painter, const QRectF& area, const QColor& color) const;
};
