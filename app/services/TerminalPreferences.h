#pragma once

#include "platform/terminal/KeyboardMode.h"

#include <QString>

// The user's terminal settings in the preference store (LocalStorage).
class TerminalPreferences {
public:
    // Key of the keyboard mode; its values are "standard" (the default, also for a missing or
    // unknown value) and "terminal".
    static constexpr const char* KeyboardModeKey = "terminalKeyboardMode";
    static constexpr const char* Standard = "standard";
    static constexpr const char* Terminal = "terminal";

    static KeyboardMode keyboardMode();
    static void setKeyboardMode(KeyboardMode mode);
};
