#pragma once

#include "platform/terminal/TerminalPalette.h"

#include <QByteArray>

#include <optional>

// xterm's colour queries (OSC 4, 10, 11 and 12 with "?" in place of a colour), answered from the
// palette the way xterm answers them ("ESC]11;rgb:1e1e/1e1e/1e1e ST"). Programs such as vim ask
// for the background to pick their light or dark colours.
class ColourQuery {
public:
    // The answer to the OSC command `command` (what stood between "ESC]" and its end): empty when
    // it asked nothing (it set a colour, say); no value when it is no colour command at all.
    static std::optional<QByteArray> answer(const QByteArray& command, const TerminalPalette& palette);
};
