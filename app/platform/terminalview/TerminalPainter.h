#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <vector>

class QPainter;
class TerminalEmulator;
struct TerminalCell;

// Draws the cells of a TerminalEmulator on a fixed grid: backgrounds, search matches, the
// selection, the block cursor, then the text. Every cell is exactly one cell wide on screen (two for a wide
// character), whatever the font's own advance, so the text always lines up with its colours.
class TerminalPainter {
public:
    // What one paint shows: which store lines, which part is selected, whether the cursor shows.
    struct Frame {
        int topLine = 0; // store line drawn in the first row
        // Selection on store lines, from `selectionStart` up to but not including `selectionEnd`
        // (x = column, y = line); nothing is selected when they are equal.
        QPoint selectionStart;
        QPoint selectionEnd;
        bool cursorShown = true;
        // Without the keyboard focus the cursor is drawn as an outline, so the user sees where
        // the keys would not go.
        bool cursorFocused = true;
        // Blinking text (SGR 5) is drawn in its "on" phase, or only its background in the other.
        bool blinkOff = false;
        // Search matches on store lines, each from `start` up to but not including `end`
        // (x = column, y = line), in order; `current` is the one the user is on.
        struct Hit {
            QPoint start;
            QPoint end;
            bool current = false;
        };
        std::vector<Hit> hits;
    };

    static constexpr int FontPixelSize = 13;
    static constexpr qreal LineHeight = 1.2;

    TerminalPainter();
    // Monospace at 13 px with the fallback chain for symbols, CJK and emoji.
    static QFont defaultFont();

    void setFont(const QFont& font);
    QFont font() const { return m_fonts[0]; }
    QSize cellSize() const { return m_cell; }

    // Returns whether any of the rows drawn holds blinking text (the view then keeps it blinking).
    bool paint(QPainter& painter, const TerminalEmulator& emulator, const Frame& frame, const QRect& exposed) const;

private:
    bool paintRow(QPainter& painter, const TerminalEmulator& emulator, const Frame& frame, int row) const;
    bool inPrimaryFont(char32_t ch) const;
    const QFont& fontFor(const TerminalCell& cell) const;

    std::array<QFont, 4> m_fonts; // regular, bold, italic, bold italic
    QSize m_cell;
    qreal m_baseline = 0;
    qreal m_underline = 0;
    qreal m_strike = 0;
    qreal m_lineWidth = 1;
    // Whether the primary font has a glyph, per BMP code point: 0 unknown, 1 yes, 2 no. Glyphs
    // from fallback fonts have their own advance and are drawn one cell at a time.
    mutable std::vector<quint8> m_glyphKnown;
};
