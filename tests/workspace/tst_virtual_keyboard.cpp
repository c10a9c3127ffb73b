// The on-screen modifiers: merging with the physical keyboard, the translation chain in its order,
// and the reset after every key press.

#include "services/VirtualKeyboard.h"

#include <QSignalSpy>
#include <QTest>

// Feeds a table of key presses through VirtualKeyboard and compares the bytes that come back, then
// checks separately when the changed signal fires. A table row sets the on-screen flags on a new
// keyboard, passes the key with its physical modifiers and the terminal modes to call, and looks
// at the result, the flags and the signal count. Since no keyboard is shared between rows, the
// one-shot flags of one press cannot reach the next.
class TestVirtualKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void translation_data();
    void translation();
    void flagsAnnounceOnlyRealChanges();
};

namespace {

// Separate bits, so one int column can hold a combination: Ctrl | Alt is 3. These values belong to
// the table alone and differ from the modifier number in the escape sequences, where Shift adds 1
// and Ctrl adds 4.
enum On : int { None = 0, Ctrl = 1, Alt = 2, Shift = 4 };

} // namespace

void TestVirtualKeyboard::translation_data()
{
    QTest::addColumn<int>("onScreen");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("physical");
    QTest::addColumn<bool>("applicationCursor");
    QTest::addColumn<QByteArray>("expected");

    const int noMods = int(Qt::NoModifier);
    const QByteArray esc("\x1b");
    // A control character is the low five bits of the letter: C is 0x43, which leaves 0x03.
    QTest::newRow("ctrl C") << int(Ctrl) << int(Qt::Key_C) << noMods << false << QByteArray("\x03");
    QTest::newRow("ctrl A") << int(Ctrl) << int(Qt::Key_A) << noMods << false << QByteArray("\x01");
    QTest::newRow("ctrl Z") << int(Ctrl) << int(Qt::Key_Z) << noMods << false << QByteArray("\x1a");
    QTest::newRow("ctrl V reaches the chain") << int(Ctrl) << int(Qt::Key_V) << noMods << false << QByteArray("\x16");
    // Built by length because QByteArray("\0") would be empty, and in this table an empty array
    // means that call produced nothing.
    QTest::newRow("ctrl space") << int(Ctrl) << int(Qt::Key_Space) << noMods << false << QByteArray(1, '\0');
    QTest::newRow("alt X") << int(Alt) << int(Qt::Key_X) << noMods << false << esc + "X";
    // Key_A carries no letter case, so Alt sends the capital even though the row is named with a
    // small a.
    QTest::newRow("alt a") << int(Alt) << int(Qt::Key_A) << noMods << false << esc + "A";
    // From here to "ctrl digit" the expected result is empty: call gives no bytes for these keys.
    QTest::newRow("ctrl+alt letter: typed") << int(Ctrl | Alt) << int(Qt::Key_Q) << noMods << false << QByteArray();
    QTest::newRow("shift letter: typed") << int(Shift) << int(Qt::Key_Q) << noMods << false << QByteArray();
    QTest::newRow("ctrl+shift letter: typed") << int(Ctrl | Shift) << int(Qt::Key_Q) << noMods << false << QByteArray();
    QTest::newRow("nothing on, letter: typed") << int(None) << int(Qt::Key_Q) << noMods << false << QByteArray();
    QTest::newRow("ctrl digit: typed") << int(Ctrl) << int(Qt::Key_5) << noMods << false << QByteArray();
    // On-screen and physical modifiers add up.
    QTest::newRow("screen ctrl + physical alt")
        << int(Ctrl) << int(Qt::Key_Q) << int(Qt::AltModifier) << false << QByteArray();
    QTest::newRow("physical ctrl alone") << int(None) << int(Qt::Key_C) << int(Qt::ControlModifier) << false
                                         << QByteArray("\x03");
    // The key table runs first and carries the modifier parameter.
    QTest::newRow("up") << int(None) << int(Qt::Key_Up) << noMods << false << esc + "[A";
    QTest::newRow("up, application cursor") << int(None) << int(Qt::Key_Up) << noMods << true << esc + "OA";
    // The number after the semicolon is 1 plus Shift 1, Alt 2 and Ctrl 4. Shift alone gives 2,
    // Shift with Alt gives 4, and all three give 8.
    QTest::newRow("shift up") << int(Shift) << int(Qt::Key_Up) << noMods << false << esc + "[1;2A";
    QTest::newRow("alt right") << int(Alt) << int(Qt::Key_Right) << noMods << false << esc + "[1;3C";
    QTest::newRow("shift+alt left") << int(Shift | Alt) << int(Qt::Key_Left) << noMods << false << esc + "[1;4D";
    QTest::newRow("ctrl up") << int(Ctrl) << int(Qt::Key_Up) << noMods << false << esc + "[1;5A";
    // The sum takes both sources: 1 + 4 for the on-screen Ctrl + 1 for the physical Shift makes 6.
    QTest::newRow("ctrl + physical shift up")
        << int(Ctrl) << int(Qt::Key_Up) << int(Qt::ShiftModifier) << false << esc + "[1;6A";
    QTest::newRow("ctrl+alt delete") << int(Ctrl | Alt) << int(Qt::Key_Delete) << noMods << false << esc + "[3;7~";
    QTest::newRow("all three F5") << int(Ctrl | Alt | Shift) << int(Qt::Key_F5) << noMods << false << esc + "[15;8~";
    QTest::newRow("enter") << int(None) << int(Qt::Key_Return) << noMods << false << QByteArray("\r");
    QTest::newRow("escape") << int(None) << int(Qt::Key_Escape) << noMods << false << esc;
}

void TestVirtualKeyboard::translation()
{
    QFETCH(int, onScreen);
    QFETCH(int, key);
    QFETCH(int, physical);
    QFETCH(bool, applicationCursor);
    QFETCH(QByteArray, expected);

    VirtualKeyboard keyboard;
    keyboard.setCtrl(onScreen & Ctrl);
    keyboard.setAlt(onScreen & Alt);
    keyboard.setShift(onScreen & Shift);
    // Created after the setters, so the signals they send are not counted and only those from call
    // remain.
    QSignalSpy announced(&keyboard, &VirtualKeyboard::changed);
    TerminalModes modes;
    modes.applicationCursorKeys = applicationCursor;

    QCOMPARE(keyboard.call(key, Qt::KeyboardModifiers(physical), modes), expected);
    // Every key press switches the three off and tells the row, also when nothing came out.
    QVERIFY(!keyboard.ctrl() && !keyboard.alt() && !keyboard.shift());
    // One signal per press, whether three flags were on or none.
    QCOMPARE(announced.size(), 1);
}

void TestVirtualKeyboard::flagsAnnounceOnlyRealChanges()
{
    VirtualKeyboard keyboard;
    QSignalSpy announced(&keyboard, &VirtualKeyboard::changed);
    keyboard.setCtrl(false);
    QCOMPARE(announced.size(), 0);
    keyboard.setCtrl(true);
    keyboard.setCtrl(true);
    QCOMPARE(announced.size(), 1);
    // Pressing Ctrl twice leaves it off and sends nothing.
    keyboard.setCtrl(!keyboard.ctrl());
    QVERIFY(!keyboard.ctrl());
    QCOMPARE(announced.size(), 2);
    // All flags are off already, yet the reset still announces itself, unlike a setter given the
    // value it has.
    keyboard.resetKeys();
    QCOMPARE(announced.size(), 3);
    // After a reset only the physical modifiers are left in the merge.
    QCOMPARE(keyboard.merged(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::ShiftModifier));
    keyboard.setAlt(true);
    QCOMPARE(keyboard.merged(Qt::ShiftModifier), Qt::ShiftModifier | Qt::AltModifier);
}

QTEST_GUILESS_MAIN(TestVirtualKeyboard)
#include "tst_virtual_keyboard.moc"
