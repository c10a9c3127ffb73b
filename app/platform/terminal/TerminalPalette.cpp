#include "platform/terminal/TerminalPalette.h"

QRgb TerminalPalette::indexed(int index) const
{
    if (index < 0 || index > 255)
        return foreground;
    if (index < 16)
        return ansi[static_cast<size_t>(index)];
    if (index < 232) {
        // xterm's cube does not step evenly: 0, then 95 and 40 more per level.
        const auto level = [](int v) { return v == 0 ? 0 : 55 + 40 * v; };
        const int i = index - 16;
        return qRgb(level(i / 36), level((i / 6) % 6), level(i % 6));
    }
    const int grey = 8 + 10 * (index - 232);
    return qRgb(grey, grey, grey);
}
