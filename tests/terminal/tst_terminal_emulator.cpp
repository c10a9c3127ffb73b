/*
 * Feeds byte streams to a terminal emulator and checks what they leave behind: screen rows,
 * scrollback, cursor, modes, cell colours and the bytes answered to the host. Most checks are
 * tables: a `_data` method fills the rows and the method of the same name runs once per row on
 * emulators of its own. Because a host may split its output anywhere, many checks feed the same
 * bytes whole and again in small pieces and want the same result. Lines are counted from the
 * oldest scrollback line, while the cursor is counted from the top of the screen, so the helpers
 * add the scrollback size to turn one into the other. The last part compares two emulators cell by
 * cell, one of them fed so slowly that it cannot take the shortcut for floods.
 */
#include "platform/terminal/PlainLineScanner.h"
#include "platform/terminal/ScrollbackBuffer.h"
#include "platform/terminal/TerminalEmulator.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Everything the emulator sent towards the host while `action` ran.
template <typename Action> QByteArray outputOf(TerminalEmulator& emulator, Action action)
{
    // Collects by appending, so an action that makes the emulator emit several times still gives
    // one byte string in the order of sending.
    QByteArray out;
    // The lambda holds a reference to the local `out`, so the connection must be gone before this
    // function returns; left in place, the next output of the same emulator would write to a dead
    // variable.
    const auto connection =
        QObject::connect(&emulator, &TerminalEmulator::outputReady, [&out](const QByteArray& b) { out += b; });
    action();
    QObject::disconnect(connection);
    return out;
}

// Both ends are included and each line ends in CR LF, so the cursor ends on an empty line below
// the text: 1 to 30 takes 31 rows, not 30.
QByteArray numberedLines(int from, int to)
{
    QByteArray out;
    for (int i = from; i <= to; ++i)
        out += "line " + QByteArray::number(i) + "\r\n";
    return out;
}

QStringList visibleRows(const TerminalEmulator& emulator)
{
    QStringList rows;
    for (int row = 0; row < emulator.rows(); ++row)
        rows << emulator.lineText(emulator.scrollbackLines() + row);
    return rows;
}

// `expected` names the first rows; every row after them must be empty.
void compareRows(const TerminalEmulator& emulator, const QStringList& expected)
{
    // Padding to the full height is what makes leftovers further down fail. A list longer than the
    // screen is not cut, so it fails on the size.
    QStringList want = expected;
    while (want.size() < emulator.rows())
        want << QString();
    // A failing QCOMPARE returns from this helper only; the calling test goes on and may report
    // more failures after it.
    QCOMPARE(visibleRows(emulator), want);
}

// Colours compare as text so a failure shows them readably.
QString argb(QRgb colour)
{
    // Eight hex digits filled up with zeros, alpha first: 0xFF1E1E1E becomes #ff1e1e1e. Without
    // the fill, a colour with a low alpha would print shorter and be hard to read.
    return QStringLiteral("#%1").arg(colour, 8, 16, QLatin1Char('0'));
}

QString fffd(int n = 1)
{
    // U+FFFD is the character shown in place of bytes that are not valid UTF-8; the tables for
    // invalid input count how many of them each fault gives.
    return QString(n, QChar(0xFFFD));
}

} // namespace

// No state is shared between the slots: there are no members and no init or cleanup, and each test
// builds its own emulators. Tests can be added, moved or run alone without touching the others.
class TerminalEmulatorTest : public QObject {
    Q_OBJECT

private slots:
    void startsAt80x24();
    void screenScript_data();
    void screenScript();
    void colours_data();
    void colours();
    void modes_data();
    void modes();
    void utf8SplitAtEveryByte();
    void invalidBytes_data();
    void invalidBytes();
    void manyParametersAreCut_data();
    void manyParametersAreCut();
    void lineSizeAfterShrinking();
    void repeatOnlyAfterACharacter_data();
    void repeatOnlyAfterACharacter();
    void marginsAfterShrinking_data();
    void marginsAfterShrinking();
    void cursorAboveAShrunkScreen();
    void wideAndCombiningCells();
    void scrollbackKeepsAtMost1000LinesIncludingVisibleRows();
    void resize();
    void resizePullsScrollbackBackAndKeepsTheCap();
    void wideCharacterCutByANarrowerScreen();
    void alternateScreenKeepsMainScreenAndScrollback();
    void keysTextAndPaste_data();
    void keysTextAndPaste();
    void localWriteSendsNothing();
    void contentChangedOncePerFeed();
    void resetEmptiesEverything();
    void scrollbackSlotKeepsOnlyItsLinesStorage();
    void floodShortcutMatchesLibvterm_data();
    void floodShortcutMatchesLibvterm();
};

void TerminalEmulatorTest::startsAt80x24()
{
    // The line count is 24 although nothing was printed: rows of the screen count as lines even
    // while they are empty, and the scrollback adds to them.
    TerminalEmulator emulator;
    QCOMPARE(emulator.columns(), 80);
    QCOMPARE(emulator.rows(), 24);
    QCOMPARE(emulator.lineCount(), 24);
    QCOMPARE(emulator.cursorPosition(), QPoint(0, 0));
    QVERIFY(emulator.cursorVisible());
    QCOMPARE(emulator.modes(), TerminalModes{});
}

void TerminalEmulatorTest::screenScript_data()
{
    // `rows` lists the top of the screen only, as the rest must be blank. The cursor is zero-based
    // with the column first, while the sequences are one-based with the row first: `5;10H`
    // followed by one letter ends at QPoint(10, 4).
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QPoint>("cursor"); // column, row
    QTest::addColumn<QByteArray>("output");

    const QString a80(80, QLatin1Char('a'));
    QTest::newRow("plain text") << QByteArray("hello") << QStringList{"hello"} << QPoint(5, 0) << QByteArray();
    QTest::newRow("CR LF") << QByteArray("ab\r\ncd") << QStringList{"ab", "cd"} << QPoint(2, 1) << QByteArray();
    // A line feed moves down without going back to the left: after "ab" the column is 2, so "cd"
    // fills columns 2 and 3 and the cursor ends at 4.
    QTest::newRow("LF keeps the column") << QByteArray("ab\ncd") << QStringList{"ab", "  cd"} << QPoint(4, 1)
                                         << QByteArray();
    QTest::newRow("CR alone overwrites") << QByteArray("hello\rJ") << QStringList{"Jello"} << QPoint(1, 0)
                                         << QByteArray();
    // ANSI mode 20 makes a line feed return to column 0 as well. The next row switches it off
    // again, which must bring back the stepped output.
    QTest::newRow("new-line mode: LF returns too")
        << QByteArray("\x1b[20hab\ncd") << QStringList{"ab", "cd"} << QPoint(2, 1) << QByteArray();
    QTest::newRow("new-line mode off again")
        << QByteArray("\x1b[20h\x1b[20lab\ncd") << QStringList{"ab", "  cd"} << QPoint(4, 1) << QByteArray();
    QTest::newRow("wraps after column 80")
        << QByteArray(85, 'a') << QStringList{a80, "aaaaa"} << QPoint(5, 1) << QByteArray();
    // A full row does not wrap yet. The cursor stays on column 79 with the wrap pending, and only
    // the next printed character moves to the next line, as the row after this one shows. Wrapping
    // at once would add an empty line after each text of exactly 80 columns.
    QTest::newRow("80 columns wait at the margin")
        << QByteArray(80, 'a') << QStringList{a80} << QPoint(79, 0) << QByteArray();
    QTest::newRow("pending wrap then text")
        << QByteArray(80, 'a') + "b" << QStringList{a80, "b"} << QPoint(1, 1) << QByteArray();
    // Two backspaces go from column 3 to column 1 without erasing, so X replaces only the b. On
    // the next line the tab jumps from column 1 to the stop at column 8, which leaves seven blanks
    // before the b.
    QTest::newRow("backspace and tab") << QByteArray("abc\b\bX\r\na\tb") << QStringList{"aXc", "a       b"}
                                       << QPoint(9, 1) << QByteArray();
    QTest::newRow("CUP") << QByteArray("\x1b[5;10HX") << QStringList{"", "", "", "", "         X"} << QPoint(10, 4)
                         << QByteArray();
    // Zero-based, the cursor goes from column 9, row 9 up to row 7, right to column 12, down to
    // row 8 and left to column 8, where the Y is printed. Four different distances make a swapped
    // direction show.
    QTest::newRow("CUU CUF CUD CUB") << QByteArray("\x1b[10;10H\x1b[2A\x1b[3C\x1b[1B\x1b[4DY")
                                     << QStringList{"", "", "", "", "", "", "", "", "        Y"} << QPoint(9, 8)
                                     << QByteArray();
    // Moves past an edge stop at the edge: first the bottom right corner, then 999 up and 999 left
    // end in the top left one. Nothing scrolls and nothing wraps on the way.
    QTest::newRow("cursor stops at the edges")
        << QByteArray("\x1b[99;200H\x1b[999A\x1b[999DZ") << QStringList{"Z"} << QPoint(1, 0) << QByteArray();
    // The cursor is on column 5, the blank between the words. Erasing to the end takes that cell
    // and all to its right.
    QTest::newRow("EL to end") << QByteArray("hello world\x1b[1;6H\x1b[K") << QStringList{"hello"} << QPoint(5, 0)
                               << QByteArray();
    // Erasing to the start includes the cell under the cursor, so columns 0 to 5 become blanks and
    // "world" keeps its place from column 6.
    QTest::newRow("EL to start") << QByteArray("hello world\x1b[1;6H\x1b[1K") << QStringList{"      world"}
                                 << QPoint(5, 0) << QByteArray();
    // Erasing the whole screen leaves the cursor where it was, at column 3 of the second row;
    // programs that want it at the top send a separate move.
    QTest::newRow("ED whole screen") << QByteArray("abc\r\ndef\x1b[2J") << QStringList{} << QPoint(3, 1)
                                     << QByteArray();
    // From the e in the second row onwards everything goes, the rows below included; the "d"
    // before the cursor and the row above stay.
    QTest::newRow("ED below") << QByteArray("abc\r\ndef\r\nghi\x1b[2;2H\x1b[J") << QStringList{"abc", "d"}
                              << QPoint(1, 1) << QByteArray();
    QTest::newRow("DA answers") << QByteArray("\x1b[c") << QStringList{} << QPoint(0, 0) << QByteArray("\x1b[?1;2c");
    // The answer uses the numbering of the protocol, row first and counted from one, so QPoint(6,
    // 4) is reported as `5;7`.
    QTest::newRow("DSR reports the cursor")
        << QByteArray("\x1b[5;7H\x1b[6n") << QStringList{} << QPoint(6, 4) << QByteArray("\x1b[5;7R");
    // The cursor counts columns and not bytes: the ten bytes of this text take seven columns.
    QTest::newRow("UTF-8 text") << QByteArray("h\xc3\xa9llo \xe2\x82\xac") << QStringList{QStringLiteral("héllo €")}
                                << QPoint(7, 0) << QByteArray();
    // The line feed on the bottom row pushes the empty top row into the scrollback and moves
    // "last" up by one. The rows are read behind that scrollback line, so "last" is expected on
    // row 22 and "next" on row 23.
    QTest::newRow("scrolls at the bottom")
        << QByteArray("\x1b[24;1Hlast\r\nnext") << QStringList{"", "", "", "", "", "", "", "", "", "", "",     "",
                                                               "", "", "", "", "", "", "", "", "", "", "last", "next"}
        << QPoint(4, 23) << QByteArray();
}

void TerminalEmulatorTest::screenScript()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, rows);
    QFETCH(QPoint, cursor);
    QFETCH(QByteArray, output);

    // Whole, and one byte per feed: chunk boundaries must never show.
    for (const bool byteByByte : {false, true}) {
        // A new emulator for each pass, so that text, modes or a half-read sequence left by the
        // first cannot help or spoil the second.
        TerminalEmulator emulator;
        const QByteArray sent = outputOf(emulator, [&] {
            if (!byteByByte) {
                emulator.feed(input);
                return;
            }
            for (char b : input)
                emulator.feed(QByteArray(1, b));
        });
        compareRows(emulator, rows);
        QCOMPARE(emulator.cursorPosition(), cursor);
        // Compared for the rows that expect no answer too, so input that suddenly makes the
        // emulator talk to the host fails here.
        QCOMPARE(sent, output);
    }
}

void TerminalEmulatorTest::colours_data()
{
    // Each row gives the sequences that set the pen and what the first cell printed with it must
    // hold. The flags column lists only the attributes that are on.
    QTest::addColumn<QByteArray>("sgr");
    QTest::addColumn<QRgb>("foreground");
    QTest::addColumn<QRgb>("background");
    QTest::addColumn<QString>("flags"); // b bold, i italic, u underline, r reverse, s strike

    // The default text and background colours. The same two values stand in `colours()` for the
    // cell after the reset and in the reset test, so a change of the default palette has to reach
    // all of them.
    const QRgb text = 0xFFCCCCCC;
    const QRgb back = 0xFF1E1E1E;
    QTest::newRow("defaults") << QByteArray() << text << back << "";
    QTest::newRow("red") << QByteArray("\x1b[31m") << QRgb(0xFFCD3131) << back << "";
    QTest::newRow("black") << QByteArray("\x1b[30m") << QRgb(0xFF000000) << back << "";
    QTest::newRow("white") << QByteArray("\x1b[37m") << QRgb(0xFFE5E5E5) << back << "";
    QTest::newRow("bright red") << QByteArray("\x1b[91m") << QRgb(0xFFF14C4C) << back << "";
    QTest::newRow("bright black") << QByteArray("\x1b[90m") << QRgb(0xFF666666) << back << "";
    QTest::newRow("bright white") << QByteArray("\x1b[97m") << QRgb(0xFFFFFFFF) << back << "";
    QTest::newRow("green background") << QByteArray("\x1b[42m") << text << QRgb(0xFF0DBC79) << "";
    QTest::newRow("bright cyan background") << QByteArray("\x1b[106m") << text << QRgb(0xFF29B8DB) << "";
    // Indexes 0 to 15 of the 256 colours are the same sixteen as the plain and bright codes, so
    // index 4 is the palette's blue and not a colour from the cube.
    QTest::newRow("256: low index is the palette") << QByteArray("\x1b[38;5;4m") << QRgb(0xFF2472C8) << back << "";
    QTest::newRow("256: bright magenta") << QByteArray("\x1b[38;5;13m") << QRgb(0xFFD670D6) << back << "";
    // From 16 on the index is 16 + 36r + 6g + b, each part from 0 to 5. Here 196 - 16 = 180 = 36 *
    // 5, so red is at its highest step and the others at zero.
    QTest::newRow("256: cube red") << QByteArray("\x1b[38;5;196m") << qRgb(255, 0, 0) << back << "";
    // 67 - 16 = 51 = 36 * 1 + 6 * 2 + 3, the steps 1, 2 and 3. A step above zero has the value 55
    // + 40 * step, which gives 95, 135 and 175. Three different steps would show swapped channels.
    QTest::newRow("256: cube mixed") << QByteArray("\x1b[38;5;67m") << qRgb(95, 135, 175) << back << "";
    // The greys start at index 232 with the value 8 and rise by 10: 244 is the twelfth step after
    // the first, 8 + 120 = 128. The last one, 255, is 8 + 230 = 238.
    QTest::newRow("256: grey ramp") << QByteArray("\x1b[48;5;244m") << text << qRgb(128, 128, 128) << "";
    QTest::newRow("256: last grey") << QByteArray("\x1b[48;5;255m") << text << qRgb(238, 238, 238) << "";
    QTest::newRow("truecolour foreground") << QByteArray("\x1b[38;2;1;2;3m") << qRgb(1, 2, 3) << back << "";
    QTest::newRow("truecolour background") << QByteArray("\x1b[48;2;10;20;30m") << text << qRgb(10, 20, 30) << "";
    QTest::newRow("default foreground again") << QByteArray("\x1b[31;39m") << text << back << "";
    QTest::newRow("SGR 0 resets all") << QByteArray("\x1b[1;4;31;42m\x1b[0m") << text << back << "";
    // Reverse is reported as a flag while both colours stay as they were set. Whoever draws the
    // cell has to swap them; swapping them here as well would cancel it out.
    QTest::newRow("attributes") << QByteArray("\x1b[1;3;4;7;9m") << text << back << "biurs";
    QTest::newRow("attributes off") << QByteArray("\x1b[1;3;4;7;9m\x1b[22;23;24;27;29m") << text << back << "";
    // Bold does not turn a colour into its bright variant: the value is the same green that the
    // background row above expects for code 42.
    QTest::newRow("bold keeps its colour") << QByteArray("\x1b[1;32m") << QRgb(0xFF0DBC79) << back << "b";
}

void TerminalEmulatorTest::colours()
{
    QFETCH(QByteArray, sgr);
    QFETCH(QRgb, foreground);
    QFETCH(QRgb, background);
    QFETCH(QString, flags);

    TerminalEmulator emulator;
    // Two cells from one feed: X takes the pen under test, then an SGR without parameters resets
    // it before Y. The second cell shows that attributes stay with the cell they were printed in.
    emulator.feed(sgr + "X\x1b[mY");
    const TerminalCell c = emulator.cell(0, 0);
    QCOMPARE(c.text(), QStringLiteral("X"));
    QCOMPARE(argb(c.foreground), argb(foreground));
    QCOMPARE(argb(c.background), argb(background));
    // Each flag is compared both ways, so an attribute that comes on without its letter in the
    // table fails just like one that is missing.
    QCOMPARE(c.bold, flags.contains('b'));
    QCOMPARE(c.italic, flags.contains('i'));
    QCOMPARE(c.underline, flags.contains('u'));
    QCOMPARE(c.reverse, flags.contains('r'));
    QCOMPARE(c.strike, flags.contains('s'));
    // The pen was reset before Y.
    const TerminalCell next = emulator.cell(0, 1);
    QCOMPARE(argb(next.foreground), argb(QRgb(0xFFCCCCCC)));
    QCOMPARE(argb(next.background), argb(QRgb(0xFF1E1E1E)));
    QVERIFY(!next.bold && !next.reverse);
}

void TerminalEmulatorTest::modes_data()
{
    // Each letter in `on` stands for one flag that must be set; a flag without its letter must be
    // clear.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("on"); // c cursor keys, a alternate screen, p bracketed paste, n new-line mode

    QTest::newRow("none") << QByteArray() << "";
    QTest::newRow("application cursor keys") << QByteArray("\x1b[?1h") << "c";
    QTest::newRow("application cursor keys off") << QByteArray("\x1b[?1h\x1b[?1l") << "";
    // Programs use either number to switch to the alternate screen, and both must show in the same
    // flag.
    QTest::newRow("alternate screen 1049") << QByteArray("\x1b[?1049h") << "a";
    QTest::newRow("alternate screen 1047") << QByteArray("\x1b[?1047h") << "a";
    QTest::newRow("alternate screen left") << QByteArray("\x1b[?1049h\x1b[?1049l") << "";
    QTest::newRow("bracketed paste") << QByteArray("\x1b[?2004h") << "p";
    QTest::newRow("bracketed paste off") << QByteArray("\x1b[?2004h\x1b[?2004l") << "";
    QTest::newRow("new-line mode") << QByteArray("\x1b[20h") << "n";
    // One sequence may carry several modes and each has to be taken, not only the first or the
    // last. The row after this one resets two of the three in another order and must leave the
    // alternate screen on.
    QTest::newRow("several DEC modes in one sequence") << QByteArray("\x1b[?1;2004;1049h") << "cpa";
    QTest::newRow("several reset in one sequence") << QByteArray("\x1b[?1;2004;1049h\x1b[?2004;1l") << "a";
    // Insert mode, number 4, has no flag of its own in this table. It stands first to show that
    // the parameter after it is still read.
    QTest::newRow("several ANSI modes in one sequence") << QByteArray("\x1b[4;20h") << "n";
    // The literal is split between the escape and the c because c is a hex digit: in one piece the
    // compiler would read it as part of the escape code.
    QTest::newRow("full reset clears them") << QByteArray("\x1b[?1;2004;1049h\x1b[20h\x1b"
                                                          "c")
                                            << "";
}

void TerminalEmulatorTest::modes()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, on);

    for (const bool byteByByte : {false, true}) {
        // Fresh for both passes; modes that were set by the first pass would otherwise hide a
        // sequence lost in the second.
        TerminalEmulator emulator;
        if (byteByByte) {
            for (char b : input)
                emulator.feed(QByteArray(1, b));
        } else {
            emulator.feed(input);
        }
        const TerminalModes m = emulator.modes();
        QCOMPARE(m.applicationCursorKeys, on.contains('c'));
        QCOMPARE(m.alternateScreen, on.contains('a'));
        QCOMPARE(m.bracketedPaste, on.contains('p'));
        QCOMPARE(m.newLineMode, on.contains('n'));
    }
}

void TerminalEmulatorTest::utf8SplitAtEveryByte()
{
    // 1-, 2-, 3- and 4-byte characters, a wide one among them.
    const QString expected = QStringLiteral("a\u00e9\u20ac\U0001D11E\u4e2dz");
    // 14 bytes for six characters. The loop cuts at each of the 13 inner places, so it also splits
    // each multi-byte character at every possible point; the decoder must keep the first part
    // until the next feed.
    const QByteArray bytes = expected.toUtf8();
    for (int cut = 1; cut < bytes.size(); ++cut) {
        TerminalEmulator emulator;
        emulator.feed(bytes.left(cut));
        emulator.feed(bytes.mid(cut));
        // The message names the cut, as the same text is compared for all of them and a failure
        // would not tell which one broke it.
        QVERIFY2(emulator.lineText(0) == expected, qPrintable(QStringLiteral("cut at %1").arg(cut)));
    }
    TerminalEmulator byteByByte;
    for (char b : bytes)
        byteByByte.feed(QByteArray(1, b));
    QCOMPARE(byteByByte.lineText(0), expected);
    QCOMPARE(byteByByte.cursorPosition(), QPoint(7, 0)); // the CJK character takes two columns
}

void TerminalEmulatorTest::invalidBytes_data()
{
    // The expected text follows one rule: a sequence that starts validly and is cut short gives a
    // single U+FFFD, while bytes that can never be part of a valid character give one each.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("shown");

    QTest::newRow("stray 0xFF") << QByteArray("a\xff"
                                              "b")
                                << "a" + fffd() + "b";
    QTest::newRow("two stray bytes") << QByteArray("a\xfe\xff"
                                                   "b")
                                     << "a" + fffd(2) + "b";
    QTest::newRow("lone continuation byte") << QByteArray("a\x80"
                                                          "b")
                                            << "a" + fffd() + "b";
    // As an 8-bit control, 0x9B would open a CSI sequence and swallow the text after it. In a
    // UTF-8 stream it is only a stray continuation byte, so the b must still be printed.
    QTest::newRow("C1 range is not a control") << QByteArray("a\x9b"
                                                             "b")
                                               << "a" + fffd() + "b";
    // The two bytes are a valid start of a three-byte character, so they count as one fault
    // together. The b that ends them is not swallowed. It stands in a literal of its own because
    // it is a hex digit.
    QTest::newRow("truncated 3-byte character") << QByteArray("a\xe2\x82"
                                                              "b")
                                                << "a" + fffd() + "b";
    // A control character ends the unfinished character and still does its work, hence the line
    // break in the expected text.
    QTest::newRow("lead byte before a control") << QByteArray("a\xc3\r\nb") << "a" + fffd() + "\nb";
    // The escape after the broken character must start its sequence as usual; if it were eaten,
    // "[31m" would show up as text.
    QTest::newRow("lead byte before an escape") << QByteArray("a\xc3\x1b[31mb") << "a" + fffd() + "b";
    // 0xC0 can never start a valid character, so it does not join with the byte after it: two
    // faults, two marks.
    QTest::newRow("overlong form") << QByteArray("a\xc0\xaf"
                                                 "b")
                                   << "a" + fffd(2) + "b";
    // ED followed by A0 would encode a surrogate, which UTF-8 forbids. The pair is invalid from
    // its second byte on, so each of the three bytes gets a mark of its own, unlike a truncated
    // character.
    QTest::newRow("surrogate") << QByteArray("a\xed\xa0\x80"
                                             "b")
                               << "a" + fffd(3) + "b";
    QTest::newRow("past U+10FFFF") << QByteArray("a\xf4\x90\x80\x80"
                                                 "b")
                                   << "a" + fffd(4) + "b";
    // Three of four bytes, all of them valid so far: one mark, where the row above with its four
    // bytes past the end of Unicode has four.
    QTest::newRow("4-byte character cut short") << QByteArray("a\xf0\x9d\x84"
                                                              "b")
                                                << "a" + fffd() + "b";
}

// libvterm overruns its parameter array past sixteen parameters; the sequence must arrive cut to
// what it holds, whole or split anywhere, with controls inside it or after intermediates.
void TerminalEmulatorTest::manyParametersAreCut_data()
{
    // What all rows must keep, besides the bold flag, is that the sequence leaves no stray
    // characters and the text after it is read normally.
    QTest::addColumn<QByteArray>("sequence");
    QTest::addColumn<bool>("bold"); // what the first sixteen parameters leave

    // Sixteen repeated ones and a last one make 17, the first count past the limit. Each parameter
    // asks for bold, so cutting the list does not change the outcome.
    QTest::newRow("17 parameters") << "\x1b[" + QByteArray("1;").repeated(16) + "1m" << true;
    QTest::newRow("200 parameters") << "\x1b[" + QByteArray("1;").repeated(199) + "1m" << true;
    // An empty parameter counts as 0, which resets the attributes. Bold is set by the first
    // parameter and taken back by the second, well before the cut.
    QTest::newRow("empty parameters") << "\x1b[1" + QByteArray(40, ';') + "m" << false;
    QTest::newRow("colon separators") << "\x1b[1" + QByteArray(":1").repeated(40) + "m" << true;
    QTest::newRow("controls inside") << "\x1b[1" + QByteArray(";\x01\x00;1").repeated(20) + "m" << false;
    // DEL is ignored inside a sequence, so what remains is a list of ones. The literal is split
    // because the digit 1 would otherwise belong to the hex code.
    QTest::newRow("DEL inside") << "\x1b[1" +
                                       QByteArray(";\x7f"
                                                  "1")
                                           .repeated(40) +
                                       "m"
                                << true;
    QTest::newRow("after an intermediate") << "\x1b,[1" + QByteArray(";1").repeated(40) + "m" << true;
    // An escape in the middle drops the long sequence and starts a new one. Bold comes from the
    // short sequence after it, which must not be counted against the limit already reached.
    QTest::newRow("cancelled by an escape") << "\x1b[1" + QByteArray(";1").repeated(40) + "\x1b[1m" << true;
}

void TerminalEmulatorTest::manyParametersAreCut()
{
    QFETCH(QByteArray, sequence);
    QFETCH(bool, bold);
    // Whole, byte by byte and in sevens: the number of parameters seen so far has to survive from
    // one feed to the next, or a split sequence would slip past the limit.
    for (const qsizetype chunk : {sequence.size(), qsizetype(1), qsizetype(7)}) {
        TerminalEmulator emulator;
        for (qsizetype at = 0; at < sequence.size(); at += chunk)
            emulator.feed(sequence.mid(at, chunk));
        // Parameters that were cut off but leaked through as text would stand in front of this
        // word, and a sequence still open would swallow its first letter.
        emulator.feed("text\r\n");
        QCOMPARE(emulator.lineText(0), QStringLiteral("text"));
        QCOMPARE(emulator.cell(0, 0).bold, bold);
        QCOMPARE(emulator.cursorPosition(), QPoint(0, 1));
    }
}

// libvterm 0.1.4 crashes on a line size change once the screen has shrunk; rows stay single size.
void TerminalEmulatorTest::lineSizeAfterShrinking()
{
    // The last one carries a control character and a two-byte character between the escape and its
    // final byte, so looking only for the plain three-byte form would not find it.
    for (const QByteArray& sequence : {QByteArray("\x1b#4"), QByteArray("\x1b#6"),
                                       QByteArray("\x1b\x01#\xc3\xa9"
                                                  "5")}) {
        // The order is what matters here: text on a screen of eight rows first, then the shrink to
        // two, and only then the sequence. `\x1b[r` restores the full scroll region and sends the
        // cursor to the top left corner.
        TerminalEmulator emulator(nullptr, 24);
        emulator.resize(4, 8);
        emulator.feed("title\r\n\xc3\xa9t\x1b[r");
        emulator.resize(7, 2);
        emulator.feed(sequence);
        emulator.feed("abcdefgh\r\n");
        // Left to itself, libvterm writes through a stale row table here (the sanitizer stops the
        // test). The text after it is still taken, at the full seven columns, from the top row
        // (where the cursor went when the shrink pushed its row into the scrollback).
        const QString all = emulator.text(0, 0, emulator.lineCount(), emulator.columns());
        // Eight letters on seven columns wrap after the g. A row of double width would hold only
        // half as many and break earlier, so this also shows that the rows stayed single size.
        QVERIFY2(all.contains(QStringLiteral("abcdefg\nh")), qPrintable(all));
        QCOMPARE(emulator.cursorPosition().x(), 0);
    }
}

// REP (CSI n b) prints the last character libvterm printed n more times; with none, or one of no
// width, its loop never ended. It still works right after a character, the way curses sends it,
// and is dropped anywhere else, whole or split anywhere.
void TerminalEmulatorTest::repeatOnlyAfterACharacter_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("shown"); // the first rows of a 10x3 screen

    // The count is for additional copies: one b printed and three repeated give four, and the dot
    // after them shows where the cursor ended.
    QTest::newRow("after a letter") << QByteArray("ab\x1b[3b.") << QStringList{"abbbb."};
    // Without a count, one copy is made. Colour sequences between the character and the repeat do
    // not cancel it, as they neither print nor move the cursor.
    QTest::newRow("no count, after colours") << QByteArray("a\x1b[1m\x1b[b\x1b[m.") << QStringList{"aa."};
    // Far more copies than there are columns fill the row and stop; nothing wraps to the second
    // row, which must stay empty.
    QTest::newRow("stops at the edge") << QByteArray("x\x1b[500b") << QStringList{"xxxxxxxxxx"};
    // The copy is made of what was shown, not of the byte received: q stands for a horizontal line
    // in the drawing set, and one plus four give five of them. The dot comes after the return to
    // ASCII.
    QTest::newRow("line drawing") << QByteArray("\x1b(0q\x1b[4b\x1b(B.")
                                  << QStringList{"\u2500\u2500\u2500\u2500\u2500."};
    QTest::newRow("before any text") << QByteArray("\x1b[3bok") << QStringList{"ok"};
    // The letters of a title are never printed, so they must not be taken for the last character.
    // The escape ends the title, the repeat is dropped and "ok" is the first text on screen.
    QTest::newRow("text of an unfinished title") << QByteArray("\x1b]0;title\x1b[3bok") << QStringList{"ok"};
    QTest::newRow("after a line feed") << QByteArray("ab\r\n\x1b[3b.") << QStringList{"ab", "."};
    // The carriage return inside the sequence is carried out at once, which moves the cursor to
    // column 0 and makes the repeat invalid. The dot then replaces the a.
    QTest::newRow("control inside") << QByteArray("ab\x1b[3\rb.") << QStringList{".b"};
    QTest::newRow("after a combining mark") << QByteArray("\xcc\x81\x1b[3b\r\nok") << QStringList{"\u0301", "ok"};
    // The repeat is dropped after a character of two columns, so there is one such character and
    // the dot follows it directly.
    QTest::newRow("after a wide character") << QByteArray("\xe4\xb8\xad\x1b[2b.") << QStringList{"\u4e2d."};
}

void TerminalEmulatorTest::repeatOnlyAfterACharacter()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, shown);
    for (const qsizetype chunk : {input.size(), qsizetype(1), qsizetype(3)}) {
        TerminalEmulator emulator(nullptr, 10);
        // Ten columns make the row that runs into the edge short enough to write out, and with
        // three rows any wrapped copy would be visible below.
        emulator.resize(10, 3);
        for (qsizetype at = 0; at < input.size(); at += chunk)
            emulator.feed(input.mid(at, chunk));
        // The helper also demands that all rows after the listed ones are blank, so copies that
        // land elsewhere fail too.
        compareRows(emulator, shown);
    }
}

// libvterm 0.1.4 keeps a scroll region's top and left margins when the screen shrinks past them,
// and its next scroll moved rows by a negative count. A shrinking resize gives the region the
// whole screen back, as xterm does, and leaves the cursor where it was.
void TerminalEmulatorTest::marginsAfterShrinking_data()
{
    // `margins` sets a region and then places the cursor; `place` moves the cursor to the same
    // spot without a region. The two screens then differ in nothing but the margins.
    QTest::addColumn<QByteArray>("margins"); // and the cursor put on the row and column of `place`
    QTest::addColumn<QByteArray>("place");

    QTest::newRow("top and bottom") << QByteArray("\x1b[6;8r\x1b[3;4H") << QByteArray("\x1b[3;4H");
    QTest::newRow("top only") << QByteArray("\x1b[7r\x1b[3;4H") << QByteArray("\x1b[3;4H");
    // Mode 69 has to be on before `s` is read as left and right margins. Columns 7 to 9 lie wholly
    // outside the five columns that remain after the shrink.
    QTest::newRow("left and right") << QByteArray("\x1b[?69h\x1b[7;9s\x1b[3;4H") << QByteArray("\x1b[3;4H");
    // In origin mode positions count from the corner of the region: with rows 5 to 7 and columns 7
    // to 9, `1;1H` is row 5, column 7 of the screen, which is what `place` gives as an absolute
    // position.
    QTest::newRow("origin mode, cursor inside")
        << QByteArray("\x1b[?69h\x1b[7;9s\x1b[5;7r\x1b[?6h\x1b[1;1H") << QByteArray("\x1b[5;7H");
}

void TerminalEmulatorTest::marginsAfterShrinking()
{
    QFETCH(QByteArray, margins);
    QFETCH(QByteArray, place);
    TerminalEmulator emulator(nullptr, 24);
    // This one serves as the expected result, so no rows or positions have to be written down:
    // whatever the shrink does to a screen without margins is right for the other as well.
    TerminalEmulator unbounded(nullptr, 24); // the same screen without margins
    for (TerminalEmulator* e : {&emulator, &unbounded}) {
        e->resize(10, 8);
        e->feed("top\r\n" + (e == &emulator ? margins : place));
        e->resize(5, 3);
    }
    // Checked before more text is fed, as undoing the margins must not move the cursor; setting
    // margins by sequence would send it to the corner.
    QCOMPARE(emulator.cursorPosition(), unbounded.cursorPosition());
    // Line feeds, scrolls, inserted lines and characters: on libvterm's stale margins the first
    // scroll corrupts memory (the sanitizer stops the test); the region must be the whole screen,
    // as if never narrowed.
    for (TerminalEmulator* e : {&emulator, &unbounded})
        e->feed("x\r\ny\r\nz\x1b[2S\x1b[L\x1b[2@!\r\n");
    // Rows, scrollback and cursor together: a region that still had a margin would keep rows in
    // place which the other screen scrolls, or hold back lines from the scrollback.
    QCOMPARE(visibleRows(emulator), visibleRows(unbounded));
    QCOMPARE(emulator.scrollbackLines(), unbounded.scrollbackLines());
    QCOMPARE(emulator.cursorPosition(), unbounded.cursorPosition());
}

// Shrinking, libvterm 0.1.4 pushes rows into the scrollback to keep the lowest text in view, the
// cursor's row too when it is higher up; on its own it leaves the cursor above the top row, and
// the next character in insert mode is written outside the screen. It must go to the top row.
void TerminalEmulatorTest::cursorAboveAShrunkScreen()
{
    // "one" is on the first row, "low" on the last of eight, the cursor between them on row 1,
    // column 2, with insert mode on. Keeping "low" in view on three rows pushes five rows out, the
    // cursor's own among them.
    TerminalEmulator emulator(nullptr, 24);
    emulator.resize(10, 8);
    emulator.feed("one\r\n\x1b[8;1Hlow\x1b[2;3H\x1b[4h");
    emulator.resize(10, 3);
    // Row 1 minus five rows would be row -4; the cursor is put on row 0 and keeps its column.
    QCOMPARE(emulator.cursorPosition(), QPoint(2, 0));
    emulator.feed("ab"); // written outside the screen, the sanitizer stops the test here
    QCOMPARE(visibleRows(emulator), (QStringList{"  ab", QString(), "low"}));
    QCOMPARE(emulator.lineText(0), QStringLiteral("one"));
    // Eight rows before, three after: the five that went up are all kept, with "one" as the
    // oldest.
    QCOMPARE(emulator.scrollbackLines(), 5);
}

void TerminalEmulatorTest::invalidBytes()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, shown);

    TerminalEmulator emulator;
    emulator.feed(input);
    // The range covers the first two lines, which come back joined by a line break. Where the
    // expected text has one line, the second is empty and only the break is added; where the input
    // broke the line itself, the text has it already.
    QCOMPARE(emulator.text(0, 0, 1, 80), shown.contains('\n') ? shown : shown + '\n');
    // The stream goes on normally afterwards.
    emulator.feed("\r\n\xc3\xa9ok");
    // Starting with a two-byte character shows that the decoder holds no remains of the broken
    // one. The line is found through the cursor, as some rows of the table use more than one line;
    // nothing has scrolled here, so screen row and line are the same.
    QCOMPARE(emulator.lineText(emulator.cursorPosition().y()), QStringLiteral("éok"));
}

void TerminalEmulatorTest::wideAndCombiningCells()
{
    TerminalEmulator emulator;
    // Columns: the two wide characters take 0-1 and 2-3, x is on 4, the blank on 5, e with its
    // accent on 6 and the exclamation mark on 7, so the cursor ends on 8.
    emulator.feed(QStringLiteral("\u4e2d\u6587x e\u0301!").toUtf8());
    QCOMPARE(emulator.cell(0, 0).text(), QStringLiteral("\u4e2d"));
    QCOMPARE(emulator.cell(0, 0).width, quint8(2));
    // The second column of a wide character is a cell of width 0. Code that walks over columns has
    // to skip it, or it would draw or copy the character twice.
    QCOMPARE(emulator.cell(0, 1).width, quint8(0));
    QCOMPARE(emulator.cell(0, 2).width, quint8(2));
    QCOMPARE(emulator.cell(0, 4).text(), QStringLiteral("x"));
    QCOMPARE(emulator.cell(0, 6).text(), QStringLiteral("e\u0301")); // base and mark share a cell
    QCOMPARE(emulator.cell(0, 7).text(), QStringLiteral("!"));
    QCOMPARE(emulator.cursorPosition(), QPoint(8, 0));
    QCOMPARE(emulator.lineText(0), QStringLiteral("\u4e2d\u6587x e\u0301!"));

    // A wide character that does not fit in the last column goes to the next line whole.
    emulator.feed("\r\n" + QByteArray(79, '.') + QStringLiteral("\u4e2d").toUtf8());
    // After 79 dots only one column is free. It stays empty rather than hold half a character, and
    // the blank does not show in the text of the line.
    QCOMPARE(emulator.lineText(1), QString(79, QLatin1Char('.')));
    QCOMPARE(emulator.lineText(2), QStringLiteral("\u4e2d"));
}

void TerminalEmulatorTest::scrollbackKeepsAtMost1000LinesIncludingVisibleRows()
{
    TerminalEmulator emulator;
    // Far more lines than the store holds, in a single feed, so dropping old lines is tested
    // within one write.
    const int printed = 2000;
    QByteArray out;
    for (int i = 1; i <= printed; ++i)
        out += "line " + QByteArray::number(i) + "\r\n";
    emulator.feed(out);

    QCOMPARE(emulator.lineCount(), TerminalEmulator::MaxLines);
    // The cap is for scrollback and screen together: a taller screen leaves less room for history.
    QCOMPARE(emulator.scrollbackLines(), TerminalEmulator::MaxLines - emulator.rows());
    // printed lines plus the empty line the cursor sits on; the oldest ones are gone.
    const int total = printed + 1;
    const int firstKept = total - TerminalEmulator::MaxLines + 1;
    // The count of dropped lines goes up for each line lost. Adding it to a line number gives a
    // position that stays the same while old lines fall out.
    QCOMPARE(emulator.droppedLines(), qint64(total - TerminalEmulator::MaxLines));
    QCOMPARE(emulator.lineText(0), QStringLiteral("line %1").arg(firstKept));
    QCOMPARE(emulator.lineText(1), QStringLiteral("line %1").arg(firstKept + 1));
    QCOMPARE(emulator.lineText(emulator.lineCount() - 2), QStringLiteral("line %1").arg(printed));
    QCOMPARE(emulator.lineText(emulator.lineCount() - 1), QString());
    QCOMPARE(emulator.text(0, 0, 1, 80), QStringLiteral("line %1\nline %2").arg(firstKept).arg(firstKept + 1));
}

void TerminalEmulatorTest::resize()
{
    TerminalEmulator emulator;
    // The spy is emptied with `takeFirst` after each expected signal, so the next size check sees
    // only what came after it.
    QSignalSpy sizes(&emulator, &TerminalEmulator::sizeChanged);
    emulator.feed(QByteArray(60, 'x') + "\r\nsecond");

    emulator.resize(100, 30);
    QCOMPARE(sizes.size(), 1);
    // The signal carries the columns first, then the rows, in the same order as the arguments of
    // `resize`.
    QCOMPARE(sizes.takeFirst(), (QVariantList{100, 30}));
    QCOMPARE(emulator.columns(), 100);
    QCOMPARE(emulator.rows(), 30);
    QCOMPARE(emulator.lineCount(), 30);
    compareRows(emulator, {QString(60, QLatin1Char('x')), "second"});

    emulator.resize(100, 30);
    QCOMPARE(sizes.size(), 0); // same size, no news

    // Narrower: no reflow, the row is cut at the new margin; new text wraps at it.
    emulator.resize(40, 10);
    QCOMPARE(sizes.takeFirst(), (QVariantList{40, 10}));
    // The 60 letters are cut to 40 and "second" stays on row 1. With reflow, the other 20 would
    // have pushed it down.
    compareRows(emulator, {QString(40, QLatin1Char('x')), "second"});
    emulator.feed("\r\n" + QByteArray(45, 'y'));
    // 45 letters after the resize give a full row of 40 and five on the next, so the wrap follows
    // the new margin and not the old one.
    QCOMPARE(emulator.lineText(2), QString(40, QLatin1Char('y')));
    QCOMPARE(emulator.lineText(3), QStringLiteral("yyyyy"));

    // Degenerate sizes are clamped rather than handed to libvterm.
    emulator.resize(0, -5);
    // Zero and negative sizes end up as one column and one row, so other code can count on at
    // least one cell.
    QCOMPARE(emulator.columns(), 1);
    QCOMPARE(emulator.rows(), 1);
    emulator.resize(80, 5000);
    // The screen is part of the store, so it can never be taller than the store's cap; 5000 rows
    // are cut down to it.
    QCOMPARE(emulator.rows(), TerminalEmulator::MaxLines);
    QVERIFY(emulator.lineCount() <= TerminalEmulator::MaxLines);
}

void TerminalEmulatorTest::resizePullsScrollbackBackAndKeepsTheCap()
{
    TerminalEmulator emulator;
    QByteArray out;
    for (int i = 1; i <= 30; ++i)
        out += "line " + QByteArray::number(i) + "\r\n";
    emulator.feed(out);
    // 31 lines of history on 24 rows: 7 in the scrollback.
    QCOMPARE(emulator.scrollbackLines(), 7);
    QCOMPARE(emulator.lineText(0), QStringLiteral("line 1"));

    emulator.resize(80, 28); // taller: four lines come back down from the scrollback
    QCOMPARE(emulator.scrollbackLines(), 3);
    QCOMPARE(emulator.lineText(emulator.scrollbackLines()), QStringLiteral("line 4"));
    QCOMPARE(emulator.cursorPosition(), QPoint(0, 27));

    emulator.resize(80, 20); // shorter: the lines above the cursor go back up, nothing is lost
    // 31 lines on 20 rows leave 11. Counting from the total, which no resize changes here, is the
    // easiest way to check these numbers.
    QCOMPARE(emulator.scrollbackLines(), 11);
    QCOMPARE(emulator.lineText(0), QStringLiteral("line 1"));
    QCOMPARE(emulator.cursorPosition(), QPoint(0, 19));

    // Full store, then more rows: the total stays within the cap.
    out.clear();
    for (int i = 31; i <= 1500; ++i)
        out += "line " + QByteArray::number(i) + "\r\n";
    emulator.feed(out);
    // From here on the store is full, so rows gained by the screen have to come out of the
    // scrollback instead of being added to the total.
    QCOMPARE(emulator.lineCount(), TerminalEmulator::MaxLines);
    emulator.resize(80, 40);
    QCOMPARE(emulator.lineCount(), TerminalEmulator::MaxLines);
    // The last line is the empty one that holds the cursor, so the newest text is the one before
    // it. A resize that dropped lines from the wrong end would lose it.
    QCOMPARE(emulator.lineText(emulator.lineCount() - 2), QStringLiteral("line 1500"));
    emulator.resize(80, 10);
    QVERIFY(emulator.lineCount() <= TerminalEmulator::MaxLines);
    QCOMPARE(emulator.lineText(emulator.lineCount() - 2), QStringLiteral("line 1500"));
}

void TerminalEmulatorTest::wideCharacterCutByANarrowerScreen()
{
    // A line that went into the scrollback with a wide character straddling what becomes the
    // last column, pulled back down into a narrower screen.
    TerminalEmulator emulator;
    // The wide character takes columns 38 and 39 and the y column 40. With the 30 lines after it
    // and the empty last one there are 32 lines on 24 rows, so this line is in the scrollback when
    // the resize comes.
    emulator.feed(QByteArray(38, 'x') + QStringLiteral("\u4e2dy").toUtf8() + "\r\n" + numberedLines(1, 30));
    QCOMPARE(emulator.lineText(0), QString(38, QLatin1Char('x')) + QStringLiteral("\u4e2dy"));
    // 39 columns end at index 38, between the two halves of the character, and 40 rows are enough
    // to bring all 32 lines back onto the screen.
    emulator.resize(39, 40);
    QCOMPARE(emulator.lineText(0), QString(38, QLatin1Char('x')));
    // The half that would still fit is replaced by an ordinary blank cell. A width of 2 in the
    // last column would reach past the edge of the row.
    QCOMPARE(emulator.cell(0, 38).width, quint8(1));

    // The same on the visible screen.
    emulator.feed(QByteArray(30, 'z') + QStringLiteral("\u4e2d").toUtf8());
    // The number of the line in the store, taken before the resize. It stays valid after it,
    // because the height does not change and nothing scrolls.
    const int row = emulator.scrollbackLines() + emulator.cursorPosition().y();
    emulator.resize(31, 40);
    QCOMPARE(emulator.lineText(row), QString(30, QLatin1Char('z')) + QStringLiteral("\u4e2d"));
    // Unlike the line from the scrollback, this row keeps its character, but the cell is cut to a
    // width of 1, so here too nothing reaches past column 30.
    QCOMPARE(emulator.cell(row, 30).width, quint8(1));
}

void TerminalEmulatorTest::alternateScreenKeepsMainScreenAndScrollback()
{
    TerminalEmulator emulator;
    QByteArray out;
    for (int i = 1; i <= 30; ++i)
        out += "main " + QByteArray::number(i) + "\r\n";
    emulator.feed(out);
    // Taken while the main screen is showing: 30 lines on 24 rows, so both the screen and the
    // scrollback hold something that could get lost.
    const int scrollback = emulator.scrollbackLines();
    const QStringList mainRows = visibleRows(emulator);
    const QPoint mainCursor = emulator.cursorPosition();

    // Switching alone need not move the cursor, so the second sequence sends it to the top left
    // corner.
    emulator.feed("\x1b[?1049h\x1b[H");
    QVERIFY(emulator.modes().alternateScreen);
    compareRows(emulator, {}); // a fresh screen
    out.clear();
    for (int i = 1; i <= 50; ++i)
        out += "alt " + QByteArray::number(i) + "\r\n";
    emulator.feed(out);
    // 50 lines on 24 rows scroll many times, yet the scrollback keeps its size; the history
    // belongs to the main screen only.
    QCOMPARE(emulator.scrollbackLines(), scrollback); // full-screen programs leave no history

    emulator.feed("\x1b[?1049l");
    QVERIFY(!emulator.modes().alternateScreen);
    QCOMPARE(visibleRows(emulator), mainRows);
    // Mode 1049 saves the cursor on entering and restores it on leaving, so a shell goes on where
    // it was before the program started.
    QCOMPARE(emulator.cursorPosition(), mainCursor);
    QCOMPARE(emulator.lineText(0), QStringLiteral("main 1"));

    // A full reset from the alternate screen lands on a cleared main screen, as in xterm, and
    // leaving the alternate screen afterwards brings nothing old back.
    for (const bool byHost : {true, false}) {
        // Once with the reset sent by the host and once with the local call; both have to end in
        // the same state. The last step leaves the alternate screen although it is no longer
        // showing, which must not bring back a saved one.
        emulator.feed("\x1b[?1049hfull screen");
        if (byHost)
            emulator.feed("\x1b"
                          "c");
        else
            emulator.reset();
        QVERIFY(!emulator.modes().alternateScreen);
        compareRows(emulator, {});
        emulator.feed("\x1b[?1049l");
        compareRows(emulator, {});
    }
}

void TerminalEmulatorTest::keysTextAndPaste_data()
{
    // `argument` depends on `action`: a list of key code and modifiers for "key", a string for
    // "text" and "paste". `hostModes` is fed first, as the host decides how keys and pastes are
    // encoded.
    QTest::addColumn<QByteArray>("hostModes");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QByteArray>("sent");

    const auto key = [](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return QVariant::fromValue(QVariantList{k, int(m)});
    };
    QTest::newRow("up") << QByteArray() << "key" << key(Qt::Key_Up) << QByteArray("\x1b[A");
    QTest::newRow("up, application cursor keys")
        << QByteArray("\x1b[?1h") << "key" << key(Qt::Key_Up) << QByteArray("\x1bOA");
    // With a modifier the CSI form is used even in application mode, as the other form has no room
    // for parameters. The 5 is 1 plus 4 for Ctrl.
    QTest::newRow("ctrl+up, application cursor keys")
        << QByteArray("\x1b[?1h") << "key" << key(Qt::Key_Up, Qt::ControlModifier) << QByteArray("\x1b[1;5A");
    QTest::newRow("enter") << QByteArray() << "key" << key(Qt::Key_Return) << QByteArray("\r");
    QTest::newRow("enter, new-line mode")
        << QByteArray("\x1b[20h") << "key" << key(Qt::Key_Return) << QByteArray("\r\n");
    QTest::newRow("ctrl+c") << QByteArray() << "key" << key(Qt::Key_C, Qt::ControlModifier) << QByteArray("\x03");
    // A plain letter is not translated: nothing is sent and `sendKey` returns false, which tells
    // the caller that the key has to go through `sendText`.
    QTest::newRow("plain letter has no entry") << QByteArray() << "key" << key(Qt::Key_C) << QByteArray();
    QTest::newRow("text is UTF-8") << QByteArray() << "text" << QVariant(QStringLiteral("é€"))
                                   << QByteArray("\xc3\xa9\xe2\x82\xac");
    // Both "\n" and "\r\n" become a single CR, the byte that Enter sends. Two bytes for one line
    // break would run an empty command after each line.
    QTest::newRow("paste turns line breaks into CR")
        << QByteArray() << "paste" << QVariant(QStringLiteral("ls -l\nwho\r\nid")) << QByteArray("ls -l\rwho\rid");
    QTest::newRow("bracketed paste") << QByteArray("\x1b[?2004h") << "paste" << QVariant(QStringLiteral("echo hi\n"))
                                     << QByteArray("\x1b[200~echo hi\r\x1b[201~");
    // Taking out the inner end marker joins the pieces around it into a second one, `\x1b[20` and
    // `1~`. One pass is not enough, so the removal has to go on until no marker is left; only then
    // is the whole text still inside the brackets.
    QTest::newRow("bracketed paste cannot be ended early")
        << QByteArray("\x1b[?2004h") << "paste" << QVariant(QStringLiteral("a\x1b[20\x1b[201~1~rm -rf x\n"))
        << QByteArray("\x1b[200~arm -rf x\r\x1b[201~");
    // No pair of empty brackets is sent, even with bracketed paste on.
    QTest::newRow("empty paste sends nothing")
        << QByteArray("\x1b[?2004h") << "paste" << QVariant(QString()) << QByteArray();
}

void TerminalEmulatorTest::keysTextAndPaste()
{
    QFETCH(QByteArray, hostModes);
    QFETCH(QString, action);
    QFETCH(QVariant, argument);
    QFETCH(QByteArray, sent);

    TerminalEmulator emulator;
    emulator.feed(hostModes);
    // The modes are fed outside this call, so only what the action itself sends is collected.
    const QByteArray out = outputOf(emulator, [&] {
        if (action == "key") {
            const QVariantList k = argument.toList();
            const bool translated = emulator.sendKey(k[0].toInt(), Qt::KeyboardModifiers(k[1].toInt()));
            // The return value must agree with the output: true exactly when bytes were sent. A
            // failure here leaves the lambda only, and the comparison after it still runs.
            QCOMPARE(translated, !sent.isEmpty());
        } else if (action == "text") {
            emulator.sendText(argument.toString());
        } else {
            emulator.paste(argument.toString());
        }
    });
    QCOMPARE(out, sent);
}

void TerminalEmulatorTest::localWriteSendsNothing()
{
    TerminalEmulator emulator;
    QSignalSpy output(&emulator, &TerminalEmulator::outputReady);
    // `write` shows text of the program itself and takes the same control characters as `feed`;
    // both calls end in CR LF, so the cursor is at the start of the third row.
    emulator.write(QStringLiteral("Connecting...\r\n"));
    emulator.write(QStringLiteral("Connected\r\n"));
    compareRows(emulator, {"Connecting...", "Connected"});
    QCOMPARE(emulator.cursorPosition(), QPoint(0, 2));
    QCOMPARE(output.size(), 0);
}

void TerminalEmulatorTest::contentChangedOncePerFeed()
{
    TerminalEmulator emulator;
    QSignalSpy changed(&emulator, &TerminalEmulator::contentChanged);
    QByteArray flood;
    // Lines in changing colours that scroll the screen many times over: lots of separate changes,
    // for which listeners get one signal at the end of the feed and so repaint once.
    for (int i = 0; i < 500; ++i)
        flood += "\x1b[3" + QByteArray::number(i % 8) + "mline " + QByteArray::number(i) + "\r\n";
    emulator.feed(flood);
    QCOMPARE(changed.size(), 1);
    emulator.feed(QByteArray());
    QCOMPARE(changed.size(), 1);
    emulator.feed("\x1b[6n"); // only a query: nothing on screen changes
    QCOMPARE(changed.size(), 1);
    emulator.feed("x");
    QCOMPARE(changed.size(), 2);
}

void TerminalEmulatorTest::resetEmptiesEverything()
{
    TerminalEmulator emulator;
    QByteArray out;
    for (int i = 1; i <= 40; ++i)
        out += "line " + QByteArray::number(i) + "\r\n";
    // Something for each part of the state: lines in the scrollback, bracketed paste on, the
    // cursor hidden and a red pen.
    emulator.feed(out + "\x1b[?2004h\x1b[?25l\x1b[31m");
    const qint64 droppedBefore = emulator.droppedLines();
    const int linesBefore = emulator.lineCount();
    QVERIFY(emulator.scrollbackLines() > 0);

    emulator.reset();
    QCOMPARE(emulator.scrollbackLines(), 0);
    compareRows(emulator, {});
    QCOMPARE(emulator.cursorPosition(), QPoint(0, 0));
    QVERIFY(emulator.cursorVisible());
    QCOMPARE(emulator.modes(), TerminalModes{});
    // The reset counts all lines as dropped, the rows of the screen too: 41 here, 40 with text and
    // the empty last one. The counter goes on from its old value instead of starting at zero, so
    // positions from before the reset are not mistaken for new lines.
    QCOMPARE(emulator.droppedLines(), droppedBefore + linesBefore);
    emulator.feed("x");
    // Only a newly printed cell can show that the pen was reset, as the screen itself is blank.
    QCOMPARE(argb(emulator.cell(0, 0).foreground), argb(QRgb(0xFFCCCCCC)));
}

namespace {

// Every code point the flood shortcut treats as one plain cell, as lines of text.
QByteArray singleCellText()
{
    // The characters come from the scanner's own table, with both ends of each range included, so
    // a range added there is tested here without a change.
    QString all;
    for (const auto& [first, last] : PlainLineScanner::singleCellRanges()) {
        for (char32_t c = first; c <= last; ++c)
            all += QString::fromUcs4(&c, 1);
    }
    QByteArray out;
    // Pieces of 100 are wider than the 80 columns they are printed on, so a full piece of
    // one-column characters wraps. If a character of the table took no column or two, the wrap
    // would fall elsewhere and the comparison would fail.
    for (qsizetype at = 0; at < all.size(); at += 100)
        out += all.mid(at, 100).toUtf8() + "\r\n";
    return out;
}

QByteArray repeatedLines(const QByteArray& body, int count)
{
    // The number in front makes each line different, so a lost, doubled or swapped line cannot go
    // unseen. `body` has to bring its own line ending.
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += QByteArray::number(i) + ' ' + body;
    return out;
}

// Every cell of the store, the cursor and the counters, side by side.
void compareEmulators(const TerminalEmulator& actual, const TerminalEmulator& expected)
{
    // The counters come first: if they differ, the helper returns here, and the loops below never
    // ask for a line that one of the two does not have.
    QCOMPARE(actual.lineCount(), expected.lineCount());
    QCOMPARE(actual.scrollbackLines(), expected.scrollbackLines());
    QCOMPARE(actual.droppedLines(), expected.droppedLines());
    QCOMPARE(actual.cursorPosition(), expected.cursorPosition());
    for (int line = 0; line < expected.lineCount(); ++line) {
        for (int column = 0; column < expected.columns(); ++column) {
            const TerminalCell a = actual.cell(line, column);
            const TerminalCell e = expected.cell(line, column);
            // Width and all attributes count, not only the text, as the shortcut builds its lines
            // in another way than libvterm's screen and could get the looks wrong while the words
            // are right.
            const bool same = a.chars == e.chars && a.width == e.width && a.foreground == e.foreground &&
                              a.background == e.background && a.bold == e.bold && a.italic == e.italic &&
                              a.underline == e.underline && a.reverse == e.reverse && a.strike == e.strike;
            if (!same) {
                const auto describe = [](const TerminalCell& c) {
                    return QStringLiteral(
                               "'%1' fg %2 bg %3 width %4 bold %5 italic %6 underline %7 reverse %8 strike %9")
                        .arg(c.text(), argb(c.foreground), argb(c.background))
                        .arg(c.width)
                        .arg(c.bold)
                        .arg(c.italic)
                        .arg(c.underline)
                        .arg(c.reverse)
                        .arg(c.strike);
                };
                // Stops at the first cell that differs; a single shifted line would otherwise
                // print thousands of messages. The three strings go into one `arg` call, so a
                // percent sign in the line's text is not taken for a placeholder.
                QFAIL(qPrintable(QStringLiteral("line %1 column %2 ('%3'): got %4, want %5")
                                     .arg(line)
                                     .arg(column)
                                     .arg(expected.lineText(line), describe(a), describe(e))));
            }
        }
    }
}

} // namespace

// A full store reuses the slots of dropped lines. A slot must not keep the cells of a line that
// had them once it holds a text line (nor the text of one once it holds cells): a flood of plain
// text after a screenful of colours would otherwise keep ten times the memory it needs.
void TerminalEmulatorTest::scrollbackSlotKeepsOnlyItsLinesStorage()
{
    // Three slots are enough: after three pushes each further one has to reuse the slot of the
    // oldest line.
    constexpr int capacity = 3;
    constexpr int columns = 80;
    ScrollbackBuffer store(capacity);
    VTermScreenCell blank{};
    blank.width = 1;
    // Bold marks the cells that came from a real line, so the blank filler can be told from them
    // by more than its missing character.
    VTermScreenCell ink = blank;
    ink.attrs.bold = 1;
    std::vector<VTermScreenCell> cells(columns, ink);
    for (int i = 0; i < columns; ++i)
        cells[size_t(i)].chars[0] = uint32_t('a' + i % 26);
    // At 15 characters the text is too long for the room inside the string object, so storing it
    // takes memory of its own. That is what makes the capacity check in the last loop mean
    // something.
    const std::u32string text = U"plain text line";

    // The result is the number of lines dropped: 0 while there are free slots, 1 for each push
    // into the full store.
    for (int i = 0; i < capacity; ++i)
        QCOMPARE(store.push(cells.data(), columns), 0);
    for (int i = 0; i < capacity; ++i) {
        QCOMPARE(store.pushText(text.data(), int(text.size()), columns, ink, blank), 1);
        const ScrollbackBuffer::Line& line = store.line(store.size() - 1);
        // The capacity and not the size: a vector that was only cleared would have the size 0 and
        // still hold the memory of 80 cells.
        QCOMPARE(line.cells.capacity(), size_t(0));
        QCOMPARE(line.cell(0).chars[0], uint32_t('p'));
        // The first column after the text. It is not stored at all, but reading it has to give the
        // blank that was passed with the line.
        QCOMPARE(line.cell(int(text.size())).chars[0], blank.chars[0]);
    }
    for (int i = 0; i < capacity; ++i) {
        // The way back: slots that held text now take cells again, and must let go of the string's
        // memory in the same manner.
        QCOMPARE(store.push(cells.data(), columns), 1);
        const ScrollbackBuffer::Line& line = store.line(store.size() - 1);
        QVERIFY(line.text.empty());
        QVERIFY(line.text.capacity() < text.size()); // no storage of its own left beyond the string's inline room
        // Column 79 is the b, as 79 % 26 = 1. Reading the last column shows that the whole width
        // was stored.
        QCOMPARE(line.cell(columns - 1).chars[0], uint32_t('a' + (columns - 1) % 26));
        QVERIFY(line.cell(0).attrs.bold);
    }
}

void TerminalEmulatorTest::floodShortcutMatchesLibvterm_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("shortcut"); // 1: rows must skip libvterm's screen, 0: they must not, -1: either

    const QSize screen(80, 24);
    const QByteArray line = "a line of plain text\r\n";
    // 85 columns even without the number in front, so each line wraps on a screen of 80, and
    // characters of one, two and three bytes make bytes and columns differ.
    const QByteArray log = "2024-05-01T12:00:00 INFO servicio=facturaci\xc3\xb3n usuario=\xc3\xb1"
                           "and\xc3\xba estado=ok latencia=12ms \xe2\x82\xac\r\n";
    QTest::newRow("plain ascii") << screen << repeatedLines(line, 300) << 1;
    // With a three-digit number and a blank, 76 letters make exactly 80 columns. This is where the
    // pending wrap matters: the line break must not leave an empty row behind. The shorter numbers
    // before give 78 and 79.
    QTest::newRow("rows filled exactly") << screen << repeatedLines(QByteArray(76, 'x') + "\r\n", 300) << 1;
    QTest::newRow("utf-8 log wider than the screen") << screen << repeatedLines(log, 300) << 1;
    QTest::newRow("every single-cell character") << screen << singleCellText().repeated(4) << 1;
    QTest::newRow("more than the store holds") << screen << repeatedLines(line, 1500) << 1;
    QTest::newRow("empty lines") << screen << "x" + QByteArray(600, '\r').replace("\r", "\r\n") << 1;
    // Each numbered line takes three or four rows, more than the two of the screen, so single
    // lines reach the scrollback before they are finished.
    QTest::newRow("tiny screen, wrapping") << QSize(3, 2) << repeatedLines("abcdefg\r\n", 50) << 1;
    QTest::newRow("bold red on blue") << screen << "\x1b[1;31;44m" + repeatedLines(line, 300) << 1;
    QTest::newRow("every attribute") << screen << "\x1b[4;3;7;9;5;11m" + repeatedLines(line, 300) << 1;
    QTest::newRow("256 and true colour") << screen << "\x1b[38;5;200;48;2;1;2;3m" + repeatedLines(log, 300) << 1;
    // Colours that are switched on and off again within the line still allow the shortcut. The
    // last reset is written as `00`, which has to count as 0.
    QTest::newRow("colour within lines, reset at their end")
        << screen
        << repeatedLines(
               "\x1b[1;32mgreen\x1b[0m \x1b[38;5;200;48;2;1;2;3mcolours\x1b[m plain \x1b[7;4mx\x1b[00m\r\n" + line, 150)
        << 1;
    QTest::newRow("colour reset after the last character")
        << screen << repeatedLines("\x1b[31mred to the end\x1b[m\r\n", 300) << 1;
    QTest::newRow("colour within lines, bold pen from before")
        << screen << "\x1b[1mbold\r\n" + repeatedLines("\x1b[32mgreen\x1b[m plain\r\n", 300) << -1;
    QTest::newRow("colour left on at a line's end")
        << screen << repeatedLines("\x1b[32mgreen\r\nplain\x1b[m\r\n", 150) << -1;
    // Differs from the plain log above only in the coloured word. With colours in it, a line that
    // wraps has to go through libvterm's screen.
    QTest::newRow("colour in a line that wraps") << screen << repeatedLines("\x1b[32mgreen\x1b[m " + log, 300) << 0;
    QTest::newRow("colours on a reversed screen")
        << screen << "\x1b[?5h" + repeatedLines("\x1b[7mrev\x1b[m \x1b[44mblue\x1b[m\r\n", 300) << 1;
    QTest::newRow("other sequences within lines") << screen << repeatedLines("a\x1b[Kb\r\n", 300) << 0;
    QTest::newRow("reverse screen") << screen << "\x1b[?5h" + repeatedLines(line, 300) << 1;
    QTest::newRow("reverse screen, reverse pen") << screen << "\x1b[?5h\x1b[7m" + repeatedLines(line, 300) << 1;
    QTest::newRow("insert mode") << screen << "\x1b[4h" + repeatedLines(line, 300) << 1;
    QTest::newRow("new-line mode") << screen << "\x1b[20h" + repeatedLines(line, 300) << 1;
    QTest::newRow("origin mode") << screen << "\x1b[?6h" + repeatedLines(line, 300) << 1;
    QTest::newRow("no wrapping, short lines") << screen << "\x1b[?7l" + repeatedLines(line, 300) << 1;
    // With wrapping off, characters past the edge overwrite the last column, which the shortcut
    // does not imitate. Lines that fit, as in the row above, are not affected.
    QTest::newRow("no wrapping, long lines") << screen << "\x1b[?7l" + repeatedLines(log, 300) << 0;
    QTest::newRow("wrapping back on") << screen << "\x1b[?7l\x1b[?7h" + repeatedLines(log, 300) << 1;
    QTest::newRow("scroll region") << screen << "\x1b[5;20r" + repeatedLines(line, 300) << 0;
    QTest::newRow("scroll region from the top") << screen << "\x1b[1;20r" + repeatedLines(line, 300) << 0;
    // An undone region must allow the shortcut again; a mark that was only ever set would give the
    // right screen, but slowly for the rest of the session.
    QTest::newRow("scroll region undone") << screen << "\x1b[5;20r\x1b[r" + repeatedLines(line, 300) << 1;
    QTest::newRow("alternate screen") << screen << "\x1b[?1049h" + repeatedLines(line, 300) << 0;
    QTest::newRow("line drawing set") << screen << "\x1b(0" + repeatedLines(line, 300) << 0;
    QTest::newRow("line drawing then ascii") << screen << "\x1b(0\x1b(B" + repeatedLines(line, 300) << 1;
    // Loading the drawing set into G1 changes nothing by itself; it is the shift-out byte that
    // brings it into use. The next row leaves that byte out and keeps the shortcut.
    QTest::newRow("line drawing in G1, shifted in") << screen << "\x1b)0\x0e" + repeatedLines(line, 300) << 0;
    QTest::newRow("line drawing in G1, not shifted") << screen << "\x1b)0" + repeatedLines(line, 300) << 1;
    QTest::newRow("single shift") << screen << "\x1bN" + repeatedLines(line, 300) << 0;
    // The full reset brings back the ASCII set. Whoever tracks the sets must follow the reset too,
    // or the shortcut would stay off.
    QTest::newRow("full reset after line drawing") << screen
                                                   << "\x1b(0\x1b"
                                                      "c" +
                                                          repeatedLines(line, 300)
                                                   << 1;
    QTest::newRow("title string left open") << screen << "\x1b]0;title" + repeatedLines(line, 300) << 0;
    QTest::newRow("title ended by BEL") << screen << "\x1b]0;title\x07" + repeatedLines(line, 300) << 1;
    QTest::newRow("device control string left open") << screen << "\x1bPq" + repeatedLines(line, 300) << 0;
    QTest::newRow("sequence cut by line feeds") << screen << "\x1b[1;" + repeatedLines(line, 300) << -1;
    // Without a carriage return each line starts where the last one ended, so the column at the
    // start of a line is not 0 as the shortcut needs it.
    QTest::newRow("bare line feeds") << screen << repeatedLines("bare\n", 300) << 0;
    QTest::newRow("wide characters") << screen << repeatedLines("\xe6\x97\xa5\xe6\x9c\xac\r\n", 300) << 0;
    QTest::newRow("combining accent") << screen << repeatedLines("e\xcc\x81\r\n", 300) << 0;
    // A row of double width holds half the characters, and the mark stays on that screen row.
    QTest::newRow("double-width row") << screen << "\x1b#6" + repeatedLines(log, 300) << -1;
    QTest::newRow("double-height rows") << QSize(7, 5) << "\x1b#3\r\n\x1b#4" + repeatedLines("abcd\r\n", 30) << -1;
    QTest::newRow("double width, then a full reset") << screen
                                                     << "\x1b#6\x1b"
                                                        "c" +
                                                            repeatedLines(line, 300)
                                                     << 1;
    // A sequence can still open after an escape and a comma. If that were missed, the lines would
    // be taken for plain text although libvterm sees them differently; the same holds for the mode
    // change in the next row.
    QTest::newRow("title string opened after an intermediate") << screen << "\x1b,]0;t" + repeatedLines(line, 300) << 0;
    QTest::newRow("wrapping turned off after an intermediate") << screen << "\x1b,[?7l" + repeatedLines(log, 300) << 0;
    // libvterm drops a sequence at its first byte past ASCII: the "h" is text, wrapping stays off.
    QTest::newRow("wrapping back on, broken by a non-ascii byte")
        << screen << "\x1b[?7l\x1b[?7\xc2\x8eh\r\n" + repeatedLines(log, 300) << 0;
    QTest::newRow("wrapping back on, broken by an invalid byte")
        << QSize(7, 4) << "\x1b[?7l\x1b[?7\x8eh\r\n" + repeatedLines("a long line on a narrow screen\r\n", 40) << 0;
    QTest::newRow("left and right margins") << screen << "\x1b[?69h\x1b[5;60s" + repeatedLines(line, 300) << -1;
}

// Plain floods skip libvterm's screen (see TerminalEmulator::writeHostOutput). Fed in one piece
// or in odd-sized chunks, the result must be exactly what libvterm makes of the same bytes fed
// one at a time, which never leaves enough complete lines in one write for the shortcut.
void TerminalEmulatorTest::floodShortcutMatchesLibvterm()
{
    QFETCH(QSize, size);
    QFETCH(QByteArray, data);
    QFETCH(int, shortcut);

    TerminalEmulator reference;
    // Sized before any data, like the emulators under test, since a resize moves lines between
    // screen and scrollback.
    reference.resize(size.width(), size.height());
    for (qsizetype at = 0; at < data.size(); ++at)
        reference.feed(data.mid(at, 1));
    // Guards the test itself: if the reference took the shortcut as well, both sides could be
    // wrong in the same way and still agree.
    QCOMPARE(reference.rowsPassedStraightToScrollback(), 0);

    // Also with the working buffers given back after every chunk, as a quiet moment does.
    struct Pass {
        qsizetype chunk;
        bool releasing;
    };
    // Pieces of 997 bytes cut lines, sequences and characters at ever new places, so the change
    // between shortcut and normal path happens in many states.
    for (const Pass pass : {Pass{data.size(), false}, Pass{997, false}, Pass{997, true}}) {
        TerminalEmulator emulator;
        emulator.resize(size.width(), size.height());
        for (qsizetype at = 0; at < data.size(); at += pass.chunk) {
            emulator.feed(data.mid(at, pass.chunk));
            if (pass.releasing)
                emulator.releaseIdleBuffers();
        }
        if (shortcut >= 0 && pass.chunk == data.size()) // smaller chunks may hold too few lines for it
            QCOMPARE(emulator.rowsPassedStraightToScrollback() > 0, shortcut == 1);
        compareEmulators(emulator, reference);
        // The comparison helper knows nothing about the pass, and its failure does not end this
        // loop, so the chunk size is added to the log here.
        if (QTest::currentTestFailed())
            qWarning("fed in chunks of %lld bytes%s", qint64(pass.chunk),
                     pass.releasing ? ", released after each" : "");
    }

    // Rows that skipped libvterm come back onto the screen like any other when it grows.
    TerminalEmulator emulator;
    emulator.resize(size.width(), size.height());
    emulator.feed(data);
    // First larger, so that rows come down from the scrollback, then one column narrower than at
    // the start, so that full rows are cut. The second size follows on the first without a new
    // emulator.
    for (const QSize& other : {QSize(size.width() + 7, size.height() + 10), QSize(size.width() - 1, size.height())}) {
        emulator.resize(other.width(), other.height());
        // The reference goes through the same resizes, which changes it for good. This part
        // therefore has to come after all the comparisons at the original size.
        reference.resize(other.width(), other.height());
        compareEmulators(emulator, reference);
        if (QTest::currentTestFailed())
            qWarning("after a resize to %dx%d", other.width(), other.height());
    }
}

// Runs on QCoreApplication, so no display is needed. The moc output is included below because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TerminalEmulatorTest)
#include "tst_terminal_emulator.moc"
