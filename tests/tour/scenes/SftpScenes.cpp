// The file page and browser: one and two panes, the browser on a folder with every kind of
// entry and a transfer under way. The browser talks to the test sshd when it runs (ctest
// fixture `sshd`); without one it shows its waiting state.
#include "TourScene.h"

#include "SshTestServer.h"

#include "AcceptingHostKeyPrompt.h"
#include "providers/AuthProvider.h"
#include "providers/SessionManager.h"
#include "providers/sshConexionProvider.h"
#include "providers/TerminalProvider.h"
#include "ui/dialogs/ExistingFileDialog.h"
#include "ui/dialogs/SftpConfirmDialog.h"
#include "ui/dialogs/SftpNameDialog.h"
#include "ui/dialogs/SftpTransferDialog.h"
#include "ui/pages/IconsView.h"
#include "ui/pages/SftpView.h"
#include "ui/pages/VisorHostView.h"
#include "ui/widgets/SftpProgressPanel.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Draws the file page, the browser in several states, and the dialogs that go with them. The first
// use of tour() sets the SSH defaults and, when the test server can be used and inspected, fills a
// folder in its user's home. The folder string doubles as a flag: while it is empty, browser()
// opens no session and waitForListing() returns at once. Scenes that connect do so in build or
// afterShow, then wait for the listing before the picture is complete.
struct SftpTour {
    QTemporaryDir dir;
    sshConexionProvider catalogue;
    SessionManager sessions;
    AuthProvider auth; // signed out: the pages only draw
    QString folder;    // the tour's folder on the server, from the user's home
};

// Everything is prepared once, on the first call, and the object is not deleted, so views may
// refer to its members until the process ends.
SftpTour& tour()
{
    static auto* t = [] {
        auto* state = new SftpTour;
        // Starts from the current defaults and replaces two fields, leaving the others alone. Host
        // keys go to a file in the temporary folder, not the user's own, and the accepting prompt
        // answers for the user, so no question holds up a connection.
        SshConnectionParams defaults = SessionManager::sshDefaults();
        defaults.knownHostsPath = state->dir.filePath(QStringLiteral("known_hosts"));
        defaults.hostKeyPrompt = std::make_shared<AcceptingHostKeyPrompt>();
        SessionManager::setSshDefaults(defaults);
        const SshTestServer& server = SshTestServer::shared();
        // The entries are created straight through the file system and not over SFTP, so a usable
        // server is not enough: its user's home must also be reachable from this process.
        if (server.isUsable() && server.canInspect()) {
            const QString root = SshTestServer::homeOf(server.user()) + QStringLiteral("/tour-sftp");
            QDir().mkpath(root + QStringLiteral("/Documentos"));
            QDir().mkpath(root + QStringLiteral("/proyectos"));
            for (const char* name : {"informe-final-del-trimestre-con-un-nombre-largo.pdf", "notas.txt"}) {
                QFile file(root + QLatin1Char('/') + QLatin1String(name));
                if (file.open(QIODevice::WriteOnly))
                    file.write(QByteArray(4096, 'x'));
            }
            // The first argument is the target and the second the link's own name, so the listing
            // gains a symbolic link beside the folders and files.
            QFile::link(root + QStringLiteral("/proyectos"), root + QStringLiteral("/enlace-proyectos"));
            // Comes after all the entries exist, so that the handover to the server's user covers
            // them too.
            SshTestServer::giveTo(root, server.user());
            state->folder = QStringLiteral(".//tour-sftp");
        }
        return state;
    }();
    return *t;
}

// Evaluating tour().sessions as an argument runs tour() before the view is constructed, so the
// tour's SSH defaults are already in force when the session opens.
SftpView* browser()
{
    const SshTestServer& server = SshTestServer::shared();
    auto* view = new SftpView(tour().sessions, server.host(), server.port(), server.user(), server.password(), [] {});
    if (!tour().folder.isEmpty())
        view->session()->initSFTP(tour().folder);
    return view;
}

// Keeps the event loop running until the view has no pending work, for at most 15 seconds. A
// timeout only logs a warning, so the scene goes on with what has arrived. A root that is not an
// SftpView is ignored, because qobject_cast gives null.
void waitForListing(QWidget* root)
{
    auto* view = qobject_cast<SftpView*>(root);
    if (view && !tour().folder.isEmpty())
        if (!QTest::qWaitFor([view] { return view->pendingWork() == 0; }, 15000))
            qWarning("Tour: the listing did not finish in time");
}

TourSceneRegistrar onePane({
    .name = QStringLiteral("sftp-page"),
    .build = [](QSize) -> QWidget* { return new IconsView(tour().sessions, tour().catalogue, tour().auth); },
    .widths = {600, 1000, 1400},
});

// Both panes browsing the test host, as after a double click on a card in each.
TourSceneRegistrar twoPanes({
    .name = QStringLiteral("sftp-page-browsing"),
    .build = [](QSize) -> QWidget* { return new IconsView(tour().sessions, tour().catalogue, tour().auth); },
    .afterShow =
        [](QWidget* root) {
            const SshTestServer& server = SshTestServer::shared();
            auto* page = static_cast<IconsView*>(root);
            for (VisorHostView* pane : page->panes())
                pane->_mostrarDetallesSftp(QStringLiteral("tour"), QStringLiteral("tour"), server.password(),
                                           server.host(), server.user(), server.port());
            // Waiting in a second loop lets both panes connect at the same time instead of one
            // after the other. A pane that has no browser is passed over.
            for (VisorHostView* pane : page->panes())
                if (pane->browser())
                    waitForListing(pane->browser());
        },
    .widths = {600, 1000, 1400},
});

TourSceneRegistrar listing({
    .name = QStringLiteral("sftp-browser-listing"),
    .build = [](QSize) -> QWidget* { return browser(); },
    .afterShow = waitForListing,
    .widths = {500},
});

TourSceneRegistrar transferring({
    .name = QStringLiteral("sftp-browser-transfer"),
    .build = [](QSize) -> QWidget* { return browser(); },
    .afterShow =
        [](QWidget* root) {
            // The folder's entries have to be in place first, so that the transfer line appears
            // over a finished listing.
            waitForListing(root);
            // A transfer half-way, as its progress line shows it while the bytes move, with the
            // button that stops it.
            SftpProgressPanel* panel = static_cast<SftpView*>(root)->progressPanel();
            const int row = panel->start(QStringLiteral("Transfiriendo informe.pdf (escritura)"), [] {});
            // 96 MiB of 256 MiB puts the bar at 37.5 %. The row number returned by start() says
            // which line to update.
            panel->update(row, 96LL << 20, 256LL << 20);
        },
    .widths = {500},
});

TourSceneRegistrar entryMenu({
    .name = QStringLiteral("sftp-entry-menu"),
    .build = [](QSize) -> QWidget* {
        // The menu on its own: it is a popup of the browser, which stays off screen.
        static SftpView* view = browser();
        // The long press has to come first, as it prepares the menu for this entry, which
        // entryMenu() then hands over. The view is static, so it stays alive while its menu is on
        // show.
        view->onFileLongPress({QStringLiteral("notas.txt"), QStringLiteral("-rw-r--r--")});
        QMenu* menu = view->entryMenu();
        // Taken from its parent and given the Window flag, the menu becomes an ordinary top-level
        // window instead of a popup. The browser no longer owns it; whoever receives the returned
        // pointer does.
        menu->setParent(nullptr, Qt::Window);
        return menu;
    },
    .widths = {240},
    .height = 320,
});

TourSceneRegistrar folderDialog({
    .name = QStringLiteral("sftp-dialog-create-folder"),
    .build = [](QSize) -> QWidget* {
        // The callback stands in for the create action and returns false. Nothing in this scene
        // submits the dialog, so it is pictured as it opens.
        return new SftpNameDialog(
            {QStringLiteral("Crear nuevo carpeta"), QStringLiteral("Ingrese el nombre de la carpeta"),
             QStringLiteral("Nombre de la carpeta"), 0xF07B},
            [](const QString&) { return false; }, nullptr);
    },
    .widths = {420},
    .height = 260,
});

TourSceneRegistrar fileDialog({
    .name = QStringLiteral("sftp-dialog-create-file-error"),
    .build = [](QSize) -> QWidget* {
        auto* dialog = new SftpNameDialog(
            {QStringLiteral("Crear nuevo archivo"), QStringLiteral("Ingrese el nombre del archivo"),
             QStringLiteral("Nombre del archivo"), 0xF15B},
            [](const QString&) { return false; }, nullptr);
        // The empty-name check and both messages are set before submit(), which runs with no name
        // typed. That order lets the attempt meet them, so the picture shows the dialog after a
        // refused name.
        dialog->setEmptyError([] { return true; }, QStringLiteral("El nombre no puede estar vacío"));
        dialog->setRefusalNotice(QStringLiteral("El nombre del archivo no puede estar vacío"));
        dialog->submit();
        return dialog;
    },
    .widths = {420},
    .height = 280,
});

TourSceneRegistrar deleteDialog({
    .name = QStringLiteral("sftp-dialog-delete"),
    .build = [](QSize) -> QWidget* { return new SftpConfirmDialog(QStringLiteral("notas.txt"), nullptr); },
    .widths = {420},
    .height = 200,
});

TourSceneRegistrar existingFileDialog({
    .name = QStringLiteral("sftp-dialog-existing-file"),
    .build = [](QSize) -> QWidget* { return new ExistingFileDialog(QStringLiteral("informe.pdf"), nullptr); },
    .widths = {460},
    .height = 200,
});

TourSceneRegistrar transferDialog({
    .name = QStringLiteral("sftp-dialog-transfer"),
    // Signed out, the catalogue is empty: the dialog shows its frame without cards.
    .build = [](QSize) -> QWidget* {
        // Choosing a host has no effect here, since the callback is empty.
        return new SftpTransferDialog(
            tour().catalogue, tour().auth, [](const Conexiones&) {}, nullptr);
    },
    .widths = {460},
    .height = 440,
});

} // namespace
