// The terminal's search bar over a live-looking tab: several matches highlighted, the current one
// in its stronger colour, and the count. The tour has no SSH server, so the terminal is fed what
// a shell would have printed, and its session is marked as connected.
#include "TourScene.h"

#include "platform/terminal/TerminalEmulator.h"
#include "platform/terminalview/TerminalSearchBar.h"
#include "platform/terminalview/TerminalView.h"
#include "providers/SessionManager.h"
#include "providers/sshConexionProvider.h"
#include "providers/TerminalProvider.h"
#include "ui/pages/HostPersonalView.h"

#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QByteArray logOutput()
{
    QByteArray out = QByteArrayLiteral("\x1b[01;32musuario@servidor\x1b[00m:\x1b[01;34m~\x1b[00m$ "
                                       "journalctl -u nginx --no-pager | tail -n 14\r\n");
    const char* lines[] = {
        "dic 14 09:12:01 servidor systemd[1]: Starting nginx.service - A high performance web server...",
        "dic 14 09:12:01 servidor nginx[812]: nginx: the configuration file /etc/nginx/nginx.conf syntax is ok",
        "dic 14 09:12:01 servidor systemd[1]: Started nginx.service - A high performance web server.",
        "dic 14 10:40:17 servidor nginx[815]: 2026/12/14 10:40:17 [error] 815#815: *41 connect() failed",
        "dic 14 10:40:18 servidor nginx[815]: upstream timed out while reading response header",
        "dic 14 11:02:45 servidor systemd[1]: Reloading nginx.service - A high performance web server...",
        "dic 14 11:02:45 servidor systemd[1]: Reloaded nginx.service - A high performance web server.",
        "dic 14 12:18:09 servidor nginx[815]: 2026/12/14 12:18:09 [error] 815#815: *97 upstream prematurely closed",
        "dic 14 12:18:10 servidor nginx[815]: client 192.168.1.40 closed keepalive connection",
        "dic 14 13:55:31 servidor nginx[815]: 2026/12/14 13:55:31 [warn] 815#815: *130 an upstream response is "
        "buffered",
        "dic 14 14:07:02 servidor nginx[815]: 2026/12/14 14:07:02 [error] 815#815: *152 no live upstreams",
        "dic 14 14:07:03 servidor nginx[815]: client 10.0.0.7 request \"GET /api/estado HTTP/1.1\"",
    };
    for (const char* line : lines)
        out += QByteArray(line) + "\r\n";
    out += QByteArrayLiteral("\x1b[01;32musuario@servidor\x1b[00m:\x1b[01;34m~\x1b[00m$ ");
    return out;
}

TourScene searchScene()
{
    TourScene scene;
    scene.name = QStringLiteral("terminal-search");
    scene.build = [](QSize) -> QWidget* {
        auto* owned = new sshConexionProvider;
        auto* sessions = new SessionManager;
        const QString id = QStringLiteral("6571a2f0c1");
        const TerminalProviderRef live = sessions->openTerminal(id);
        live->setConnected(true);
        auto* view = new HostPersonalView(*sessions, *owned, id, QStringLiteral("owner"));
        owned->setParent(view);
        sessions->setParent(view);
        view->setAutoFillBackground(true);
        QPalette palette = view->palette();
        palette.setColor(QPalette::Window, QColor(0xF5, 0xF5, 0xF5));
        view->setPalette(palette);
        return view;
    };
    scene.afterShow = [](QWidget* root) {
        auto* terminal = root->findChild<TerminalView*>();
        if (!terminal)
            return;
        // Fed once the view has sized the terminal, so the lines use the whole width.
        terminal->emulator()->feed(logOutput());
        terminal->openSearch();
        terminal->searchBar()->field()->setText(QStringLiteral("error"));
        terminal->search()->previous(); // the one before the newest: the current one stands apart
    };
    scene.widths = {700, 1400};
    scene.height = 760;
    scene.settleMs = 150;
    return scene;
}

TourSceneRegistrar search(searchScene());

// What a full-screen program draws at the terminal's size: it runs in a pseudo-terminal of its
// own on this machine (the tour has no SSH server) and is killed without its exit sequences, so
// its last screen stays.
QByteArray fullScreenOutput(const QString& command, int columns, int rows)
{
    QTemporaryDir settings;
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(name), settings.path());
    script.setProcessEnvironment(environment);
    script.start(QStringLiteral("script"),
                 {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"),
                  QStringLiteral("stty cols %1 rows %2; timeout -s KILL 2 %3").arg(columns).arg(rows).arg(command),
                  QStringLiteral("/dev/null")});
    script.waitForFinished(6000);
    return script.readAllStandardOutput();
}

TourScene programScene(const QString& name, const QString& command)
{
    TourScene scene = searchScene();
    scene.name = name;
    scene.afterShow = [command](QWidget* root) {
        auto* terminal = root->findChild<TerminalView*>();
        if (!terminal)
            return;
        TerminalEmulator* emulator = terminal->emulator();
        emulator->feed(fullScreenOutput(command, emulator->columns(), emulator->rows()));
        terminal->setFocus();
    };
    scene.widths = {1000};
    scene.scales = {1, 2};
    return scene;
}

TourSceneRegistrar mc(programScene(QStringLiteral("terminal-mc"), QStringLiteral("mc --nosubshell /usr/share /etc")));
TourSceneRegistrar htop(programScene(QStringLiteral("terminal-htop"), QStringLiteral("htop")));

} // namespace
