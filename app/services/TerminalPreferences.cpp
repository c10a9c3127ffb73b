/*
 * Maps the keyboard mode to and from a string in the preference store. Only reading checks that
 * the store is open; setKeyboardMode() leaves that to its caller.
 */
#include "services/TerminalPreferences.h"

#include "services/LocalStorage.h"

KeyboardMode TerminalPreferences::keyboardMode()
{
    if (!LocalStorage::isOpen())
        return KeyboardMode::Standard;
    const std::optional<QString> value = LocalStorage::prefs().getString(QString::fromLatin1(KeyboardModeKey));
    // Surrounding spaces are ignored but case counts: " terminal " gives Terminal, "TERMINAL"
    // gives Standard.
    return value && value->trimmed() == QLatin1String(Terminal) ? KeyboardMode::Terminal : KeyboardMode::Standard;
}

void TerminalPreferences::setKeyboardMode(KeyboardMode mode)
{
    LocalStorage::prefs().setString(QString::fromLatin1(KeyboardModeKey),
                                    QString::fromLatin1(mode == KeyboardMode::Terminal ? Terminal : Standard));
}
