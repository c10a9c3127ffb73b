/*
 * Checks the bytes that KeyEncoder produces for a key press, from three sides: hand-written tables
 * of expected sequences, a direct check of the modifier number, and a comparison with the encoder
 * inside libvterm. The table-driven tests fetch one row at a time, turn it into a press and
 * compare the result byte for byte, where an empty array means the encoder sends nothing. One
 * table uses the encode overload without typed text, and the other sends each press through both
 * keyboard modes. No state is carried from one press to the next, since modes are built afresh and
 * each libvterm call gets its own terminal.
 */
#include "platform/terminal/KeyEncoder.h"

#include <QTest>

#include <vterm.h>

#include <memory>

namespace {

// These are single enumerators; joining two with | gives Qt::KeyboardModifiers, the type the row
// helpers and the encoder calls work with.
constexpr auto None = Qt::NoModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Alt = Qt::AltModifier;
constexpr auto Ctrl = Qt::ControlModifier;

// Each letter switches on one flag and the order does not matter, so "" gives all three flags
// false and "c" sets only the cursor key flag.
TerminalModes modesOf(const QString& flags)
{
    TerminalModes m;
    m.applicationCursorKeys = flags.contains('c');
    m.newLineMode = flags.contains('n');
    m.alternateScreen = flags.contains('a');
    return m;
}

// libvterm's own keyboard encoder, used as an independent second opinion on the xterm table.
struct VTermFree {
    // Lets unique_ptr release the C handle through vterm_free instead of delete.
    void operator()(VTerm* vt) const { vterm_free(vt); }
};

// Presses one key in a new 24 by 80 terminal and collects what libvterm would write back to the
// program. A terminal per call keeps a cursor key mode set for one press from reaching the next.
QByteArray libvtermEncoding(VTermKey key, int vtermModifiers, bool applicationCursorKeys)
{
    std::unique_ptr<VTerm, VTermFree> vt(vterm_new(24, 80));
    QByteArray out;
    // The lambda captures nothing, so it converts to the plain function pointer the C interface
    // takes; the buffer travels through the user pointer instead. libvterm may deliver a sequence
    // in several pieces, hence append.
    vterm_output_set_callback(
        vt.get(), [](const char* s, size_t n, void* user) { static_cast<QByteArray*>(user)->append(s, qsizetype(n)); },
        &out);
    VTermState* state = vterm_obtain_state(vt.get());
    // The state must be reset before the first use, and before the mode is set below, because a
    // hard reset would put the cursor keys back to normal mode.
    vterm_state_reset(state, 1);
    if (applicationCursorKeys)
        vterm_input_write(vt.get(), "\x1b[?1h", 5);
    // Drops anything written during the set-up, so that only the bytes of the key press are
    // returned.
    out.clear();
    vterm_keyboard_key(vt.get(), key, static_cast<VTermModifier>(vtermModifiers));
    return out;
}

} // namespace

// Qt Test finds the private slots through the meta-object. A slot with a matching _data slot runs
// once per row of that table, the others run once.
class KeyEncoderTest : public QObject {
    Q_OBJECT

private slots:
    void table_data();
    void table();
    void terminalMode_data();
    void terminalMode();
    void modifierParameters();
    void agreesWithLibvtermOnSpecialKeys();
};

void KeyEncoderTest::table_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("modes"); // c application cursor keys, n new-line mode, a alternate screen
    QTest::addColumn<QByteArray>("bytes");

    // The parameter types do the conversion to the exact column types: a lone Shift becomes
    // Qt::KeyboardModifiers, which QFETCH requires. The stream order must follow the addColumn
    // order above. A literal passed as bytes ends at its first NUL, so rows that expect a NUL
    // build a QByteArray with an explicit length.
    const auto row = [](const char* name, int key, Qt::KeyboardModifiers m, const char* modes, QByteArray bytes) {
        QTest::newRow(name) << key << m << QString::fromLatin1(modes) << bytes;
    };
    // Cursor keys: CSI normally, SS3 in application mode, CSI 1;m with a modifier in either mode.
    row("up", Qt::Key_Up, None, "", "\x1b[A");
    row("down", Qt::Key_Down, None, "", "\x1b[B");
    row("right", Qt::Key_Right, None, "", "\x1b[C");
    row("left", Qt::Key_Left, None, "", "\x1b[D");
    row("up app", Qt::Key_Up, None, "c", "\x1bOA");
    row("down app", Qt::Key_Down, None, "c", "\x1bOB");
    row("right app", Qt::Key_Right, None, "c", "\x1bOC");
    row("left app", Qt::Key_Left, None, "c", "\x1bOD");
    // The modifier number is 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl: Shift gives 2, Alt+Ctrl
    // gives 1+2+4 = 7.
    row("up shift", Qt::Key_Up, Shift, "", "\x1b[1;2A");
    row("up alt", Qt::Key_Up, Alt, "", "\x1b[1;3A");
    row("up shift+alt", Qt::Key_Up, Shift | Alt, "", "\x1b[1;4A");
    row("up ctrl", Qt::Key_Up, Ctrl, "", "\x1b[1;5A");
    row("up shift+ctrl", Qt::Key_Up, Shift | Ctrl, "", "\x1b[1;6A");
    row("up alt+ctrl", Qt::Key_Up, Alt | Ctrl, "", "\x1b[1;7A");
    row("up all", Qt::Key_Up, Shift | Alt | Ctrl, "", "\x1b[1;8A");
    row("right ctrl app", Qt::Key_Right, Ctrl, "c", "\x1b[1;5C");
    row("left shift+alt app", Qt::Key_Left, Shift | Alt, "c", "\x1b[1;4D");
    row("alternate screen changes no cursor key", Qt::Key_Up, None, "a", "\x1b[A");
    // Home and End follow the cursor key mode.
    row("home", Qt::Key_Home, None, "", "\x1b[H");
    row("end", Qt::Key_End, None, "", "\x1b[F");
    row("home app", Qt::Key_Home, None, "c", "\x1bOH");
    row("end app", Qt::Key_End, None, "c", "\x1bOF");
    row("home ctrl", Qt::Key_Home, Ctrl, "", "\x1b[1;5H");
    row("end shift app", Qt::Key_End, Shift, "c", "\x1b[1;2F");
    // Editing keys.
    row("insert", Qt::Key_Insert, None, "", "\x1b[2~");
    row("delete", Qt::Key_Delete, None, "", "\x1b[3~");
    row("page up", Qt::Key_PageUp, None, "", "\x1b[5~");
    row("page down", Qt::Key_PageDown, None, "", "\x1b[6~");
    // Here the first number names the key and the modifier comes second, so Shift+Insert is 2;2
    // and Ctrl+Delete is 3;5. Without a modifier the second number is left out.
    row("insert shift", Qt::Key_Insert, Shift, "", "\x1b[2;2~");
    row("delete ctrl", Qt::Key_Delete, Ctrl, "", "\x1b[3;5~");
    row("delete alt+ctrl", Qt::Key_Delete, Alt | Ctrl, "", "\x1b[3;7~");
    row("page up shift", Qt::Key_PageUp, Shift, "", "\x1b[5;2~");
    row("page up alt", Qt::Key_PageUp, Alt, "", "\x1b[5;3~");
    row("page down shift+ctrl", Qt::Key_PageDown, Shift | Ctrl, "", "\x1b[6;6~");
    row("page up all", Qt::Key_PageUp, Shift | Alt | Ctrl, "c", "\x1b[5;8~");
    row("page down app", Qt::Key_PageDown, None, "c", "\x1b[6~");
    // Function keys.
    row("F1", Qt::Key_F1, None, "", "\x1bOP");
    row("F2", Qt::Key_F2, None, "", "\x1bOQ");
    row("F3", Qt::Key_F3, None, "", "\x1bOR");
    row("F4", Qt::Key_F4, None, "", "\x1bOS");
    // The numbers skip 16 and 22, so F5 to F12 cannot be computed from the key with a single
    // offset.
    row("F5", Qt::Key_F5, None, "", "\x1b[15~");
    row("F6", Qt::Key_F6, None, "", "\x1b[17~");
    row("F7", Qt::Key_F7, None, "", "\x1b[18~");
    row("F8", Qt::Key_F8, None, "", "\x1b[19~");
    row("F9", Qt::Key_F9, None, "", "\x1b[20~");
    row("F10", Qt::Key_F10, None, "", "\x1b[21~");
    row("F11", Qt::Key_F11, None, "", "\x1b[23~");
    row("F12", Qt::Key_F12, None, "", "\x1b[24~");
    row("F1 app", Qt::Key_F1, None, "c", "\x1bOP");
    // With a modifier F1 to F4 leave the SS3 form for CSI 1;m, keeping their final letter: P, Q, R
    // or S.
    row("F1 shift", Qt::Key_F1, Shift, "", "\x1b[1;2P");
    row("F2 alt", Qt::Key_F2, Alt, "", "\x1b[1;3Q");
    row("F4 ctrl", Qt::Key_F4, Ctrl, "", "\x1b[1;5S");
    row("F5 shift", Qt::Key_F5, Shift, "", "\x1b[15;2~");
    row("F5 alt", Qt::Key_F5, Alt, "", "\x1b[15;3~");
    row("F5 shift+alt", Qt::Key_F5, Shift | Alt, "", "\x1b[15;4~");
    row("F5 ctrl", Qt::Key_F5, Ctrl, "", "\x1b[15;5~");
    row("F5 shift+ctrl", Qt::Key_F5, Shift | Ctrl, "", "\x1b[15;6~");
    row("F5 alt+ctrl", Qt::Key_F5, Alt | Ctrl, "", "\x1b[15;7~");
    row("F5 all", Qt::Key_F5, Shift | Alt | Ctrl, "", "\x1b[15;8~");
    row("F12 shift+ctrl", Qt::Key_F12, Shift | Ctrl, "", "\x1b[24;6~");
    // Enter, Tab, Backspace, Escape, Space.
    row("enter", Qt::Key_Return, None, "", "\r");
    row("enter new-line mode", Qt::Key_Return, None, "n", "\r\n");
    row("keypad enter", Qt::Key_Enter, Qt::KeypadModifier, "", "\r");
    row("enter alt", Qt::Key_Return, Alt, "", "\x1b\r");
    // Ctrl makes no difference to Enter, whereas Alt puts an ESC in front.
    row("enter ctrl", Qt::Key_Return, Ctrl, "", "\r");
    row("tab", Qt::Key_Tab, None, "", "\t");
    row("tab shift", Qt::Key_Tab, Shift, "", "\x1b[Z");
    // Qt usually reports Shift+Tab as Key_Backtab, so both spellings of the press must give the
    // same bytes.
    row("backtab", Qt::Key_Backtab, Shift, "", "\x1b[Z");
    row("tab alt", Qt::Key_Tab, Alt, "", "\x1b\t");
    row("backspace", Qt::Key_Backspace, None, "", "\x7f");
    row("backspace ctrl", Qt::Key_Backspace, Ctrl, "", "\x08");
    row("backspace alt", Qt::Key_Backspace, Alt, "", "\x1b\x7f");
    row("escape", Qt::Key_Escape, None, "", "\x1b");
    row("escape alt", Qt::Key_Escape, Alt, "", "\x1b\x1b");
    // Empty bytes leave the space to be entered as ordinary text; only with Ctrl does the key have
    // a sequence of its own.
    row("space has no entry", Qt::Key_Space, None, "", "");
    row("space shift has no entry", Qt::Key_Space, Shift, "", "");
    row("space ctrl", Qt::Key_Space, Ctrl, "", QByteArray("\0", 1));
    row("space alt+ctrl", Qt::Key_Space, Alt | Ctrl, "", QByteArray("\x1b\0", 2));
    // Letters: Ctrl alone gives 1-26, Alt alone ESC and the capital; anything else is typed text.
    row("ctrl+a", Qt::Key_A, Ctrl, "", "\x01");
    row("ctrl+c", Qt::Key_C, Ctrl, "", "\x03");
    // V is the 22nd letter, and 22 is 0x16.
    row("ctrl+v", Qt::Key_V, Ctrl, "", "\x16");
    row("ctrl+z", Qt::Key_Z, Ctrl, "", "\x1a");
    // The literal is split because A is a hexadecimal digit and would be read as part of the \x
    // escape. X and Z are not, so the rows below need no split.
    row("alt+a", Qt::Key_A, Alt, "",
        "\x1b"
        "A");
    row("alt+x", Qt::Key_X, Alt, "", "\x1bX");
    row("alt+z", Qt::Key_Z, Alt, "", "\x1bZ");
    row("plain letter", Qt::Key_A, None, "", "");
    row("shift letter", Qt::Key_A, Shift, "", "");
    row("ctrl+shift letter", Qt::Key_C, Ctrl | Shift, "", "");
    row("ctrl+alt letter", Qt::Key_X, Ctrl | Alt, "", "");
    row("alt+shift letter", Qt::Key_X, Alt | Shift, "", "");
    row("ctrl digit", Qt::Key_1, Ctrl, "", "");
    row("meta is ignored", Qt::Key_Up, Qt::MetaModifier, "", "\x1b[A");
    row("keypad flag is ignored", Qt::Key_Left, Qt::KeypadModifier | Ctrl, "", "\x1b[1;5D");
    // The keypad flag must be left out before testing for Ctrl alone, or this press would count as
    // a combination and give nothing.
    row("ctrl+a from the keypad flag too", Qt::Key_A, Qt::KeypadModifier | Ctrl, "", "\x01");
}

void KeyEncoderTest::table()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, modes);
    QFETCH(QByteArray, bytes);

    // A failed QCOMPARE returns from the function, so the table lookup below is only compared once
    // the full encoding is right.
    QCOMPARE(KeyEncoder::encode(key, modifiers, modesOf(modes)), bytes);
    // Letters never come from the table itself; everything else does.
    const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
    // Ctrl+A shows the difference: encode gives 0x01 while tableEntry gives an empty array.
    QCOMPARE(KeyEncoder::tableEntry(key, modifiers, modesOf(modes)), letter ? QByteArray() : bytes);
}

// The keyboard mode "terminal": what xterm sends for the same key, modifiers and typed text.
void KeyEncoderTest::terminalMode_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("bytes");    // in the mode "terminal"
    QTest::addColumn<QByteArray>("standard"); // the same press in the default mode

    // The typed text is read as UTF-8 because one row holds a non-ASCII letter.
    const auto row = [](const char* name, int key, Qt::KeyboardModifiers m, const char* typed, QByteArray bytes,
                        QByteArray standard) {
        QTest::newRow(name) << key << m << QString::fromUtf8(typed) << bytes << standard;
    };
    row("ctrl+a, line start", Qt::Key_A, Ctrl, "\x01", "\x01", "\x01");
    row("ctrl+v, quoted insert", Qt::Key_V, Ctrl, "\x16", "\x16", "\x16");
    row("ctrl+shift+letter is the control character", Qt::Key_B, Ctrl | Shift, "\x02", "\x02", "");
    row("ctrl+space", Qt::Key_Space, Ctrl, " ", QByteArray(1, '\0'), QByteArray(1, '\0'));
    // The typed text is a plain "2", so the control character has to be derived from the press and
    // cannot be copied from the text.
    row("ctrl+2", Qt::Key_2, Ctrl, "2", QByteArray(1, '\0'), "");
    row("ctrl+@", Qt::Key_At, Ctrl | Shift, "@", QByteArray(1, '\0'), "");
    // The low five bits of the character give the code: [ is 0x5b and becomes 0x1b, _ is 0x5f and
    // becomes 0x1f. The slash does not fit this, as 0x2f would give 0x0f, yet 0x1f is expected.
    row("ctrl+[", Qt::Key_BracketLeft, Ctrl, "\x1b", "\x1b", "");
    row("ctrl+3", Qt::Key_3, Ctrl, "3", "\x1b", "");
    row("ctrl+backslash", Qt::Key_Backslash, Ctrl, "\x1c", "\x1c", "");
    row("ctrl+]", Qt::Key_BracketRight, Ctrl, "\x1d", "\x1d", "");
    // Digits 3 and 6 follow digit + 0x18, giving 0x1b and 0x1e; 2 and 8 fall outside that run,
    // with NUL and 0x7f.
    row("ctrl+6", Qt::Key_6, Ctrl, "6", "\x1e", "");
    row("ctrl+/", Qt::Key_Slash, Ctrl, "/", "\x1f", "");
    row("ctrl+_", Qt::Key_Underscore, Ctrl | Shift, "_", "\x1f", "");
    row("ctrl+8", Qt::Key_8, Ctrl, "8", "\x7f", "");
    row("ctrl+1 has no control character", Qt::Key_1, Ctrl, "1", "", "");
    row("alt+. (last argument)", Qt::Key_Period, Alt, ".", "\x1b.", "");
    row("alt+digit", Qt::Key_3, Alt, "3",
        "\x1b"
        "3",
        "");
    row("alt+/", Qt::Key_Slash, Alt, "/", "\x1b/", "");
    // The two modes differ here: "terminal" sends the letter as typed, the default mode sends the
    // capital.
    row("alt+letter keeps its case", Qt::Key_F, Alt, "f",
        "\x1b"
        "f",
        "\x1b"
        "F");
    row("alt+shift+letter", Qt::Key_F, Alt | Shift, "F",
        "\x1b"
        "F",
        "");
    row("alt+shift+.", Qt::Key_Greater, Alt | Shift, ">", "\x1b>", "");
    // With no typed text the letter must come from the key code, and it is expected in lower case
    // although Key_B itself has the value of the capital.
    row("alt+letter without text", Qt::Key_B, Alt, "",
        "\x1b"
        "b",
        "\x1b"
        "B");
    // ESC comes once, before the whole UTF-8 sequence: ñ is the two bytes c3 b1.
    row("alt+non-ascii", Qt::Key_Ntilde, Alt, "ñ", "\x1b\xc3\xb1", "");
    row("ctrl+alt+letter", Qt::Key_X, Ctrl | Alt, "\x18", "\x1b\x18", "");
    row("ctrl+alt+space", Qt::Key_Space, Ctrl | Alt, " ", QByteArray("\x1b\0", 2), QByteArray("\x1b\0", 2));
    row("the table first", Qt::Key_Up, Alt, "", "\x1b[1;3A", "\x1b[1;3A");
    // The typed 0x7f must not be added to the table's answer; ESC and 0x7f appear once each.
    row("alt+backspace", Qt::Key_Backspace, Alt, "\x7f", "\x1b\x7f", "\x1b\x7f");
    row("plain letter types", Qt::Key_Q, None, "q", "", "");
    row("shift+letter types", Qt::Key_Q, Shift, "Q", "", "");
}

void KeyEncoderTest::terminalMode()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, typed);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, standard);

    const TerminalModes modes;
    // The same press goes through both modes, so a change meant for one that leaks into the other
    // shows up here.
    QCOMPARE(KeyEncoder::encode(KeyboardMode::Terminal, key, modifiers, typed, modes), bytes);
    QCOMPARE(KeyEncoder::encode(KeyboardMode::Standard, key, modifiers, typed, modes), standard);
}

void KeyEncoderTest::modifierParameters()
{
    // Meta and the keypad flag add nothing: Meta alone stays at 1, and keypad with Shift is 2, as
    // for Shift alone.
    const QList<QPair<Qt::KeyboardModifiers, int>> expected = {
        {None, 1},
        {Shift, 2},
        {Alt, 3},
        {Shift | Alt, 4},
        {Ctrl, 5},
        {Shift | Ctrl, 6},
        {Alt | Ctrl, 7},
        {Shift | Alt | Ctrl, 8},
        {Qt::MetaModifier, 1},
        {Qt::KeypadModifier | Shift, 2},
    };
    for (const auto& [modifiers, parameter] : expected)
        QCOMPARE(KeyEncoder::modifierParameter(modifiers), parameter);
}

void KeyEncoderTest::agreesWithLibvtermOnSpecialKeys()
{
    // Only these keys and F1 to F12 are compared with libvterm; Enter, Tab, Backspace, Escape and
    // Space rest on the tables alone.
    const QList<QPair<int, VTermKey>> keys = {
        {Qt::Key_Up, VTERM_KEY_UP},         {Qt::Key_Down, VTERM_KEY_DOWN},
        {Qt::Key_Left, VTERM_KEY_LEFT},     {Qt::Key_Right, VTERM_KEY_RIGHT},
        {Qt::Key_Home, VTERM_KEY_HOME},     {Qt::Key_End, VTERM_KEY_END},
        {Qt::Key_Insert, VTERM_KEY_INS},    {Qt::Key_Delete, VTERM_KEY_DEL},
        {Qt::Key_PageUp, VTERM_KEY_PAGEUP}, {Qt::Key_PageDown, VTERM_KEY_PAGEDOWN},
    };
    QList<QPair<int, VTermKey>> all = keys;
    // Qt numbers its function keys consecutively, so n = 1 gives Key_F1 and n = 12 gives Key_F12,
    // paired with libvterm's function key n.
    for (int n = 1; n <= 12; ++n)
        all.append({Qt::Key_F1 + n - 1, static_cast<VTermKey>(VTERM_KEY_FUNCTION(n))});

    for (const auto& [qtKey, vtermKey] : all) {
        // Shift, Alt and Ctrl are the bits 1, 2 and 4 in libvterm, so counting from 0 to 7 visits
        // each combination once and the counter itself serves as libvterm's modifier mask. For
        // example, 5 is Shift+Ctrl. With 22 keys and two cursor modes this makes 352 comparisons.
        for (int bits = 0; bits < 8; ++bits) {
            Qt::KeyboardModifiers modifiers;
            if (bits & VTERM_MOD_SHIFT)
                modifiers |= Shift;
            if (bits & VTERM_MOD_ALT)
                modifiers |= Alt;
            if (bits & VTERM_MOD_CTRL)
                modifiers |= Ctrl;
            for (const bool app : {false, true}) {
                TerminalModes modes;
                modes.applicationCursorKeys = app;
                const QByteArray ours = KeyEncoder::encode(qtKey, modifiers, modes);
                const QByteArray theirs = libvtermEncoding(vtermKey, bits, app);
                // Percent encoding makes the control bytes readable in the message: ESC [ A is
                // printed as %1B%5BA. The key is shown in hexadecimal.
                QVERIFY2(ours == theirs, qPrintable(QStringLiteral("key %1 modifiers %2 app %3: %4 vs %5")
                                                        .arg(qtKey, 0, 16)
                                                        .arg(bits)
                                                        .arg(app)
                                                        .arg(QString::fromLatin1(ours.toPercentEncoding()))
                                                        .arg(QString::fromLatin1(theirs.toPercentEncoding()))));
            }
        }
    }
}

// Encoding needs no window or font, so the test runs without a GUI application. The .moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(KeyEncoderTest)
#include "tst_terminal_key_encoder.moc"
