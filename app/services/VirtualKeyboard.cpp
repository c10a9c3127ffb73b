/*
 * Combines three on-screen modifier flags with the physical ones to translate a key press, then
 * clears them. Both call() forms finish through resetKeys(), so listeners hear of each press, even
 * one made with no flag on.
 */
#include "services/VirtualKeyboard.h"

#include "platform/terminal/KeyEncoder.h"

VirtualKeyboard::VirtualKeyboard(QObject* parent) : QObject(parent) {}

void VirtualKeyboard::set(bool& flag, bool on)
{
    if (flag == on)
        return;
    flag = on;
    notifyListeners();
}

void VirtualKeyboard::setCtrl(bool on)
{
    set(m_ctrl, on);
}
void VirtualKeyboard::setAlt(bool on)
{
    set(m_alt, on);
}
void VirtualKeyboard::setShift(bool on)
{
    set(m_shift, on);
}

Qt::KeyboardModifiers VirtualKeyboard::merged(Qt::KeyboardModifiers physical) const
{
    // Flags only add: physical Shift with on-screen Ctrl gives Ctrl+Shift, and a flag that is off
    // leaves a held key in force.
    Qt::KeyboardModifiers result = physical;
    if (m_ctrl)
        result |= Qt::ControlModifier;
    if (m_alt)
        result |= Qt::AltModifier;
    if (m_shift)
        result |= Qt::ShiftModifier;
    return result;
}

QByteArray VirtualKeyboard::call(int qtKey, Qt::KeyboardModifiers physical, const TerminalModes& modes)
{
    // Encoding comes before the reset because merged() reads the flags.
    const QByteArray result = KeyEncoder::encode(qtKey, merged(physical), modes);
    resetKeys();
    return result;
}

QByteArray VirtualKeyboard::call(int qtKey, Qt::KeyboardModifiers physical, const TerminalModes& modes,
                                 KeyboardMode mode, const QString& typed)
{
    // The other call() also does the reset, so this path announces once.
    if (mode == KeyboardMode::Standard || m_ctrl || m_alt || m_shift)
        return call(qtKey, physical, modes);
    const QByteArray result = KeyEncoder::encodeTerminal(qtKey, physical, typed, modes);
    resetKeys();
    return result;
}

void VirtualKeyboard::resetKeys()
{
    m_ctrl = false;
    m_alt = false;
    m_shift = false;
    notifyListeners();
}
