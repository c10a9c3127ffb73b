/*
 * Paints the visible part of a terminal's store onto a grid of equal whole-pixel cells. Setting a
 * font fixes the cell size, four font variants and the heights of baseline, underline and
 * strike-out; painting relies on these, and the constructor sets a default font so they exist from
 * the start. A paint clears the exposed area and then builds up row after row in layers: cell
 * backgrounds, search matches, selection, cursor, and last the text in runs of like cells. The
 * result tells the caller whether blinking text was met.
 */
#include "platform/terminalview/TerminalPainter.h"

#include "platform/terminal/TerminalEmulator.h"
#include "platform/terminalview/BoxDrawing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

struct Colours {
    QRgb foreground;
    QRgb background;
};

// Halfway from the text colour to the background: what xterm shows for dim (faint) text.
QRgb dimmed(QRgb foreground, QRgb background)
{
    // Each channel is averaged by itself: text at 204 on a background of 30 gives 117. The alpha
    // stays that of the text.
    const auto mix = [](int a, int b) { return (a + b) / 2; };
    return qRgba(mix(qRed(foreground), qRed(background)), mix(qGreen(foreground), qGreen(background)),
                 mix(qBlue(foreground), qBlue(background)), qAlpha(foreground));
}

// The swap for reverse comes before dimming, so dim text fades towards the background it is really
// shown on.
Colours coloursOf(const TerminalCell& cell)
{
    Colours colours =
        cell.reverse ? Colours{cell.background, cell.foreground} : Colours{cell.foreground, cell.background};
    if (cell.dim)
        colours.foreground = dimmed(colours.foreground, colours.background);
    return colours;
}

// Appends the cell's characters; returns whether it has any ink.
bool appendChars(QString& text, const TerminalCell& cell)
{
    // A blank cell still adds a space, since a run must keep one character per column for the text
    // after it to stay in place.
    if (cell.isBlank()) {
        text += QLatin1Char(' ');
        return false;
    }
    // The characters after the first belong to the same cell, and a zero ends them early. Those
    // beyond U+FFFF need two QChars.
    for (char32_t ch : cell.chars) {
        if (ch == 0)
            break;
        if (QChar::requiresSurrogates(ch)) {
            text += QChar(QChar::highSurrogate(ch));
            text += QChar(QChar::lowSurrogate(ch));
        } else {
            text += QChar(static_cast<char16_t>(ch));
        }
    }
    return cell.chars[0] != U' ';
}

// A line-drawing or block character alone in its cell, drawn as a shape rather than a glyph.
bool isShape(const TerminalCell& cell)
{
    // With a second character in the cell the pair goes to the font instead, as BoxDrawing takes
    // only one.
    return BoxDrawing::covers(cell.chars[0]) && cell.chars[1] == 0;
}

} // namespace

// paint divides by the cell height, so a font has to be set before the first call.
TerminalPainter::TerminalPainter()
{
    setFont(defaultFont());
}

QFont TerminalPainter::defaultFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("monospace"), QStringLiteral("Menlo"), QStringLiteral("Monaco"),
                      QStringLiteral("Consolas"), QStringLiteral("Liberation Mono"), QStringLiteral("Courier New"),
                      QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("Noto Sans Mono CJK TC"),
                      QStringLiteral("Noto Sans Mono CJK KR"), QStringLiteral("Noto Sans Mono CJK JP"),
                      QStringLiteral("Noto Sans Mono CJK HK"), QStringLiteral("Noto Color Emoji"),
                      QStringLiteral("Noto Sans Symbols"), QStringLiteral("monospace"), QStringLiteral("sans-serif")});
    // Steers the font matching towards a fixed-width face when none of the families is installed.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(FontPixelSize);
    // Kerning would shift pairs of letters off the column grid.
    font.setKerning(false);
    return font;
}

void TerminalPainter::setFont(const QFont& font)
{
    // A copy, so the loop below can overwrite m_fonts even if the argument refers to one of them.
    const QFont base = font;
    // pixelSize() is -1 for a font sized in points; the font's line height stands in then.
    const qreal pixelSize = base.pixelSize() > 0 ? base.pixelSize() : QFontMetricsF(base).height();
    const QFontMetricsF metrics(base);
    // Rounded up to whole pixels, so 8.4 becomes 9. The 0.01 keeps an advance that is a hair over
    // a whole number, such as 8.005, from costing a full extra pixel per column.
    const int width = std::max(1, static_cast<int>(std::ceil(metrics.horizontalAdvance(QLatin1Char('M')) - 0.01)));
    const int height = std::max(1, static_cast<int>(std::lround(pixelSize * LineHeight)));
    // The line height factor may ask for less than the font needs; the cell never gets lower than
    // the font's own line.
    m_cell = QSize(width, std::max(height, static_cast<int>(std::ceil(metrics.height()))));

    for (int i = 0; i < 4; ++i) {
        // Bit 0 of the index is bold and bit 1 italic, the same coding fontFor uses to pick a
        // variant.
        QFont f = base;
        f.setBold(i & 1);
        f.setItalic(i & 2);
        // Stretch each glyph's advance to the whole-pixel cell so runs of text keep to the grid.
        const qreal advance = QFontMetricsF(f).horizontalAdvance(QLatin1Char('M'));
        // An advance of 8.4 in a 9 pixel cell gets 0.6 added after each character. It is measured
        // per variant, as bold or italic may have another advance; a wider one gets a negative
        // spacing.
        f.setLetterSpacing(QFont::AbsoluteSpacing, m_cell.width() - advance);
        m_fonts[static_cast<size_t>(i)] = f;
    }
    // Centre the font's own line inside the taller cell.
    m_baseline = (m_cell.height() - metrics.height()) / 2 + metrics.ascent();
    // Measured from the top of the cell. The underline lies at least one pixel below the baseline
    // so it does not run into the letters; the strike-out lies above it.
    m_underline = m_baseline + std::max<qreal>(1, metrics.underlinePos());
    m_strike = m_baseline - metrics.strikeOutPos();
    m_lineWidth = std::max<qreal>(1, metrics.lineWidth());
    // Forgets what the previous font could show: 0 means not asked yet, 1 present, 2 absent, with
    // one entry for each code up to U+FFFF.
    m_glyphKnown.assign(0x10000, 0);
}

const QFont& TerminalPainter::fontFor(const TerminalCell& cell) const
{
    return m_fonts[static_cast<size_t>((cell.bold ? 1 : 0) | (cell.italic ? 2 : 0))];
}

// Asks the font once per character and remembers the answer, also from const methods. Only the
// regular variant is asked, and its answer serves bold and italic too. Characters past the table
// count as absent, which merely means they are drawn one by one.
bool TerminalPainter::inPrimaryFont(char32_t ch) const
{
    if (ch >= 0x10000)
        return false;
    quint8& known = m_glyphKnown[ch];
    if (known == 0)
        known = QFontMetricsF(m_fonts[0]).inFontUcs4(ch) ? 1 : 2;
    return known == 1;
}

bool TerminalPainter::paint(QPainter& painter, const TerminalEmulator& emulator, const Frame& frame,
                            const QRect& exposed) const
{
    // Has to come first: paintRow leaves out cells with the default background and relies on this
    // fill.
    painter.fillRect(exposed, QColor::fromRgba(emulator.palette().background));
    const int firstRow = std::max(0, exposed.top() / m_cell.height());
    // QRect::bottom() is the last pixel inside, so an area of pixels 0 to 39 with 20 pixel cells
    // gives rows 0 and 1, not 2. A row that is touched at all is painted in full.
    const int lastRow = std::min(emulator.rows() - 1, exposed.bottom() / m_cell.height());
    bool blinking = false;
    for (int row = firstRow; row <= lastRow; ++row)
        blinking |= paintRow(painter, emulator, frame, row);
    return blinking;
}

bool TerminalPainter::paintRow(QPainter& painter, const TerminalEmulator& emulator, const Frame& frame, int row) const
{
    // Rows count from the top of the view, lines from the oldest one in the store. A row with no
    // line behind it stays plain background.
    const int line = frame.topLine + row;
    if (line < 0 || line >= emulator.lineCount())
        return false;
    const TerminalPalette& palette = emulator.palette();
    const int columns = emulator.columns();
    const int cw = m_cell.width();
    const int ch = m_cell.height();
    const int y = row * ch;

    // Read once up front, because the passes below look at the same cells several times.
    std::vector<TerminalCell> cells(static_cast<size_t>(columns));
    for (int column = 0; column < columns; ++column)
        cells[static_cast<size_t>(column)] = emulator.cell(line, column);

    // Backgrounds, merged into runs; the default one is already there.
    for (int column = 0; column < columns;) {
        const QRgb bg = coloursOf(cells[static_cast<size_t>(column)]).background;
        int end = column + 1;
        while (end < columns && coloursOf(cells[static_cast<size_t>(end)]).background == bg)
            ++end;
        if (bg != palette.background)
            painter.fillRect(column * cw, y, (end - column) * cw, ch, QColor::fromRgba(bg));
        column = end;
    }

    // Search matches: their own background and dark text, so they read on any colour scheme.
    // 0 no match, 1 a match, 2 the current match.
    std::vector<quint8> hit;
    for (const Frame::Hit& h : frame.hits) {
        if (line < h.start.y() || line > h.end.y())
            continue;
        if (hit.empty())
            hit.assign(static_cast<size_t>(columns), 0);
        // Clamped because these columns index `hit`; a match reaching past the row is cut at its
        // edge.
        const int start = std::clamp(line == h.start.y() ? h.start.x() : 0, 0, columns);
        const int end = std::clamp(line == h.end.y() ? h.end.x() : columns, 0, columns);
        for (int column = start; column < end; ++column)
            hit[static_cast<size_t>(column)] = h.current ? 2 : 1;
        if (end > start) {
            const QRgb bg = h.current ? palette.currentSearchHitBackground : palette.searchHitBackground;
            painter.fillRect(start * cw, y, (end - start) * cw, ch, QColor::fromRgba(bg));
        }
    }

    // Selection, under the text so the text stays readable.
    const QPoint from = frame.selectionStart;
    const QPoint to = frame.selectionEnd;
    // Equal ends mean no selection. The start has to be the earlier place: with the two in reverse
    // order on different lines no row qualifies. The end column is not included.
    if (from != to && line >= from.y() && line <= to.y()) {
        const int start = line == from.y() ? from.x() : 0;
        const int end = line == to.y() ? to.x() : columns;
        if (end > start)
            painter.fillRect(start * cw, y, (end - start) * cw, ch, QColor::fromRgba(palette.selection));
    }

    // Block cursor; the character under it is drawn in the background colour to stand out.
    // Without the focus it is an outline and the character keeps its own colour.
    int cursorColumn = -1;
    const QPoint cursor = emulator.cursorPosition();
    if (frame.cursorShown && emulator.cursorVisible() && line == emulator.scrollbackLines() + cursor.y()) {
        // A cursor standing past the last column is shown on the last cell.
        const int column = std::clamp(cursor.x(), 0, columns - 1);
        const int width = cells[static_cast<size_t>(column)].width == 2 ? 2 : 1;
        if (frame.cursorFocused) {
            cursorColumn = column;
            painter.fillRect(column * cw, y, width * cw, ch, QColor::fromRgba(palette.cursor));
        } else {
            // A pen paints half its width to either side of the path, so the rectangle is inset by
            // that half to keep the outline within the cell.
            const qreal half = m_lineWidth / 2;
            painter.setPen(QPen(QColor::fromRgba(palette.cursor), m_lineWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(column * cw + half, y + half, width * cw - m_lineWidth, ch - m_lineWidth));
        }
    }

    // Order matters here: the cursor's block wins over a match, and a match over the cell's own
    // colours, following which background was painted last.
    const auto textColour = [&](int column) {
        const TerminalCell& c = cells[static_cast<size_t>(column)];
        if (column == cursorColumn)
            return palette.background;
        if (!hit.empty() && hit[static_cast<size_t>(column)] != 0)
            return palette.searchHitForeground;
        return coloursOf(c).foreground;
    };
    const auto decorate = [&](const TerminalCell& c, QRgb colour, int x, int width) {
        if ((!c.underline && !c.strike) || c.concealed)
            return;
        painter.setPen(QPen(QColor::fromRgba(colour), m_lineWidth));
        if (c.underline)
            painter.drawLine(QPointF(x, y + m_underline), QPointF(x + width, y + m_underline));
        if (c.strike)
            painter.drawLine(QPointF(x, y + m_strike), QPointF(x + width, y + m_strike));
    };
    // A cell that must be drawn on its own: wide, outside the primary font, or the cursor's.
    const auto alone = [&](int column) {
        const TerminalCell& c = cells[static_cast<size_t>(column)];
        // The letter spacing fits only the primary font's advance. A glyph from another font, or
        // one with combining marks, could push everything after it off the grid, so it is placed
        // at its own column and the next run starts afresh.
        return column == cursorColumn || c.width != 1 || isShape(c) ||
               (!c.isBlank() && (c.chars[1] != 0 || !inPrimaryFont(c.chars[0])));
    };

    bool blinking = false;
    QString run;
    for (int column = 0; column < columns;) {
        const TerminalCell& first = cells[static_cast<size_t>(column)];
        // The second half of a wide character, which was already drawn from its first cell.
        if (first.width == 0) {
            ++column;
            continue;
        }
        const QRgb colour = textColour(column);
        int end = column + 1;
        run.clear();
        bool ink = appendChars(run, first);
        if (!alone(column)) {
            while (end < columns) {
                const TerminalCell& next = cells[static_cast<size_t>(end)];
                // The whole run is drawn with the first cell's font, colour and lines, so all of
                // these must match. The background may differ, as it is already painted. A plain
                // "ls -l" is one run; a focused cursor on its space splits it into "ls", the space
                // and "-l".
                if (alone(end) || textColour(end) != colour || next.bold != first.bold || next.italic != first.italic ||
                    next.underline != first.underline || next.strike != first.strike ||
                    next.concealed != first.concealed || next.blink != first.blink)
                    break;
                ink |= appendChars(run, next);
                ++end;
            }
        } else if (first.width == 2) {
            end = column + 2;
        }
        const int x = column * cw;
        const int width = (end - column) * cw;
        // Taken before the blinkOff test, so the answer is the same in both phases of the blink.
        // Blinking spaces do not count.
        blinking |= first.blink && ink;
        if (first.concealed || (first.blink && frame.blinkOff)) {
            // Concealed text takes its place (a copy finds it) but shows only its background.
        } else if (isShape(first)) {
            // The width covers two cells for a wide character, and the shape is stretched over
            // both.
            BoxDrawing::draw(painter, QRect(x, y, width, ch), first.chars[0], colour);
        } else if (ink) {
            painter.setFont(fontFor(first));
            painter.setPen(QColor::fromRgba(colour));
            painter.drawText(QPointF(x, y + m_baseline), run);
        }
        // Also reached for runs of blanks, so an underline carries on through the spaces between
        // words.
        decorate(first, colour, x, width);
        column = end;
    }
    return blinking;
}
