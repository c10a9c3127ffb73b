#pragma once

#include "platform/terminal/KeyboardMode.h"
#include "platform/terminal/TerminalModes.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <Qt>

// The on-screen Ctrl, Alt and Shift of one terminal session, and the key translation that merges
// them with the physical keyboard. A flag applies to the next key press only: every press that
// goes through call() switches all three off again, whether or not it produced anything.
class VirtualKeyboard : public QObject {
    Q_OBJECT
public:
    explicit VirtualKeyboard(QObject* parent = nullptr);

    bool ctrl() const { return m_ctrl; }
    bool alt() const { return m_alt; }
    bool shift() const { return m_shift; }
    // Each setter announces only a real change.
    void setCtrl(bool on);
    void setAlt(bool on);
    void setShift(bool on);

    // The modifiers that count for a key press: those held on the physical keyboard plus the
    // on-screen ones that are on.
    Qt::KeyboardModifiers merged(Qt::KeyboardModifiers physical) const;

    // One key press: the bytes for the shell (the default key table, then Ctrl+letter, then
    // Alt+letter, with the merged modifiers), or empty to let the key's typed text through.
    // Resets the on-screen flags afterwards.
    QByteArray call(int qtKey, Qt::KeyboardModifiers physical, const TerminalModes& modes);
    // The same in keyboard mode `mode`: while an on-screen flag is on, the press is translated as
    // above in either mode; otherwise the terminal mode hands it to that mode's chain, which
    // needs the key's typed text.
    QByteArray call(int qtKey, Qt::KeyboardModifiers physical, const TerminalModes& modes, KeyboardMode mode,
                    const QString& typed);

    // All three off; announces even when they already were.
    void resetKeys();

    void notifyListeners() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    void set(bool& flag, bool on);

    bool m_ctrl = false;
    bool m_alt = false;
    bool m_shift = false;
};
