// Prints how fast host output goes through the terminal: bare libvterm, the emulator with its
// filters and scrollback, and the emulator drawn by a view under a flood. Run it on an idle
// machine; figures are MB/s of host bytes and paints per second.
#include "platform/terminal/TerminalEmulator.h"
#include "platform/terminal/TerminalSearch.h"
#include "platform/terminalview/TerminalPainter.h"
#include "platform/terminalview/TerminalView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <vterm.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr qint64 Megabyte = 1024 * 1024;

QByteArray plainText()
{
    QByteArray out;
    for (int i = 0; out.size() < 4 * Megabyte; ++i)
        out += "drwxr-xr-x  2 user user  4096 Jan  1 12:00 directory_number_" + QByteArray::number(i) + "\r\n";
    return out;
}

// The text of the end-to-end terminal benchmark (bench/ssh): log lines a little wider than 80
// columns, with accented letters and a euro sign.
QByteArray logText()
{
    QByteArray out;
    for (int i = 0; out.size() < 4 * Megabyte; ++i)
        out += QByteArray::number(i).rightJustified(8, '0') +
               " 2024-05-01T12:00:00 INFO servicio=facturaci\xc3\xb3n usuario=\xc3\xb1"
               "and\xc3\xba estado=ok "
               "latencia=12ms \xe2\x82\xac\r\n";
    return out;
}

QByteArray colouredText()
{
    QByteArray out;
    for (int i = 0; out.size() < 4 * Megabyte; ++i)
        out += "\x1b[1;3" + QByteArray::number(i % 8) + "m" + QByteArray::number(i) + "\x1b[0m \x1b[38;5;" +
               QByteArray::number(i % 256) + "mcompiling\x1b[m \x1b[48;2;10;20;" + QByteArray::number(i % 256) +
               "msrc/module.cpp\x1b[m \xe2\x9c\x93 \xc3\xa9t\xc3\xa9\r\n";
    return out;
}

QByteArray fullScreenRedraw()
{
    // What a full-screen program sends: cursor moves and short coloured pieces all over the screen.
    QByteArray out;
    for (int i = 0; out.size() < 4 * Megabyte; ++i)
        out += "\x1b[" + QByteArray::number(i % 24 + 1) + ";" + QByteArray::number(i * 7 % 70 + 1) + "H\x1b[3" +
               QByteArray::number(i % 8) + "m" + QByteArray::number(i) + "\x1b[K";
    return out;
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

struct VTermFree {
    void operator()(VTerm* vt) const { vterm_free(vt); }
};

// libvterm with a screen and nothing else: the floor the emulator is measured against. With
// `scrollback`, a do-nothing scrollback callback, which makes libvterm copy out every line that
// scrolls off (the part of the emulator's cost that is libvterm's own).
double bareLibvterm(const QByteArray& data, int rounds, qsizetype chunk, bool scrollback)
{
    std::unique_ptr<VTerm, VTermFree> vt(vterm_new(24, 80));
    vterm_set_utf8(vt.get(), 1);
    VTermScreen* screen = vterm_obtain_screen(vt.get());
    static const VTermScreenCallbacks callbacks = {
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, [](int, const VTermScreenCell*, void*) { return 1; },
        nullptr,
    };
    if (scrollback)
        vterm_screen_set_callbacks(screen, &callbacks, nullptr);
    vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_reset(screen, 1);
    const double start = threadCpuSeconds();
    for (int r = 0; r < rounds; ++r) {
        for (qsizetype at = 0; at < data.size(); at += chunk) {
            const qsizetype n = std::min(chunk, data.size() - at);
            vterm_input_write(vt.get(), data.constData() + at, size_t(n));
        }
        vterm_screen_flush_damage(screen);
    }
    return double(data.size()) * rounds / Megabyte / (threadCpuSeconds() - start);
}

// MB per second of this thread's CPU time: on a shared machine the wall clock mostly measures the
// neighbours.
double emulator(const QByteArray& data, int rounds, qsizetype chunk)
{
    TerminalEmulator emulator;
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < data.size(); at += chunk)
        pieces << data.mid(at, chunk);
    const double start = threadCpuSeconds();
    for (int r = 0; r < rounds; ++r) {
        for (const QByteArray& piece : pieces)
            emulator.feed(piece);
    }
    return double(data.size()) * rounds / Megabyte / (threadCpuSeconds() - start);
}

// Milliseconds to paint one full 800x600 frame of the given output.
double paintMilliseconds(const QByteArray& data)
{
    TerminalEmulator emulator;
    emulator.resize(100, 37);
    emulator.feed(data.left(256 * 1024));
    TerminalPainter painter;
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    TerminalPainter::Frame frame;
    frame.topLine = emulator.scrollbackLines();
    const int frames = 200;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < frames; ++i) {
        QPainter p(&image);
        painter.paint(p, emulator, frame, image.rect());
    }
    return t.nsecsElapsed() / 1e6 / frames;
}

// A shown view fed as fast as the event loop turns; reports MB/s and paints per second.
void flood(const QByteArray& data, qint64 total, qsizetype chunk)
{
    TerminalEmulator emulator;
    TerminalView view(&emulator);
    view.resize(800, 600);
    view.show();
    int paints = 0;
    struct Counter : QObject {
        int* n;
        explicit Counter(int* c) : n(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*n;
            return false;
        }
    } counter(&paints);
    view.viewport()->installEventFilter(&counter);
    qint64 fed = 0;
    qsizetype offset = 0;
    QEventLoop loop;
    QTimer feeder;
    feeder.setInterval(0);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        const QByteArray piece = data.mid(offset, chunk);
        offset = (offset + piece.size()) % data.size();
        emulator.feed(piece);
        fed += piece.size();
        if (fed >= total) {
            feeder.stop();
            loop.quit();
        }
    });
    QElapsedTimer t;
    t.start();
    feeder.start();
    loop.exec();
    const double seconds = t.nsecsElapsed() / 1e9;
    std::printf("  view flood %5.0f MB in %6.2f s: %7.1f MB/s, %5.1f paints/s\n", double(total) / Megabyte, seconds,
                double(fed) / Megabyte / seconds, paints / seconds);
}

// Peak resident memory of the process so far, in MB (VmHWM).
long peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    }
    return -1;
}

// 200 MB through a shown view in chunks the size the SSH layer hands over, while a 1 ms timer
// stands for the user's input: the longest gap between two of its ticks is the longest the
// interface could not react.
void stall(const QByteArray& data, const char* name)
{
    TerminalEmulator emulator;
    TerminalView view(&emulator);
    view.resize(800, 600);
    view.show();
    const qint64 total = 200 * Megabyte;
    const qsizetype chunk = 64 * 1024;
    qint64 fed = 0;
    qsizetype offset = 0;
    double longestFeed = 0; // CPU seconds: what the emulator itself holds the loop for
    QEventLoop loop;
    QTimer feeder;
    feeder.setInterval(0);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        QByteArray piece = data.mid(offset, chunk);
        offset = (offset + piece.size()) % data.size();
        const double cpuBefore = threadCpuSeconds();
        emulator.feed(piece);
        longestFeed = std::max(longestFeed, threadCpuSeconds() - cpuBefore);
        fed += piece.size();
        if (fed >= total) {
            feeder.stop();
            loop.quit();
        }
    });
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longest = 0;
    QTimer input;
    input.setInterval(1);
    QObject::connect(&input, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    clock.start();
    input.start();
    feeder.start();
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("  %-14s 200 MB in %6.2f s: %7.1f MB/s, longest input stall %5.1f ms (longest feed %.1f ms CPU)\n",
                name, seconds, double(fed) / Megabyte / seconds, longest / 1e6, longestFeed * 1e3);
}

// A text file as a shell session delivers it (a pty turns LF into CR LF), fed in 64 KiB chunks
// with an 80x24 screen: MB per second of wall clock and of CPU time.
void file(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        std::printf("cannot read %s\n", qPrintable(path));
        return;
    }
    const QByteArray text = in.readAll().replace("\n", "\r\n");
    TerminalEmulator emulator;
    const qsizetype chunk = 64 * 1024;
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = threadCpuSeconds();
    for (qsizetype at = 0; at < text.size(); at += chunk)
        emulator.feed(QByteArray::fromRawData(text.constData() + at, std::min(chunk, text.size() - at)));
    const double cpu = threadCpuSeconds() - cpuStart;
    const double seconds = wall.nsecsElapsed() / 1e9;
    std::printf("emulator, %.0f MB of %s in 64 KiB chunks: %.1f MB/s wall, %.1f MB per CPU second\n", text.size() / 1e6,
                qPrintable(path), text.size() / 1e6 / seconds, text.size() / 1e6 / cpu);
}

} // namespace

// Arguments: the parts to run, any of "throughput", "paint", "flood", "stall" (all by default) and
// "emulator" (the emulator's throughput alone, for a profiler); or "file PATH" (see file()).
// One search of a full store of `lines` lines (scrollback and screen), for a word on many lines, a
// rarer one and one found nowhere; milliseconds per search, the best of 20.
void search(const QByteArray& data, const char* name, int lines)
{
    TerminalEmulator emulator(nullptr, lines);
    emulator.resize(120, 40);
    while (emulator.droppedLines() == 0) // until the store is full
        emulator.feed(data);
    std::printf("  %-14s %6d lines:", name, emulator.lineCount());
    for (const char* pattern : {"user", "directory_number_12", "nowhere-to-be-found"}) {
        TerminalSearch finder(&emulator);
        finder.setPattern(QString::fromLatin1(pattern));
        double best = 1e9;
        int found = 0;
        for (int round = 0; round < 20; ++round) {
            QElapsedTimer timer;
            timer.start();
            finder.setActive(true);
            best = std::min(best, timer.nsecsElapsed() / 1e6);
            found = finder.count();
            finder.setActive(false);
        }
        std::printf("  \"%s\" %d hits %.2f ms", pattern, found, best);
    }
    std::printf("\n");
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList parts = app.arguments().mid(1);
    if (parts.isEmpty())
        parts = {QStringLiteral("throughput"), QStringLiteral("paint"), QStringLiteral("flood"),
                 QStringLiteral("search"), QStringLiteral("stall")};
    const QByteArray plain = plainText();
    const QByteArray log = logText();
    const QByteArray coloured = colouredText();
    const QByteArray redraw = fullScreenRedraw();
    const qsizetype chunk = 16 * 1024;

    if (parts.contains(QStringLiteral("throughput"))) {
        std::printf(
            "host output through the terminal (MB per CPU second, 80x24, fed in 16 KiB chunks; last column 256 KiB)\n");
        std::printf("  %-20s %10s %14s %10s %8s %12s\n", "output", "libvterm", "+scrollback cb", "emulator", "ratio",
                    "in 256 KiB");
        for (const auto& [name, data] :
             {std::pair{"plain text", plain}, std::pair{"log, UTF-8, wraps", log}, std::pair{"coloured text", coloured},
              std::pair{"full-screen redraw", redraw}}) {
            const double bare = bareLibvterm(data, 3, chunk, false);
            const double withScrollback = bareLibvterm(data, 3, chunk, true);
            const double ours = emulator(data, 10, chunk);
            const double bigChunks = emulator(data, 10, 256 * 1024);
            std::printf("  %-20s %10.1f %14.1f %10.1f %8.2f %12.1f\n", name, bare, withScrollback, ours, ours / bare,
                        bigChunks);
        }
    }
    if (parts.contains(QStringLiteral("emulator"))) { // the emulator alone, e.g. under a profiler
        std::printf("emulator (MB per CPU second, 16 KiB chunks): plain %.1f, log %.1f\n", emulator(plain, 20, chunk),
                    emulator(log, 20, chunk));
    }
    if (parts.contains(QStringLiteral("redraw"))) { // the full-screen redraw stream alone, for a profiler
        std::printf("emulator, full-screen redraw (MB per CPU second, 16 KiB chunks): %.1f\n",
                    emulator(redraw, 40, chunk));
    }
    if (parts.size() == 2 && parts[0] == QLatin1String("file")) {
        file(parts[1]);
        return 0;
    }
    if (parts.contains(QStringLiteral("paint"))) {
        std::printf("one full 800x600 frame: plain %.2f ms, coloured %.2f ms\n", paintMilliseconds(plain),
                    paintMilliseconds(coloured));
    }
    if (parts.contains(QStringLiteral("flood"))) {
        std::printf("view under a flood (repaints batched to one per %d ms)\n", TerminalView::RepaintIntervalMs);
        flood(plain, 64 * Megabyte, chunk);
        flood(coloured, 64 * Megabyte, chunk);
    }
    if (parts.contains(QStringLiteral("search"))) {
        std::printf("search of the whole store, 120 columns (best of 20 searches)\n");
        for (const int lines : {TerminalEmulator::MaxLines, 10000, TerminalEmulator::LargestMaxLines}) {
            search(plain, "plain text", lines);
            search(coloured, "coloured text", lines);
        }
    }
    if (parts.contains(QStringLiteral("stall"))) {
        std::printf("200 MB through a shown 800x600 view in 64 KiB chunks, a 1 ms input timer running\n");
        stall(log, "log text");
        stall(coloured, "coloured text");
        std::printf("peak resident memory of the whole run: %ld MB\n", peakMegabytes());
    }
    return 0;
}
