// Host byte sequences in, what the terminal holds and answers out: cells, modes, title, the
// scrollback and the bytes it sends back. Every row runs twice: in one chunk, and one byte at a
// time, since a host's output may be cut anywhere.
#include "platform/terminal/TerminalEmulator.h"

#include <QTest>

#include <functional>

namespace {

QByteArray lines(int count)
{
    QByteArray out;
    for (int i = 1; i <= count; ++i)
        out += "line " + QByteArray::number(i) + "\r\n";
    return out;
}

// What a row checks once its input is in: the state of the first cell written, as a few words.
QString cellWords(const TerminalEmulator& emulator, int line, int column)
{
    // The words come in a fixed order, attributes before colours, and an expected string has to
    // follow it. A colour equal to the palette's default adds no word, so a plain cell gives an
    // empty string.
    const TerminalCell c = emulator.cell(line, column);
    QStringList words;
    if (c.bold)
        words << QStringLiteral("bold");
    if (c.dim)
        words << QStringLiteral("dim");
    if (c.concealed)
        words << QStringLiteral("concealed");
    if (c.blink)
        words << QStringLiteral("blink");
    if (c.underline)
        words << QStringLiteral("underline");
    if (c.foreground != emulator.palette().foreground)
        words << QStringLiteral("fg=%1").arg(c.foreground & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    if (c.background != emulator.palette().background)
        words << QStringLiteral("bg=%1").arg(c.background & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    return words.join(QLatin1Char(' '));
}

QString mouseName(TerminalModes::Mouse mode)
{
    switch (mode) {
    case TerminalModes::Mouse::None:
        return QStringLiteral("none");
    case TerminalModes::Mouse::Clicks:
        return QStringLiteral("clicks");
    case TerminalModes::Mouse::Drags:
        return QStringLiteral("drags");
    case TerminalModes::Mouse::Moves:
        return QStringLiteral("moves");
    }
    return {};
}

} // namespace

class TerminalSequencesTest : public QObject {
    Q_OBJECT

private slots:
    void hostSequences_data();
    void hostSequences();
    void mouseReports_data();
    void mouseReports();
    void scrollbackEraseKeepsLaterLines();
};

void TerminalSequencesTest::hostSequences_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("answer"); // everything sent to the host
    QTest::addColumn<QString>("cell");      // the first cell of the screen, in words (see cellWords)
    QTest::addColumn<QString>("text");      // the first row
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("mouse");
    QTest::addColumn<int>("scrollback");

    const auto row = [](const char* name, QByteArray input, QByteArray answer, const char* cell, const char* text,
                        const char* title = "", const char* mouse = "none", int scrollback = 0) {
        QTest::newRow(name) << input << answer << QString::fromLatin1(cell) << QString::fromUtf8(text)
                            << QString::fromUtf8(title) << QString::fromLatin1(mouse) << scrollback;
    };
    // Colour queries: xterm's answer form, from the palette.
    row("background query, BEL", "\x1b]11;?\x07", "\x1b]11;rgb:1e1e/1e1e/1e1e\x1b\\", "", "");
    row("text colour query, ST", "\x1b]10;?\x1b\\", "\x1b]10;rgb:cccc/cccc/cccc\x1b\\", "", "");
    // The second question mark asks about the number after 10. The two answers come back
    // separately, text colour first, each ended by ST although the query ended with BEL.
    row("one query asks for the next colour too", "\x1b]10;?;?\x07",
        "\x1b]10;rgb:cccc/cccc/cccc\x1b\\\x1b]11;rgb:1e1e/1e1e/1e1e\x1b\\", "", "");
    row("cursor colour", "\x1b]12;?\x07", "\x1b]12;rgb:aeae/afaf/adad\x1b\\", "", "");
    // Index 196 lies in the colour cube that starts at 16: 196 - 16 = 180 = 5 * 36, full red
    // without green or blue. 232 is the first grey, 08 in each channel.
    row("palette entries", "\x1b]4;1;?;196;?;232;?\x07",
        "\x1b]4;1;rgb:cdcd/3131/3131\x1b\\\x1b]4;196;rgb:ffff/0000/0000\x1b\\\x1b]4;232;rgb:0808/0808/0808\x1b\\", "",
        "");
    row("a colour set is not answered", "\x1b]4;1;rgb:12/34/56\x07\x1b]11;rgb:00/00/00\x07", "", "", "");
    row("an entry out of range is not answered", "\x1b]4;256;?\x07", "", "", "");
    // Attributes libvterm does not keep itself.
    row("dim", "\x1b[2mx", "", "dim", "x");
    row("dim with bold and colour", "\x1b[1;2;31mx", "", "bold dim fg=cd3131", "x");
    row("22 ends dim and bold", "\x1b[1;2m\x1b[22mx", "", "", "x");
    row("concealed", "\x1b[8mpassword", "", "concealed", "password");
    row("28 reveals", "\x1b[8m\x1b[28mx", "", "", "x");
    row("dim and concealed", "\x1b[2;8mx", "", "dim concealed", "x");
    row("28 keeps dim", "\x1b[2;8m\x1b[28mx", "", "dim", "x");
    row("reset ends both", "\x1b[2;8m\x1b[0mx", "", "", "x");
    row("empty SGR ends both", "\x1b[2;8m\x1b[mx", "", "", "x");
    row("blink", "\x1b[5mx", "", "blink", "x");
    // The 2 is the operand of 38;5, a palette index, and must be consumed with the colour. The
    // next two rows check the same for the 8 inside a true colour, and that a 2 after the finished
    // colour does mean dim.
    row("256-colour index 2 is no dim", "\x1b[38;5;2mx", "", "fg=0dbc79", "x");
    row("true colour 8 is no conceal", "\x1b[48;2;1;2;8mx", "", "bg=010208", "x");
    row("dim after an extended colour", "\x1b[38;5;8;2mx", "", "dim fg=666666", "x");
    // The colon ties the 1 to the 4 as an underline style. Read as a parameter of its own, it
    // would add "bold" to the words.
    row("sub-parameters pass", "\x1b[4:1;2mx", "", "dim underline", "x");
    row("a font choice leaves dim as it was", "\x1b[2m\x1b[11mx", "", "dim", "x");
    row("a soft reset ends dim", "\x1b[2m\x1b[!p\x1b[8mx", "", "concealed", "x");
    row("dim survives a line feed", "\x1b[2mx\r\ny", "", "dim", "x");
    row("a colour alone keeps dim", "\x1b[2m\x1b[31mx", "", "dim fg=cd3131", "x");
    // Parameters take effect from left to right: red, then a reset that drops red, dim and
    // concealed, then green.
    row("a reset among colours ends dim", "\x1b[2;8m\x1b[31;0;32mx", "", "fg=0dbc79", "x");
    row("a true colour keeps concealed", "\x1b[8m\x1b[48;2;1;2;8mx", "", "concealed bg=010208", "x");
    row("leading zeros", "\x1b[002mx", "", "dim", "x");
    // Titles.
    row("title", "\x1b]2;vim notes.txt\x07", "", "", "", "vim notes.txt");
    row("title and icon name", "\x1b]0;top\x1b\\", "", "", "", "top");
    row("the last title counts", "\x1b]2;one\x07\x1b]2;two\x07", "", "", "", "two");
    // Mouse reporting modes.
    row("clicks", "\x1b[?1000h", "", "", "", "", "clicks");
    row("drags", "\x1b[?1002h", "", "", "", "", "drags");
    row("every move", "\x1b[?1003h", "", "", "", "", "moves");
    row("mouse off again", "\x1b[?1000h\x1b[?1000l", "", "", "", "", "none");
    row("several modes in one sequence", "\x1b[?1000;1006h", "", "", "", "", "clicks");
    // The scrollback.
    row("ESC[3J clears the scrollback", lines(60) + "\x1b[3J", "", "", "line 38", "", "none", 0);
    row("clear's whole sequence", lines(60) + "\x1b[H\x1b[2J\x1b[3J", "", "", "", "", "none", 0);
    row("ESC[2J keeps the scrollback", lines(60) + "\x1b[2J", "", "", "", "", "none", 37);
    row("ESC[?3J is not the erase", lines(60) + "\x1b[?3J", "", "", "line 38", "", "none", 37);
}

void TerminalSequencesTest::hostSequences()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, answer);
    QFETCH(QString, cell);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(QString, mouse);
    QFETCH(int, scrollback);

    // A new emulator for each pass keeps the modes and colours of the first out of the second. In
    // the bytewise pass an escape sequence is spread over several feed() calls, so the emulator
    // has to keep its half-read state between them.
    for (const bool bytewise : {false, true}) {
        TerminalEmulator emulator;
        QByteArray sent;
        QObject::connect(&emulator, &TerminalEmulator::outputReady, [&sent](const QByteArray& b) { sent += b; });
        if (bytewise) {
            for (const char c : input)
                emulator.feed(QByteArray(1, c));
        } else {
            emulator.feed(input);
        }
        const int top = emulator.scrollbackLines();
        QCOMPARE(sent, answer);
        QCOMPARE(cellWords(emulator, top, 0), cell);
        QCOMPARE(emulator.lineText(top), text);
        QCOMPARE(emulator.title(), title);
        QCOMPARE(mouseName(emulator.modes().mouse), mouse);
        QCOMPARE(emulator.scrollbackLines(), scrollback);
    }
}

void TerminalSequencesTest::mouseReports_data()
{
    QTest::addColumn<QByteArray>("modes");
    // Each step: p press, r release, m move, then the button (1-5) and the cell "row,column".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QByteArray>("sent");

    const auto row = [](const char* name, QByteArray modes, const char* steps, Qt::KeyboardModifiers m,
                        QByteArray sent) {
        // Steps are separated by exactly one blank: a second one would make an empty step, and
        // mouseReports() would index a row and column that are not there.
        QTest::newRow(name) << modes << QString::fromLatin1(steps).split(QLatin1Char(' ')) << m << sent;
    };
    const auto none = Qt::NoModifier;
    row("no reports asked", "", "p1@4,9 r1@4,9", none, "");
    // Each value travels as one byte with 32 added, and cells count from 1: column 9 is 10 + 32 =
    // 42, '*', and row 4 is 5 + 32 = 37, '%'. The left button is 0, a blank; a release is 3, '#',
    // whichever button it was.
    row("X10 click", "\x1b[?1000h", "p1@4,9 r1@4,9", none, "\x1b[M *%\x1b[M#*%");
    row("SGR click", "\x1b[?1000h\x1b[?1006h", "p1@4,9 r1@4,9", none, "\x1b[<0;10;5M\x1b[<0;10;5m");
    row("SGR right button", "\x1b[?1000h\x1b[?1006h", "p3@0,0", none, "\x1b[<2;1;1M");
    row("1015 click", "\x1b[?1000h\x1b[?1015h", "p1@4,9 r1@4,9", none, "\x1b[32;10;5M\x1b[35;10;5M");
    row("clicks only: a drag is not told", "\x1b[?1000h\x1b[?1006h", "p1@4,9 m0@5,9 r1@5,9", none,
        "\x1b[<0;10;5M\x1b[<0;10;6m");
    // Motion adds 32 to the held button, here 0 + 32. After the release no button is held, and
    // with this mode the last move sends nothing.
    row("drags", "\x1b[?1002h\x1b[?1006h", "p1@4,9 m0@5,9 r1@5,9 m0@6,9", none,
        "\x1b[<0;10;5M\x1b[<32;10;6M\x1b[<0;10;6m");
    row("every move", "\x1b[?1003h\x1b[?1006h", "m0@2,3", none, "\x1b[<35;4;3M");
    row("wheel", "\x1b[?1000h\x1b[?1006h", "p4@1,1 p5@1,1", none, "\x1b[<64;2;2M\x1b[<65;2;2M");
    row("ctrl click", "\x1b[?1000h\x1b[?1006h", "p1@0,0", Qt::ControlModifier, "\x1b[<16;1;1M");
    row("alt click", "\x1b[?1000h\x1b[?1006h", "p1@0,0", Qt::AltModifier, "\x1b[<8;1;1M");
    // Row 99 and column 999 are clamped to the last cell of the initial 80x24 screen, 23 and 79,
    // which count from 1 as 80;24.
    row("past the screen is its edge", "\x1b[?1000h\x1b[?1006h", "p1@99,999", none, "\x1b[<0;80;24M");
}

void TerminalSequencesTest::mouseReports()
{
    QFETCH(QByteArray, modes);
    QFETCH(QStringList, steps);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QByteArray, sent);

    TerminalEmulator emulator;
    emulator.feed(modes);
    QByteArray out;
    QObject::connect(&emulator, &TerminalEmulator::outputReady, [&out](const QByteArray& b) { out += b; });
    for (const QString& step : steps) {
        // "p1@4,9" splits into the action at 0, the button digit at 1 and "4,9" from 3 on. A
        // move's digit is read but not passed on: the emulator has to remember the held button
        // from the earlier press.
        const QStringList at = step.mid(3).split(QLatin1Char(','));
        const int button = step.mid(1, 1).toInt();
        const int row = at[0].toInt();
        const int column = at[1].toInt();
        const bool told = step[0] == QLatin1Char('m')
                              ? emulator.sendMouseMove(row, column, modifiers)
                              : emulator.sendMouse(row, column, button, step[0] == QLatin1Char('p'), modifiers);
        // The result tells whether the host asked for the mouse, not whether bytes went out: the
        // move in "clicks only" returns true and sends nothing.
        QCOMPARE(told, !modes.isEmpty());
    }
    QCOMPARE(out, sent);
}

// ESC[3J takes what is in the scrollback at that point of the stream; the screen stays, and
// whatever scrolls off it afterwards, in the same chunk or not, is kept. The flood shortcut sends
// rows straight to the scrollback, so this runs with and without it.
void TerminalSequencesTest::scrollbackEraseKeepsLaterLines()
{
    for (const bool shortcut : {true, false}) {
        TerminalEmulator emulator;
        emulator.setFloodShortcut(shortcut);
        emulator.resize(80, 5);
        emulator.feed(lines(40) + "\x1b[3J" + "after 1\r\nafter 2\r\nafter 3\r\nafter 4\r\nafter 5\r\nafter 6\r\n");
        QStringList kept;
        for (int line = 0; line < emulator.scrollbackLines(); ++line)
            kept << emulator.lineText(line);
        QCOMPARE(kept, QStringList({"line 37", "line 38", "line 39", "line 40", "after 1", "after 2"}));
    }
}

QTEST_GUILESS_MAIN(TerminalSequencesTest)
#include "tst_terminal_sequences.moc"
