#pragma once

#include <QRect>
#include <QRgb>

class QPainter;

// Box drawing (U+2500-U+257F) and block elements (U+2580-U+259F) drawn as shapes filling their
// cell edge to edge, so frame lines and blocks join across cells and rows whatever the font has
// (many fonts draw them shorter than the line height, which leaves gaps). Lines are placed on
// whole device pixels of the cell, computed from the cell's own edges, so two neighbours always
// meet at the same pixel at any font size and device pixel ratio.
class BoxDrawing {
public:
    static bool covers(char32_t ch) { return ch >= 0x2500 && ch <= 0x259F; }

    // Draws `ch` in `cell` (logical pixels) in `colour`. `cell` may span two cells (a character
    // the host made wide). False, drawing nothing, when `ch` is not covered.
    static bool draw(QPainter& painter, const QRect& cell, char32_t ch, QRgb colour);
};
