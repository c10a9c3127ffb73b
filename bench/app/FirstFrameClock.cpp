/*
 * Starts a program, watches the root window for top-level windows mapped from then on, and reads
 * back their pixels until one holds two colours. measure() subscribes to the root's events before
 * it forks, then alternates between draining events, looking at the windows seen so far and a
 * short poll. Whether or not a frame was seen, the child is stopped and reaped before the result
 * is returned.
 */
#include "FirstFrameClock.h"

#include <QtGlobal>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// X errors (a window gone between the map and the look) must not end the benchmark.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

bool showsMoreThanOneColour(Display* display, Window window)
{
    XWindowAttributes attributes;
    // XGetImage needs a viewable window, and one destroyed since its MapNotify fails here and
    // counts as not drawn.
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    std::unique_ptr<XImage, ImageDestroyer> image(
        XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap));
    if (!image)
        return false;
    if (image->bits_per_pixel == 32) {
        // The usual depth-24 visual: compare whole pixels without the unused top byte.
        const auto* firstRow = reinterpret_cast<const quint32*>(image->data);
        // With the top byte masked, 0xff102030 and 0x00102030 both become 0x102030 and count as
        // the same colour.
        const quint32 first = firstRow[0] & 0xffffffu;
        for (int y = 0; y < image->height; ++y) {
            const auto* row = reinterpret_cast<const quint32*>(image->data + qsizetype(y) * image->bytes_per_line);
            for (int x = 0; x < image->width; ++x) {
                if ((row[x] & 0xffffffu) != first)
                    return true;
            }
        }
        return false;
    }
    const unsigned long first = XGetPixel(image.get(), 0, 0);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            if (XGetPixel(image.get(), x, y) != first)
                return true;
        }
    }
    return false;
}

} // namespace

std::optional<double> FirstFrameClock::measure(const QString& program, const QStringList& arguments, QString* error,
                                               int timeoutMs)
{
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        *error = QStringLiteral("no X display");
        return std::nullopt;
    }
    XSetErrorHandler(ignoreXError);
    Display* dpy = display.get();
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    // The round trip makes sure the server has the selection before the child can map anything.
    XSync(dpy, False);

    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    std::vector<QByteArray> storage{program.toLocal8Bit()};
    for (const QString& argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    // The pointers lead into storage, which must stay unchanged until execvp has read them.
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(ConnectionNumber(dpy));
        // Only the window counts; what the program prints would fill the benchmark's report.
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execvp(argv[0], argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent. The parent sees
        // a failed exec only as no window before the deadline.
        _exit(127);
    }
    if (child < 0) {
        *error = QStringLiteral("fork failed");
        return std::nullopt;
    }

    std::optional<double> elapsed;
    std::vector<Window> mapped;
    const Clock::time_point deadline = start + std::chrono::milliseconds(timeoutMs);
    while (!elapsed && Clock::now() < deadline) {
        while (XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
            // Override-redirect windows, such as menus and tooltips, bypass the window manager and
            // do not count.
            if (event.type == MapNotify && !event.xmap.override_redirect)
                mapped.push_back(event.xmap.window);
        }
        // A window is usually mapped before it is painted, so those seen earlier are looked at
        // again on later passes.
        for (Window window : mapped) {
            if (showsMoreThanOneColour(dpy, window)) {
                elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                break;
            }
        }
        if (!elapsed) {
            // Wake at once for a new window, otherwise look again soon.
            pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
            poll(&fd, 1, mapped.empty() ? 20 : 5);
        }
    }
    if (!elapsed)
        *error = QStringLiteral("%1 drew no window within %2 ms").arg(program).arg(timeoutMs);
    kill(child, SIGTERM);
    int status = 0;
    // Waits up to 500 x 10 ms = 5 s for the program to end. Once waitpid has reaped it, the next
    // call returns -1, not 0, so SIGKILL goes only to a child still running.
    for (int i = 0; i < 500 && waitpid(child, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    return elapsed;
}
