#pragma once

#include <QRgb>
#include <QString>

#include <array>

// One character cell as a painter needs it: colours already resolved through the palette, so the
// view never has to know how the host chose them (16 colours, 256 colours or true colour).
struct TerminalCell {
    static constexpr int MaxChars = 6;

    // The base character followed by its combining marks; a 0 ends the list. All 0: a blank cell.
    std::array<char32_t, MaxChars> chars{};
    QRgb foreground = 0;
    QRgb background = 0;
    // 1 for an ordinary cell, 2 for the left half of a wide character, 0 for the right half it covers.
    quint8 width = 1;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool reverse = false;
    bool strike = false;
    bool dim = false;       // SGR 2: drawn in a colour halfway to the background
    bool concealed = false; // SGR 8: the text is there (copy finds it) but not drawn
    bool blink = false;

    bool isBlank() const { return chars[0] == 0; }

    QString text() const
    {
        int count = 0;
        while (count < MaxChars && chars[count] != 0)
            ++count;
        return QString::fromUcs4(chars.data(), count);
    }
};
