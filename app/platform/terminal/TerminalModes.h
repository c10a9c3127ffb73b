#pragma once

#include <QtGlobal>

// The modes a host switches on and off that change what the user's keys and pastes must send.
struct TerminalModes {
    bool applicationCursorKeys = false; // DECCKM: cursor keys and Home/End send SS3 instead of CSI
    bool alternateScreen = false;       // full-screen programs draw on a second screen without scrollback
    bool bracketedPaste = false;        // pasted text travels between ESC[200~ and ESC[201~
    bool newLineMode = false;           // LNM: Enter sends CR LF, a received LF also returns the carriage
    // What the host asked to hear of the mouse (1000 clicks, 1002 drags too, 1003 every move); how
    // the reports are written (X10, 1006 SGR, 1015) is libvterm's to follow.
    enum class Mouse : quint8 { None, Clicks, Drags, Moves };
    Mouse mouse = Mouse::None;

    bool operator==(const TerminalModes&) const = default;
};
