#pragma once

#include <QRgb>

#include <array>

// The colour scheme of the terminal: default text and background, the 16 ANSI colours that the
// first 16 entries of the 256-colour table map to, and the overlay colours the view paints with.
struct TerminalPalette {
    QRgb foreground = 0xFFCCCCCC;
    QRgb background = 0xFF1E1E1E;
    QRgb cursor = 0xAAAEAFAD;
    QRgb selection = 0xAAAEAFAD;
    QRgb searchHitBackground = 0xFFFFFF2B;
    QRgb searchHitForeground = 0xFF000000;
    QRgb currentSearchHitBackground = 0xFF31FF26;
    // black, red, green, yellow, blue, magenta, cyan, white, then their bright forms
    std::array<QRgb, 16> ansi = {0xFF000000, 0xFFCD3131, 0xFF0DBC79, 0xFFE5E510, 0xFF2472C8, 0xFFBC3FBC,
                                 0xFF11A8CD, 0xFFE5E5E5, 0xFF666666, 0xFFF14C4C, 0xFF23D18B, 0xFFF5F543,
                                 0xFF3B8EEA, 0xFFD670D6, 0xFF29B8DB, 0xFFFFFFFF};

    // An entry of the xterm 256-colour table: the ANSI colours, the 6x6x6 cube, the grey ramp.
    QRgb indexed(int index) const;
};
