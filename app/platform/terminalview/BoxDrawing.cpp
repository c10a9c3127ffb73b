/*
 * Turns a line-drawing or block character into filled rectangles, or into an antialiased path for
 * arcs and diagonals. The cell is first measured in device pixels, and line thicknesses and centre
 * lines follow from that size. Block elements are handled and returned first; after them a table
 * of four arm weights drives straight lines, corners and crossings, and its '-' entries fall
 * through to the dashes and then the curves. Rectangles are computed in whole device pixels and
 * divided by the pixel ratio only when they are painted. No state is kept between calls.
 */
#include "platform/terminalview/BoxDrawing.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// The values are the digits used in the Arms strings, so a character taken from the table compares
// with them directly, without conversion.
enum Weight : char { None = '0', Light = '1', Heavy = '2', Double = '3' };

// U+2500-U+257F: the weight of the arm towards the left, right, up and down edge, as the
// character's Unicode name says. '-' marks the ones drawn otherwise (dashes, arcs, diagonals).
constexpr std::array<const char*, 128> Arms = {
    "1100", "2200", "0011", "0022", "-",    "-",    "-",    "-",    "-",    "-",    "-",    "-",    // 2500
    "0101", "0201", "0102", "0202", "1001", "2001", "1002", "2002", "0110", "0210", "0120", "0220", // 250C
    "1010", "2010", "1020", "2020", "0111", "0211", "0121", "0112", "0122", "0221", "0212", "0222", // 2518
    "1011", "2011", "1021", "1012", "1022", "2021", "2012", "2022", "1101", "2101", "1201", "2201", // 2524
    "1102", "2102", "1202", "2202", "1110", "2110", "1210", "2210", "1120", "2120", "1220", "2220", // 2530
    "1111", "2111", "1211", "2211", "1121", "1112", "1122", "2121", "1221", "2112", "1212", "2221", // 253C
    "2212", "2122", "1222", "2222", "-",    "-",    "-",    "-",    "3300", "0033", "0301", "0103", // 2548
    "0303", "3001", "1003", "3003", "0310", "0130", "0330", "3010", "1030", "3030", "0311", "0133", // 2554
    "0333", "3011", "1033", "3033", "3301", "1103", "3303", "3310", "1130", "3330", "3311", "1133", // 2560
    "3333", "-",    "-",    "-",    "-",    "-",    "-",    "-",    "1000", "0010", "0100", "0001", // 256C
    "2000", "0020", "0200", "0002", "1200", "0012", "2100", "0021",                                 // 2578
};

// Pixel positions inside one cell, in device pixels from its top-left corner.
struct Grid {
    // Size of the cell after its edges were rounded; neighbouring cells can differ by a pixel.
    int width;
    int height;
    // Thickness of a light line, and of each of the two lines of a double one; at least 1.
    int light;
    int heavy;
    int gap; // between the two lines of a double line
    int midX;
    int midY;
};

// A line of thickness t centred on `mid`: its first pixel.
int lineStart(int mid, int t)
{
    // For an even thickness the extra pixel falls before the centre: mid 4 gives pixels 3 and 4
    // for t = 2, and 3 to 5 for t = 3. All straight lines go through here, so the same weight
    // lands on the same pixels in cells of equal size.
    return mid - t / 2;
}

} // namespace

bool BoxDrawing::draw(QPainter& painter, const QRect& cell, char32_t ch, QRgb colour)
{
    // The table lookups below index by ch without further checks, so nothing outside U+2500 to
    // U+259F may get past this line.
    if (!covers(ch))
        return false;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The cell's edges rounded to device pixels, exactly as its neighbours round theirs.
    const int left = static_cast<int>(std::lround(cell.left() * dpr));
    const int top = static_cast<int>(std::lround(cell.top() * dpr));
    // The far edges are rounded from their own position, not as left plus a rounded width. With 7
    // pixel cells at a ratio of 1.25, the cell at 7 runs from 8.75 to 17.5, so 9 to 18, and the
    // next from 18 to 26: widths of 9 and 8, but one shared edge. Rounding the width would open
    // gaps or overlaps.
    const int right = static_cast<int>(std::lround((cell.left() + cell.width()) * dpr));
    const int bottom = static_cast<int>(std::lround((cell.top() + cell.height()) * dpr));
    Grid g{};
    g.width = right - left;
    g.height = bottom - top;
    // A ninth of the smaller side, never below one pixel. A cell of 9 by 18 gets light 1, heavy 2,
    // gap 1, midX 4 and midY 9; the examples below use this cell at a ratio of 1.
    g.light = std::max(1, static_cast<int>(std::lround(std::min(g.width, g.height) / 9.0)));
    g.heavy = std::max(g.light + 1, g.light * 2);
    g.gap = std::max(1, g.light);
    g.midX = g.width / 2;
    g.midY = g.height / 2;

    const QColor ink = QColor::fromRgba(colour);
    // Fills a rectangle given in the cell's device pixels.
    const auto fill = [&](int x0, int y0, int x1, int y1, const QColor& c) {
        // Small cells can round a part down to nothing; such an empty or reversed span is skipped.
        if (x1 <= x0 || y1 <= y0)
            return;
        painter.fillRect(QRectF((left + x0) / dpr, (top + y0) / dpr, (x1 - x0) / dpr, (y1 - y0) / dpr), c);
    };

    // Must come before the arms lookup: Arms has 128 entries and ends at U+257F.
    if (ch >= 0x2580) { // block elements
        const int w = g.width;
        const int h = g.height;
        // Rounded from the whole height, so the error does not add up over several eighths. In a
        // height of 19 four eighths are 9.5, so 10: the lower half starts at 9, just where the
        // upper half, ending at midY, stops.
        const auto eighthsDown = [&](int n) { return static_cast<int>(std::lround(h * n / 8.0)); };
        const auto eighthsAcross = [&](int n) { return static_cast<int>(std::lround(w * n / 8.0)); };
        // One bit per quarter: 1 upper left, 2 upper right, 4 lower left, 8 lower right. The
        // quarters share midX and midY as edges, so they neither overlap nor leave a seam.
        const auto quadrants = [&](int bits) {
            if (bits & 1)
                fill(0, 0, g.midX, g.midY, ink);
            if (bits & 2)
                fill(g.midX, 0, w, g.midY, ink);
            if (bits & 4)
                fill(0, g.midY, g.midX, h, ink);
            if (bits & 8)
                fill(g.midX, g.midY, w, h, ink);
        };
        // U+2580 is taken first because the next branch would count 0 eighths for it. There the
        // count grows upwards from the bottom: U+2583 is 3 eighths of 18, 6.75, so the lowest 7
        // pixels. From U+2589 it shrinks instead: 0x2590 - ch is 7 there and 1 at U+258F.
        if (ch == 0x2580)
            fill(0, 0, w, g.midY, ink);
        else if (ch <= 0x2588)
            fill(0, h - eighthsDown(static_cast<int>(ch - 0x2580)), w, h, ink);
        else if (ch <= 0x258F)
            fill(0, 0, eighthsAcross(static_cast<int>(0x2590 - ch)), h, ink);
        else if (ch == 0x2590)
            fill(g.midX, 0, w, h, ink);
        else if (ch <= 0x2593) {
            // Shades are a flat tint instead of a dot pattern: a quarter, a half and three
            // quarters of the ink's own alpha, so what was painted beneath shows through.
            QColor shade = ink;
            shade.setAlphaF(ink.alphaF() * static_cast<float>(ch - 0x2590) / 4.0f);
            fill(0, 0, w, h, shade);
        } else if (ch == 0x2594)
            fill(0, 0, w, eighthsDown(1), ink);
        else if (ch == 0x2595)
            fill(w - eighthsAcross(1), 0, w, h, ink);
        else {
            // Quarter bits for U+2596 to U+259F in code order; U+2599, for example, is 13 = 1 + 4
            // + 8, all but the upper right.
            static constexpr std::array<int, 10> Quadrants = {4, 8, 1, 13, 9, 7, 11, 2, 6, 14};
            quadrants(Quadrants[ch - 0x2596]);
        }
        return true;
    }

    const auto thickness = [&](char weight) { return weight == Heavy ? g.heavy : g.light; };
    // A double line is two light lines with a gap between them, centred as one line would be.
    const int doubleSpan = 2 * g.light + g.gap;
    // In the example cell the double span is 3, so the two vertical lines take pixels 3 and 5,
    // with pixel 4 free between them.
    const int firstX = lineStart(g.midX, doubleSpan);
    const int secondX = firstX + g.light + g.gap;
    const int firstY = lineStart(g.midY, doubleSpan);
    const int secondY = firstY + g.light + g.gap;
    const char* arms = Arms[ch - 0x2500];
    if (arms[0] != '-') {
        const char l = arms[0], r = arms[1], u = arms[2], d = arms[3];
        // How wide the arms across are: an arm reaches over them past the centre, so corners and
        // crossings close.
        const auto span = [&](char a, char b) {
            int t = 0;
            for (char w : {a, b}) {
                if (w != None)
                    t = std::max(t, w == Double ? doubleSpan : thickness(w));
            }
            return t;
        };
        // A horizontal arm has to cover the thickness of the vertical ones and the other way
        // round, hence the crossed arguments. The result is 0 when there is no arm across.
        const int spanX = span(u, d);
        const int spanY = span(l, r);
        // The arm's single line over [from, to) along its axis, for an arm of weight w.
        const auto reach = [](int mid, int across, int own, bool towardsEnd, int end) {
            // Without an arm across, the line's own thickness stands in, so a lone arm still
            // covers the centre. For U+250C the right arm covers x 4 to 9 and the lower arm y 9 to
            // 18, the end not included; both contain the corner pixel (4, 9).
            const int t = across > 0 ? across : own;
            const int near = lineStart(mid, t);
            return towardsEnd ? std::pair{near, end} : std::pair{0, near + t};
        };
        const auto horizontal = [&](char w, bool toRight) {
            if (w == None)
                return;
            if (w != Double) {
                const auto [from, to] = reach(g.midX, spanX, thickness(w), toRight, g.width);
                const int y = lineStart(g.midY, thickness(w));
                fill(from, y, to, y + thickness(w), ink);
                return;
            }
            // Each of the two lines stops at the vertical double line on its side, or runs to the
            // far one where that side has none (the outer edge of a corner).
            const auto stop = [&](bool sideDouble) {
                return toRight ? (sideDouble ? secondX : firstX) : (sideDouble ? firstX + g.light : secondX + g.light);
            };
            // The upper line looks only at the arm going up and the lower line only at the one
            // going down. U+2554 has a double arm down and none up: its upper line starts at
            // firstX, 3, and forms the outer corner, while the lower one starts at secondX, 5, and
            // forms the inner corner.
            const int upper = stop(u == Double);
            const int lower = stop(d == Double);
            if (toRight) {
                fill(upper, firstY, g.width, firstY + g.light, ink);
                fill(lower, secondY, g.width, secondY + g.light, ink);
            } else {
                fill(0, firstY, upper, firstY + g.light, ink);
                fill(0, secondY, lower, secondY + g.light, ink);
            }
        };
        // The same as horizontal with the axes exchanged: the left line stops by the left arm, the
        // right line by the right arm.
        const auto vertical = [&](char w, bool down) {
            if (w == None)
                return;
            if (w != Double) {
                const auto [from, to] = reach(g.midY, spanY, thickness(w), down, g.height);
                const int x = lineStart(g.midX, thickness(w));
                fill(x, from, x + thickness(w), to, ink);
                return;
            }
            const auto stop = [&](bool sideDouble) {
                return down ? (sideDouble ? secondY : firstY) : (sideDouble ? firstY + g.light : secondY + g.light);
            };
            const int leftLine = stop(l == Double);
            const int rightLine = stop(r == Double);
            if (down) {
                fill(firstX, leftLine, firstX + g.light, g.height, ink);
                fill(secondX, rightLine, secondX + g.light, g.height, ink);
            } else {
                fill(firstX, 0, firstX + g.light, leftLine, ink);
                fill(secondX, 0, secondX + g.light, rightLine, ink);
            }
        };
        horizontal(l, false);
        horizontal(r, true);
        vertical(u, false);
        vertical(d, true);
        return true;
    }

    // Dashed lines: 2504-250B (three and four dashes), 254C-254F (two).
    const auto dashes = [&](int count, bool heavy, bool isVertical) {
        const int t = heavy ? g.heavy : g.light;
        const int length = isVertical ? g.height : g.width;
        for (int i = 0; i < count; ++i) {
            // The gap sits at the end of each dash's share, the last one included, so the pattern
            // carries on into the next cell. Three dashes over 9 pixels cover 0-1, 3-4 and 6-7,
            // leaving 2, 5 and 8 free.
            const int from = length * i / count;
            const int to = length * (i + 1) / count - std::max(1, length / (count * 4));
            if (isVertical) {
                const int x = lineStart(g.midX, t);
                fill(x, from, x + t, to, ink);
            } else {
                const int y = lineStart(g.midY, t);
                fill(from, y, to, y + t, ink);
            }
        }
    };
    if (ch >= 0x2504 && ch <= 0x250B) {
        // The code order carries the style: odd offsets are heavy, the second pair in each group
        // of four is vertical, and the first four have three dashes. U+2507, offset 3, is thus
        // heavy, vertical and three-dashed.
        const int index = static_cast<int>(ch - 0x2504);
        dashes(index < 4 ? 3 : 4, index % 2 == 1, (index % 4) >= 2);
        return true;
    }
    if (ch >= 0x254C && ch <= 0x254F) {
        const int index = static_cast<int>(ch - 0x254C);
        dashes(2, index % 2 == 1, index >= 2);
        return true;
    }

    // Arcs and diagonals are curves: drawn smooth, in logical pixels over the same cell.
    painter.save();
    // Pen, brush and render hint change from here on; the save above and the restore at the end
    // keep them from leaking into the caller's painting.
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box((left) / dpr, (top) / dpr, g.width / dpr, g.height / dpr);
    QPen pen(ink, g.light / dpr, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (ch >= 0x256D && ch <= 0x2570) {
        // The middle of the pixels a straight light line fills, 4 + 0.5 in the example, so an
        // arc's ends line up with the lines in adjoining cells.
        const qreal cx = box.left() + (lineStart(g.midX, g.light) + g.light / 2.0) / dpr;
        const qreal cy = box.top() + (lineStart(g.midY, g.light) + g.light / 2.0) / dpr;
        // Half the smaller side, so the bend fits; in a tall cell the rest of the way to the top
        // or bottom edge is the straight piece drawn before it.
        const qreal r = std::min(box.width(), box.height()) / 2;
        const bool toRight = ch == 0x256D || ch == 0x2570;
        const bool toDown = ch == 0x256D || ch == 0x256E;
        const qreal ex = toRight ? box.right() : box.left();
        const qreal ey = toDown ? box.bottom() : box.top();
        const qreal sx = toRight ? 1 : -1;
        const qreal sy = toDown ? 1 : -1;
        QPainterPath path(QPointF(cx, ey));
        path.lineTo(cx, cy + sy * r);
        // The control point is the cell's centre, which makes the curve leave the vertical piece
        // and enter the horizontal one without a kink.
        path.quadTo(QPointF(cx, cy), QPointF(cx + sx * r, cy));
        path.lineTo(ex, cy);
        painter.drawPath(path);
    } else {
        // Two separate tests rather than an else, because U+2573 is the cross made of both
        // diagonals.
        if (ch == 0x2571 || ch == 0x2573)
            painter.drawLine(box.topRight(), box.bottomLeft());
        if (ch == 0x2572 || ch == 0x2573)
            painter.drawLine(box.topLeft(), box.bottomRight());
    }
    painter.restore();
    return true;
}
