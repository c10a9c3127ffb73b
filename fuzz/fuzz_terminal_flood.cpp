// The terminal's shortcut for floods of plain lines against libvterm alone: the same host output,
// cut into the same random chunks, must leave the same store (scrollback and screen, cell by
// cell), cursor, modes and answers to the host whether rows may skip libvterm or not.
#include "platform/terminal/TerminalEmulator.h"

#include <QCoreApplication>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Drives two TerminalEmulators in lockstep, one of them with setFloodShortcut(false), and aborts
// through fail at the first difference. Numbers drawn from the input set the sizes, the store
// limit, the chunk seed and an optional resize; the remaining bytes are the host output. compare
// checks the whole visible state before that resize and again after the last chunk, while the
// answers to the host are gathered by signal and compared once at the end. Whatever is done to one
// terminal must be done to the other in the same order.
[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "%s\n", what.toUtf8().constData());
    std::abort();
}

// Colours are printed in hexadecimal, the flags as numbers.
QString describe(const TerminalCell& c)
{
    return QStringLiteral("'%1' w%2 fg%3 bg%4 b%5 i%6 u%7 r%8 s%9")
               .arg(c.text())
               .arg(c.width)
               .arg(c.foreground, 0, 16)
               .arg(c.background, 0, 16)
               .arg(c.bold)
               .arg(c.italic)
               .arg(c.underline)
               .arg(c.reverse)
               .arg(c.strike) +
           QStringLiteral(" d%1 c%2 k%3").arg(c.dim).arg(c.concealed).arg(c.blink);
}

// A field added to TerminalCell has to be added here, or a difference in it goes unnoticed, and in
// describe, or the report shows two cells that look the same.
bool sameCell(const TerminalCell& a, const TerminalCell& b)
{
    return a.chars == b.chars && a.foreground == b.foreground && a.background == b.background && a.width == b.width &&
           a.bold == b.bold && a.italic == b.italic && a.underline == b.underline && a.reverse == b.reverse &&
           a.strike == b.strike && a.dim == b.dim && a.concealed == b.concealed && a.blink == b.blink;
}

QString dump(const TerminalEmulator& t)
{
    QString out;
    for (int line = 0; line < t.lineCount(); ++line)
        out += QStringLiteral("%1|%2\n").arg(line, 3).arg(t.lineText(line));
    return out + QStringLiteral("cursor %1,%2\n").arg(t.cursorPosition().x()).arg(t.cursorPosition().y());
}

void compare(const TerminalEmulator& fast, const TerminalEmulator& plain, const char* when)
{
    // fail does not return, so each check below can rely on the earlier ones having passed.
    const auto differ = [&](const QString& what) {
        fail(QStringLiteral("%1: %2\n--- with the shortcut\n%3--- without\n%4")
                 .arg(QLatin1String(when), what, dump(fast), dump(plain)));
    };
    if (fast.title() != plain.title())
        differ(QStringLiteral("title \"%1\", without the shortcut \"%2\"").arg(fast.title(), plain.title()));
    if (fast.modes() != plain.modes())
        differ(QStringLiteral("modes differ"));
    if (fast.scrollbackLines() != plain.scrollbackLines())
        differ(QStringLiteral("scrollback %1 lines, %2 without the shortcut")
                   .arg(fast.scrollbackLines())
                   .arg(plain.scrollbackLines()));
    // Two full stores can hold equally many lines after different amounts of output; the dropped
    // count tells them apart.
    if (fast.droppedLines() != plain.droppedLines())
        differ(QStringLiteral("dropped %1 lines, %2 without the shortcut")
                   .arg(fast.droppedLines())
                   .arg(plain.droppedLines()));
    if (fast.cursorPosition() != plain.cursorPosition())
        differ(QStringLiteral("cursor at %1,%2, %3,%4 without the shortcut")
                   .arg(fast.cursorPosition().x())
                   .arg(fast.cursorPosition().y())
                   .arg(plain.cursorPosition().x())
                   .arg(plain.cursorPosition().y()));
    if (fast.cursorVisible() != plain.cursorVisible())
        differ(QStringLiteral("cursor visibility"));
    const TerminalModes a = fast.modes();
    const TerminalModes b = plain.modes();
    if (a.applicationCursorKeys != b.applicationCursorKeys || a.newLineMode != b.newLineMode ||
        a.bracketedPaste != b.bracketedPaste || a.alternateScreen != b.alternateScreen)
        differ(QStringLiteral("modes"));
    // The bounds come from fast but index plain as well, which relies on both having been given
    // the same size and on the equal scrollback checked above.
    for (int line = 0; line < fast.lineCount(); ++line) {
        for (int column = 0; column < fast.columns(); ++column) {
            const TerminalCell x = fast.cell(line, column);
            const TerminalCell y = plain.cell(line, column);
            if (!sameCell(x, y))
                differ(QStringLiteral("line %1 column %2: %3, without the shortcut %4")
                           .arg(line)
                           .arg(column)
                           .arg(describe(x), describe(y)));
        }
        // Equal cells do not prove that the line reader agrees, so its text, its column list and
        // its result are compared too. The strings and vectors are fresh for each line because
        // appendLineText adds to them.
        QString textA, textB;
        std::vector<int> columnsA, columnsB;
        const bool filledA = fast.appendLineText(line, &textA, &columnsA);
        const bool filledB = plain.appendLineText(line, &textB, &columnsB);
        if (textA != textB || columnsA != columnsB || filledA != filledB)
            differ(QStringLiteral("line %1 reads \"%2\" (%3), without the shortcut \"%4\" (%5)")
                       .arg(line)
                       .arg(textA)
                       .arg(filledA)
                       .arg(textB)
                       .arg(filledB));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Static, so that the one application object outlives this call and serves every input. Qt
    // keeps a reference to argc, which therefore has to stay valid as well; here it is libFuzzer's
    // own.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    // The order of these draws is the input format: adding or moving one changes what saved inputs
    // mean. rows comes before maxLines because it sets its lower bound. Once the bytes run out
    // each draw gives its minimum, so an empty input means 3 columns, 2 rows, 3 lines, no resize
    // and no output.
    const int columns = provider.ConsumeIntegralInRange<int>(3, 24);
    const int rows = provider.ConsumeIntegralInRange<int>(2, 8);
    // A small store, so that lines also fall off its top.
    const int maxLines = provider.ConsumeIntegralInRange<int>(rows + 1, 40);
    std::uint32_t seed = provider.ConsumeIntegral<std::uint32_t>();
    // chunk is raised before it is compared, so its first value is 1: -1 and 0 mean no resize, and
    // 3 means after the third chunk, if the stream lasts that long.
    const int resizeAfter = provider.ConsumeIntegralInRange<int>(-1, 8);
    const int newColumns = provider.ConsumeIntegralInRange<int>(3, 24);
    const int newRows = provider.ConsumeIntegralInRange<int>(2, 8);
    const std::string stream = provider.ConsumeRemainingBytesAsString();

    TerminalEmulator fast(nullptr, maxLines);
    TerminalEmulator plain(nullptr, maxLines);
    plain.setFloodShortcut(false);
    QByteArray answersFast, answersPlain;
    // Connected before the first resize and feed so that no answer is missed. A connection to a
    // bare lambda is direct, so the bytes are appended in order while feed runs.
    QObject::connect(&fast, &TerminalEmulator::outputReady, [&](const QByteArray& b) { answersFast += b; });
    QObject::connect(&plain, &TerminalEmulator::outputReady, [&](const QByteArray& b) { answersPlain += b; });
    fast.resize(columns, rows);
    plain.resize(columns, rows);

    std::size_t at = 0;
    int chunk = 0;
    while (at < stream.size()) {
        // Unsigned arithmetic wraps, and the cuts follow from the seed alone, so a saved input
        // replays exactly. From seed 0 the first step gives 12345: seed >> 16 is 0, which picks
        // the large branch, and 48 % 4096 + 1 makes 49 bytes. The + 1 keeps a length from being
        // zero, which would stall the loop.
        seed = seed * 1103515245u + 12345u;
        // Mostly small chunks, now and then a large one that holds a whole flood.
        const std::size_t length = (seed >> 16) % 8 == 0 ? (seed >> 8) % 4096 + 1 : (seed >> 16) % 64 + 1;
        // min cuts the last piece to what is left, so at ends exactly on the stream's size. Cuts
        // ignore content and may split an escape sequence or a UTF-8 character between two feeds.
        const QByteArray piece(stream.data() + at, static_cast<qsizetype>(std::min(length, stream.size() - at)));
        at += static_cast<std::size_t>(piece.size());
        fast.feed(piece);
        plain.feed(piece);
        if (++chunk == resizeAfter) {
            // Compared first, so that a difference from the output so far is not blamed on the
            // resize or hidden by it.
            compare(fast, plain, "before the resize");
            fast.resize(newColumns, newRows);
            plain.resize(newColumns, newRows);
        }
    }
    compare(fast, plain, "at the end");
    // Printed as hex because answers can hold control bytes; an escape shows as 1b.
    if (answersFast != answersPlain)
        fail(QStringLiteral("other answers to the host: %1 / %2")
                 .arg(QString::fromLatin1(answersFast.toHex()), QString::fromLatin1(answersPlain.toHex())));
    return 0;
}
