/*
 * Maps a key press and its modifiers to the bytes sent to the host. Both chains ask the same key
 * table first and stop if it gives anything; only then do they differ, one taking a letter with
 * Ctrl or Alt alone, the other any key that has a control character and, with Alt, whatever was
 * typed. An empty array means "not handled" at each stage, so a key that sends NUL has to return
 * an array of size one. Nothing is kept between calls.
 */
#include "platform/terminal/KeyEncoder.h"

namespace {

constexpr char Esc = '\x1b';

// Masks out Meta and the keypad flag, so that the exact comparisons with one modifier in encode
// still match when such a bit is set.
Qt::KeyboardModifiers relevant(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
}

// Cursor keys and Home/End: CSI or, in application cursor mode, SS3; a modifier forces CSI 1;m.
QByteArray cursorKey(char final, int parameter, const TerminalModes& modes)
{
    // 1 stands for no modifier. Ctrl+Up arrives as 5 and gives ESC[1;5A, in application cursor
    // mode too.
    if (parameter > 1)
        return QByteArray("\x1b[1;") + QByteArray::number(parameter) + final;
    return QByteArray(1, Esc) + (modes.applicationCursorKeys ? 'O' : '[') + final;
}

// Editing keys and F5-F12: CSI n ~, or CSI n;m ~ with a modifier.
QByteArray tildeKey(int number, int parameter)
{
    QByteArray out = QByteArray("\x1b[") + QByteArray::number(number);
    // Shift+Delete comes in as 3 and 2 and gives ESC[3;2~; Delete alone gives ESC[3~.
    if (parameter > 1)
        out += ';' + QByteArray::number(parameter);
    return out + '~';
}

// F1-F4 are SS3 P-S unmodified, CSI 1;m P-S with a modifier.
QByteArray pfKey(char final, int parameter)
{
    if (parameter > 1)
        return QByteArray("\x1b[1;") + QByteArray::number(parameter) + final;
    return QByteArray("\x1bO") + final;
}

QByteArray withAlt(QByteArray bytes, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::AltModifier)
        bytes.prepend(Esc);
    return bytes;
}

} // namespace

int KeyEncoder::modifierParameter(Qt::KeyboardModifiers modifiers)
{
    // Each modifier adds its own power of two, so no two combinations share a sum: Shift+Ctrl is 1
    // + 1 + 4 = 6.
    int parameter = 1;
    if (modifiers & Qt::ShiftModifier)
        parameter += 1;
    if (modifiers & Qt::AltModifier)
        parameter += 2;
    if (modifiers & Qt::ControlModifier)
        parameter += 4;
    return parameter;
}

QByteArray KeyEncoder::tableEntry(int qtKey, Qt::KeyboardModifiers modifiers, const TerminalModes& modes)
{
    modifiers = relevant(modifiers);
    const int parameter = modifierParameter(modifiers);

    switch (qtKey) {
    case Qt::Key_Up:
        return cursorKey('A', parameter, modes);
    case Qt::Key_Down:
        return cursorKey('B', parameter, modes);
    case Qt::Key_Right:
        return cursorKey('C', parameter, modes);
    case Qt::Key_Left:
        return cursorKey('D', parameter, modes);
    case Qt::Key_Home:
        return cursorKey('H', parameter, modes);
    case Qt::Key_End:
        return cursorKey('F', parameter, modes);
    case Qt::Key_Insert:
        return tildeKey(2, parameter);
    case Qt::Key_Delete:
        return tildeKey(3, parameter);
    case Qt::Key_PageUp:
        return tildeKey(5, parameter);
    case Qt::Key_PageDown:
        return tildeKey(6, parameter);
    case Qt::Key_F1:
        return pfKey('P', parameter);
    case Qt::Key_F2:
        return pfKey('Q', parameter);
    case Qt::Key_F3:
        return pfKey('R', parameter);
    case Qt::Key_F4:
        return pfKey('S', parameter);
    case Qt::Key_F5:
        // The numbers from here to F12 skip 16 and 22, so they can't be derived from the key code
        // by a fixed offset.
        return tildeKey(15, parameter);
    case Qt::Key_F6:
        return tildeKey(17, parameter);
    case Qt::Key_F7:
        return tildeKey(18, parameter);
    case Qt::Key_F8:
        return tildeKey(19, parameter);
    case Qt::Key_F9:
        return tildeKey(20, parameter);
    case Qt::Key_F10:
        return tildeKey(21, parameter);
    case Qt::Key_F11:
        return tildeKey(23, parameter);
    case Qt::Key_F12:
        return tildeKey(24, parameter);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Shift and Ctrl make no difference to Enter; Alt puts a single ESC before the whole CR or
        // CR LF.
        return withAlt(modes.newLineMode ? QByteArray("\r\n") : QByteArray("\r"), modifiers);
    case Qt::Key_Tab:
        // Shift is tested before Alt, so Alt+Shift+Tab gives ESC[Z without a further ESC.
        if (modifiers & Qt::ShiftModifier)
            return QByteArray("\x1b[Z");
        return withAlt(QByteArray("\t"), modifiers);
    case Qt::Key_Backtab: // what Qt reports for Shift+Tab
        return QByteArray("\x1b[Z");
    case Qt::Key_Backspace:
        // DEL is what xterm-256color's kbs says; Ctrl+Backspace gives BS so shells can tell them apart.
        return withAlt(QByteArray(1, (modifiers & Qt::ControlModifier) ? '\x08' : '\x7f'), modifiers);
    case Qt::Key_Escape:
        return withAlt(QByteArray(1, Esc), modifiers);
    case Qt::Key_Space:
        // The count constructor makes a one-byte array holding NUL, which isEmpty() does not take
        // for empty, so the callers accept it. Without Ctrl, Space has no entry and goes on as
        // text.
        if (modifiers & Qt::ControlModifier)
            return withAlt(QByteArray(1, '\0'), modifiers);
        return {};
    default:
        return {};
    }
}

QByteArray KeyEncoder::encode(int qtKey, Qt::KeyboardModifiers modifiers, const TerminalModes& modes)
{
    QByteArray bytes = tableEntry(qtKey, modifiers, modes);
    if (!bytes.isEmpty())
        return bytes;

    const bool letter = qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z;
    if (!letter)
        return {};
    modifiers = relevant(modifiers);
    // Qt's letter keys have upper-case ASCII codes: Ctrl+C is 0x43 - 0x41 + 1 = 3. The equality
    // test leaves Ctrl+Shift+C and Ctrl+Alt+C without a translation.
    if (modifiers == Qt::ControlModifier)
        return QByteArray(1, static_cast<char>(qtKey - Qt::Key_A + 1));
    if (modifiers == Qt::AltModifier)
        return QByteArray(1, Esc) + static_cast<char>(qtKey);
    return {};
}

namespace {

// The control character xterm sends for Ctrl with this key, or -1 when it has none.
int controlCharacter(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey - Qt::Key_A + 1;
    switch (qtKey) {
    case Qt::Key_Space:
    case Qt::Key_2:
    case Qt::Key_At:
        return 0;
    case Qt::Key_3:
    case Qt::Key_BracketLeft:
        return 27;
    case Qt::Key_4:
    case Qt::Key_Backslash:
        return 28;
    case Qt::Key_5:
    case Qt::Key_BracketRight:
        return 29;
    case Qt::Key_6:
    case Qt::Key_AsciiCircum:
        return 30;
    case Qt::Key_7:
    case Qt::Key_Slash:
    case Qt::Key_Underscore:
    case Qt::Key_Minus:
        return 31;
    case Qt::Key_8:
    case Qt::Key_Question:
        return 127;
    default:
        // Negative because 0 is a real answer, NUL.
        return -1;
    }
}

} // namespace

QByteArray KeyEncoder::encodeTerminal(int qtKey, Qt::KeyboardModifiers modifiers, const QString& typed,
                                      const TerminalModes& modes)
{
    QByteArray bytes = tableEntry(qtKey, modifiers, modes);
    if (!bytes.isEmpty())
        return bytes;
    modifiers = relevant(modifiers);
    const bool alt = modifiers & Qt::AltModifier;
    if (modifiers & Qt::ControlModifier) {
        // Shift isn't consulted, so Ctrl+Shift+C gives 3 just as Ctrl+C does. A key with no
        // control character falls through: with Alt it can still go out as ESC and its text,
        // without Alt the result is empty.
        const int control = controlCharacter(qtKey);
        if (control >= 0)
            return withAlt(QByteArray(1, static_cast<char>(control)), modifiers);
    }
    if (!alt)
        return {};
    QString text = typed;
    // A text of control characters is Qt's own reading of Ctrl: the key stands for itself then.
    if (text.isEmpty() || text.front().isNonCharacter() || text.front() < QLatin1Char(' ')) {
        // The key code is the same for both cases, so Shift decides: Alt+A with no text gives 0x41
        // - 0x41 + 0x61, which is 'a'.
        if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
            text = QChar(static_cast<char16_t>((modifiers & Qt::ShiftModifier) ? qtKey : qtKey - Qt::Key_A + 'a'));
        else if (qtKey >= Qt::Key_Space && qtKey <= Qt::Key_AsciiTilde)
            text = QChar(static_cast<char16_t>(qtKey));
        else
            return {};
    }
    // More than one byte can follow the ESC: é goes out as ESC C3 A9.
    return QByteArray(1, Esc) + text.toUtf8();
}
