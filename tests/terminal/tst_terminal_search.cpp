// Searching the terminal's store: where matches are (wide characters, combining marks, rows that
// wrap, case), the current match through new output and dropped lines, and the store size setting.
#include "platform/terminal/TerminalEmulator.h"
#include "platform/terminal/TerminalSearch.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// "line:column-endLine:endColumn" per match, lines of the store.
QStringList places(const TerminalSearch& search, const TerminalEmulator& emulator)
{
    QStringList out;
    const qint64 dropped = emulator.droppedLines();
    for (const TerminalSearch::Match& m : search.matches())
        out << QStringLiteral("%1:%2-%3:%4")
                   .arg(m.line - dropped)
                   .arg(m.column)
                   .arg(m.endLine - dropped)
                   .arg(m.endColumn);
    return out;
}

QByteArray numberedLines(const char* word, int from, int to)
{
    QByteArray out;
    for (int i = from; i <= to; ++i)
        out += word + QByteArray(" ") + QByteArray::number(i) + "\r\n";
    return out;
}

} // namespace

class TerminalSearchTest : public QObject {
    Q_OBJECT

private slots:
    void findsMatches_data();
    void findsMatches();
    void currentMatchStaysOnItsText();
    void inactiveSearchFindsNothing();
    void floodedScrollbackIsSearched();
    void storeSizeSetting_data();
    void storeSizeSetting();
};

void TerminalSearchTest::findsMatches_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QStringList>("matches");

    const QByteArray two = "uno dos\r\nDos tres dos\r\n";
    QTest::newRow("any case") << 80 << two << "dos" << false << QStringList{"0:4-0:7", "1:0-1:3", "1:9-1:12"};
    QTest::newRow("case matters") << 80 << two << "dos" << true << QStringList{"0:4-0:7", "1:9-1:12"};
    QTest::newRow("upper case typed") << 80 << two << "DOS" << false << QStringList{"0:4-0:7", "1:0-1:3", "1:9-1:12"};
    QTest::newRow("nothing") << 80 << two << "cuatro" << false << QStringList{};
    QTest::newRow("across lines is not one line") << 80 << two << "dosDos" << false << QStringList{};
    QTest::newRow("wrapped row") << 10 << QByteArray("abcdefghXYZW\r\n") << "xyz" << false << QStringList{"0:8-1:1"};
    QTest::newRow("wide characters") << 80 << QByteArray("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e text") << "本語" << false
                                     << QStringList{"0:2-0:6"};
    QTest::newRow("after wide characters")
        << 80 << QByteArray("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e text") << "text" << false << QStringList{"0:7-0:11"};
    QTest::newRow("combining mark") << 80 << QByteArray("cafe\xcc\x81 bar cafe\xcc\x81") << "bar" << false
                                    << QStringList{"0:5-0:8"};
    QTest::newRow("wide character at the wrap")
        << 10 << QByteArray("abcdefgh\xe6\x97\xa5z") << "h日z" << false << QStringList{"0:7-1:1"};
    QTest::newRow("wrapped at a space") << 10 << QByteArray("abcdefghi fin\r\n") << "i fin" << false
                                        << QStringList{"0:8-1:3"};
    QTest::newRow("short row is not joined") << 10 << QByteArray("abc\r\ndef\r\n") << "cd" << false << QStringList{};
    QTest::newRow("spaces inside the text") << 80 << QByteArray("a   b") << "a   b" << false << QStringList{"0:0-0:5"};
}

void TerminalSearchTest::findsMatches()
{
    QFETCH(int, columns);
    QFETCH(QByteArray, output);
    QFETCH(QString, pattern);
    QFETCH(bool, caseSensitive);
    QFETCH(QStringList, matches);

    TerminalEmulator emulator;
    emulator.resize(columns, 10);
    emulator.feed(output);
    TerminalSearch search(&emulator);
    search.setCaseSensitive(caseSensitive);
    search.setPattern(pattern);
    QVERIFY(search.matches().empty()); // not active yet
    search.setActive(true);
    QCOMPARE(places(search, emulator), matches);
    QCOMPARE(search.currentIndex(), int(matches.size()) - 1); // the newest first
}

void TerminalSearchTest::currentMatchStaysOnItsText()
{
    TerminalEmulator emulator;
    emulator.resize(40, 10);
    emulator.feed(numberedLines("marca", 1, 3));
    TerminalSearch search(&emulator);
    search.setActive(true);
    QSignalSpy moved(&search, &TerminalSearch::currentMoved);
    search.setPattern(QStringLiteral("marca"));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(search.currentIndex(), 2);
    search.previous();
    search.previous();
    search.previous(); // round the start to the newest
    search.previous();
    QCOMPARE(search.currentIndex(), 1);
    const auto current = [&] { return emulator.lineText(int(search.current()->line - emulator.droppedLines())); };
    QCOMPARE(current(), QStringLiteral("marca 2"));

    // New output scrolls the screen (and later drops the oldest lines): the count follows, the
    // current match stays on "marca 2" while it is kept.
    QSignalSpy changed(&search, &TerminalSearch::changed);
    emulator.feed(numberedLines("otra", 1, 20) + numberedLines("marca", 4, 5));
    QVERIFY(QTest::qWaitFor([&] { return search.count() == 5; }, 2000)); // after the refresh interval
    QCOMPARE(current(), QStringLiteral("marca 2"));
    QCOMPARE(search.currentIndex(), 1);

    emulator.feed(numberedLines("otra", 1, emulator.maxLines() - 12)); // "marca 1".."marca 3" go
    search.refresh();
    QCOMPARE(search.count(), 2);
    QCOMPARE(current(), QStringLiteral("marca 4")); // the next one after its place
    emulator.feed(numberedLines("otra", 1, emulator.maxLines()));
    search.refresh();
    QCOMPARE(search.count(), 0);
    QCOMPARE(search.currentIndex(), -1);
    QVERIFY(!search.current());
    search.next(); // nothing to move to
    QCOMPARE(search.currentIndex(), -1);
}

void TerminalSearchTest::inactiveSearchFindsNothing()
{
    TerminalEmulator emulator;
    emulator.feed("aaa\r\n");
    TerminalSearch search(&emulator);
    search.setPattern(QStringLiteral("a"));
    search.setActive(true);
    QCOMPARE(search.count(), 3);
    search.setActive(false);
    QCOMPARE(search.count(), 0);
    QCOMPARE(search.pattern(), QStringLiteral("a")); // kept for the next time
    QSignalSpy changed(&search, &TerminalSearch::changed);
    emulator.feed("aaa\r\n");
    QTest::qWait(3 * TerminalSearch::RefreshIntervalMs);
    QCOMPARE(changed.count(), 0); // no searching while closed
}

void TerminalSearchTest::floodedScrollbackIsSearched()
{
    // A flood goes straight into the scrollback as text lines (see the emulator's flood
    // shortcut): they are searched like any other line.
    TerminalEmulator emulator;
    emulator.feed(numberedLines("fila", 1, 3000));
    QVERIFY(emulator.rowsPassedStraightToScrollback() > 0);
    TerminalSearch search(&emulator);
    search.setPattern(QStringLiteral("fila 2"));
    search.setActive(true);
    // Lines 2001..2999 are kept of the first 3000 (1000 in the store with the empty bottom row):
    // "fila 2xxx" 999 of them.
    QCOMPARE(emulator.lineText(0), QStringLiteral("fila 2002"));
    QCOMPARE(search.count(), 998);
    QCOMPARE(search.matchesBetween(emulator.droppedLines(), emulator.droppedLines()).size(), size_t(1));
}

void TerminalSearchTest::storeSizeSetting_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("lines");
    QTest::newRow("unset") << QByteArray() << 1000;
    QTest::newRow("larger") << QByteArray("5000") << 5000;
    QTest::newRow("smaller than the default") << QByteArray("10") << 1000;
    QTest::newRow("not a number") << QByteArray("mucho") << 1000;
    QTest::newRow("beyond the largest") << QByteArray("99999999") << TerminalEmulator::LargestMaxLines;
}

void TerminalSearchTest::storeSizeSetting()
{
    QFETCH(QByteArray, value);
    QFETCH(int, lines);
    if (value.isNull())
        qunsetenv(TerminalEmulator::MaxLinesVariable);
    else
        qputenv(TerminalEmulator::MaxLinesVariable, value);
    TerminalEmulator emulator;
    qunsetenv(TerminalEmulator::MaxLinesVariable);
    QCOMPARE(emulator.maxLines(), lines);
    emulator.feed(numberedLines("l", 1, lines + 500));
    QCOMPARE(emulator.lineCount(), lines);
    QCOMPARE(emulator.droppedLines(), qint64(500 + 1)); // with the empty row under the last line
}

QTEST_GUILESS_MAIN(TerminalSearchTest)
#include "tst_terminal_search.moc"
