// The terminal workspace: two tabs over a live-looking terminal, the connecting view, and the
// demonstration terminal. The tour has no SSH server, so the terminal is fed the bytes that
// `ls --color` and a prompt send, and its session is marked as connected.
#include "TourScene.h"

#include "platform/dots/ThreeBounceIndicator.h"
#include "platform/terminal/TerminalEmulator.h"
#include "providers/SessionManager.h"
#include "providers/sshConexionProvider.h"
#include "providers/TerminalProvider.h"
#include "ui/pages/BlankView.h"
#include "ui/pages/HostPersonalView.h"
#include "ui/pages/TerminalViewPage.h"
#include "ui/widgets/ConnectingView.h"

#include <QLineEdit>

namespace {

QByteArray colourfulOutput()
{
    return QByteArrayLiteral(
        "\x1b[01;32musuario@servidor\x1b[00m:\x1b[01;34m~\x1b[00m$ ls --color\r\n"
        "\x1b[0m\x1b[01;34mDescargas\x1b[0m   \x1b[01;34mEscritorio\x1b[0m  \x1b[01;32mdeploy.sh\x1b[0m  "
        "\x1b[01;31marchivo.tar.gz\x1b[0m  \x1b[01;36menlace\x1b[0m  notas.txt  \x1b[01;35mfoto.png\x1b[0m\r\n"
        "\x1b[01;34mDocumentos\x1b[0m  \x1b[01;34mproyectos\x1b[0m   \x1b[30;42mcompartido\x1b[0m  "
        "\x1b[37;41msetuid\x1b[0m  \x1b[33mpipe\x1b[0m\r\n"
        "\x1b[01;32musuario@servidor\x1b[00m:\x1b[01;34m~\x1b[00m$ ");
}

// Pages stand on the dashboard's light grey, as in the program.
QWidget* onPageGrey(QWidget* view)
{
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, QColor(0xF5, 0xF5, 0xF5));
    view->setPalette(palette);
    return view;
}

TourScene workspaceScene()
{
    TourScene scene;
    scene.name = QStringLiteral("workspace-two-tabs");
    scene.build = [](QSize) -> QWidget* {
        // The picture's own catalogue and sessions; they go with the page (its last children).
        auto* owned = new sshConexionProvider;
        auto* sessions = new SessionManager;
        for (const QString& id : {QStringLiteral("6571a2f0c1"), QStringLiteral("6571a2f0c2")})
            sessions->openTerminal(id);
        const TerminalProviderRef live = sessions->terminal(QStringLiteral("6571a2f0c1"));
        live->terminal().feed(colourfulOutput());
        live->setConnected(true);
        auto* view = new HostPersonalView(*sessions, *owned, QStringLiteral("6571a2f0c1"), QStringLiteral("owner"));
        owned->setParent(view);
        sessions->setParent(view);
        return onPageGrey(view);
    };
    scene.widths = {700, 1400};
    scene.height = 760;
    return scene;
}

TourScene connectingScene()
{
    TourScene scene;
    scene.name = QStringLiteral("workspace-connecting");
    scene.build = [](QSize) -> QWidget* {
        auto* view = new ConnectingView;
        view->dots()->setFrozenPhase(0.3);
        return view;
    };
    scene.widths = {700};
    scene.height = 500;
    return scene;
}

TourScene blankScene()
{
    TourScene scene;
    scene.name = QStringLiteral("workspace-blank");
    scene.build = [](QSize) -> QWidget* {
        auto* view = new BlankView;
        for (const QString& command : {QStringLiteral("ls"), QStringLiteral("ls Escritorio"), QStringLiteral("pwd")})
            view->_processCommand(command);
        view->commandField()->setText(QStringLiteral("clear"));
        return onPageGrey(view);
    };
    scene.widths = {700, 1400};
    scene.height = 760;
    scene.settleMs = 300;
    return scene;
}

TourSceneRegistrar workspace(workspaceScene());
TourSceneRegistrar connecting(connectingScene());
TourSceneRegistrar blank(blankScene());

} // namespace
