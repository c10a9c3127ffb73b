#pragma once

// The modes a host switches on and off that change what the user's keys and pastes must send.
struct TerminalModes {
    bool applicationCursorKeys = false; // DECCKM: cursor keys and Home/End send SS3 instead of CSI
    bool alternateScreen = false;       // full-screen programs draw on a second screen without scrollback
    bool bracketedPaste = false;        // pasted text travels between ESC[200~ and ESC[201~
    bool newLineMode = false;           // LNM: Enter sends CR LF, a received LF also returns the carriage

    bool operator==(const TerminalModes&) const = default;
};
