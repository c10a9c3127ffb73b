// Prints how fast host output goes through the terminal: bare libvterm, the emulator with its
// filters and scrollback, and the emulator drawn by a view under a flood. Run it on an idle
// machine; figures are MB/s of host bytes and paints per second.
#include "platform/terminal/TerminalEmulator.h"
#include "platform/terminalview/TerminalPainter.h"
#include "platform/terminalview/TerminalView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <vterm.h>

#include <cstdio>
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
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < rounds; ++r) {
        for (qsizetype at = 0; at < data.size(); at += chunk) {
            const qsizetype n = std::min(chunk, data.size() - at);
            vterm_input_write(vt.get(), data.constData() + at, size_t(n));
        }
        vterm_screen_flush_damage(screen);
    }
    return double(data.size()) * rounds / Megabyte / (t.nsecsElapsed() / 1e9);
}

double emulator(const QByteArray& data, int rounds, qsizetype chunk)
{
    TerminalEmulator emulator;
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < rounds; ++r) {
        for (qsizetype at = 0; at < data.size(); at += chunk)
            emulator.feed(data.mid(at, chunk));
    }
    return double(data.size()) * rounds / Megabyte / (t.nsecsElapsed() / 1e9);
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

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QByteArray plain = plainText();
    const QByteArray coloured = colouredText();
    const QByteArray redraw = fullScreenRedraw();
    const qsizetype chunk = 16 * 1024;

    std::printf("host output through the terminal (MB/s, 16 KiB chunks, 80x24)\n");
    std::printf("  %-20s %10s %14s %10s %8s\n", "output", "libvterm", "+scrollback cb", "emulator", "ratio");
    for (const auto& [name, data] : {std::pair{"plain text", plain}, std::pair{"coloured text", coloured},
                                     std::pair{"full-screen redraw", redraw}}) {
        const double bare = bareLibvterm(data, 3, chunk, false);
        const double withScrollback = bareLibvterm(data, 3, chunk, true);
        const double ours = emulator(data, 3, chunk);
        std::printf("  %-20s %10.1f %14.1f %10.1f %8.2f\n", name, bare, withScrollback, ours, ours / bare);
    }
    std::printf("one full 800x600 frame: plain %.2f ms, coloured %.2f ms\n", paintMilliseconds(plain),
                paintMilliseconds(coloured));
    std::printf("view under a flood (repaints batched to one per %d ms)\n", TerminalView::RepaintIntervalMs);
    flood(plain, 64 * Megabyte, chunk);
    flood(coloured, 64 * Megabyte, chunk);
    return 0;
}
