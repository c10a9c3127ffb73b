#pragma once

#include "platform/terminal/KeyboardMode.h"
#include "platform/terminal/TerminalModes.h"

#include <QByteArray>
#include <QString>
#include <Qt>

// Turns one key press into the bytes an xterm-256color terminal sends for it. Pure functions of
// (key, modifiers, modes), so the whole table can be checked without a window or a host.
//
// Where xterm adds a modifier parameter to a sequence it is 1 + Shift(1) + Alt(2) + Ctrl(4): 2 for
// Shift, 3 Alt, 4 Shift+Alt, 5 Ctrl, 6 Shift+Ctrl, 7 Alt+Ctrl, 8 all three. Meta and the keypad
// flag are ignored.
class KeyEncoder {
public:
    // The default key table alone: cursor keys, Home, End, Page Up/Down, Insert, Delete, F1-F12,
    // Enter, Tab, Backspace, Escape and Ctrl+Space. Empty when the key has no entry.
    static QByteArray tableEntry(int qtKey, Qt::KeyboardModifiers modifiers, const TerminalModes& modes);

    // The whole chain: the table, then Ctrl+letter (codes 1-26), then Alt+letter (ESC and the
    // upper-case letter). Empty means "no translation": the caller lets the typed text through.
    static QByteArray encode(int qtKey, Qt::KeyboardModifiers modifiers, const TerminalModes& modes);

    // The terminal keyboard mode's chain: the table, then Ctrl on any key that has a control
    // character (letters with or without Shift, Space and 2 give NUL, 3-7 and [ \ ] ^ _ / give
    // ESC to US, 8 and ? give DEL), with ESC in front when Alt is held too; then Alt on anything
    // else that types: ESC and `typed` (the key's text, case kept).
    static QByteArray encodeTerminal(int qtKey, Qt::KeyboardModifiers modifiers, const QString& typed,
                                     const TerminalModes& modes);

    // The chain of `mode`.
    static QByteArray encode(KeyboardMode mode, int qtKey, Qt::KeyboardModifiers modifiers, const QString& typed,
                             const TerminalModes& modes)
    {
        return mode == KeyboardMode::Terminal ? encodeTerminal(qtKey, modifiers, typed, modes)
                                              : encode(qtKey, modifiers, modes);
    }

    // 1 when no modifier counts, otherwise 2-8 as above.
    static int modifierParameter(Qt::KeyboardModifiers modifiers);
};
