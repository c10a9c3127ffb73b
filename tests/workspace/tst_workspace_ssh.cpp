// The workspace against the real reference backend (host records) and a real OpenSSH sshd: tabs
// that connect while hidden, a remote exit that closes its tab, coming back without a new
// connection, a failed or dropped tab that leaves the working ones in place (and tells why), and
// the on-screen modifiers as bytes at the remote side. The sshd is this test's
// own (started next to the `sshd` fixture, with its accounts), so the connections counted in its
// log and process table are this test's alone, whatever else runs at the same time.

#include "api/restApi.h"
#include "models/AppError.h"
#include "platform/terminal/TerminalEmulator.h"
#include "platform/terminalview/TerminalView.h"
#include "providers/SessionManager.h"
#include "providers/sshConexionProvider.h"
#include "providers/TerminalProvider.h"
#include "ui/pages/HostPersonalView.h"
#include "ui/pages/TerminalViewPage.h"
#include "ui/theme/Fonts.h"
#include "ui/widgets/VirtualKeyboardView.h"

#include "../hosts/HostsBackend.h"
#include "../session/SessionTestKit.h"
#include "SshTestServer.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QPushButton>
#include <QTabBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

class TestWorkspaceSsh : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void tabsConnectWhileHiddenAndFollowARemoteExit();
    void aFailingTabLeavesTheOthersInPlace_data();
    void aFailingTabLeavesTheOthersInPlace();
    void aDroppedConnectionIsToldAndLeavesTheOthersInPlace();
    void aHostRecordThatDoesNotLoadIsToldAndItsTabGoes();
    void onScreenModifiersReachTheShell_data();
    void onScreenModifiersReachTheShell();

private:
    QString createSshHost(const QString& nombre);
    QString createHost(const QString& nombre, const QString& direccionip, quint16 port);
    void openHost(const QString& id);

    std::unique_ptr<SshTestServer> m_server;
    HostsBackend m_backend;
    QTemporaryDir m_keys;
    QString m_first;
    QString m_second;
    std::unique_ptr<sshConexionProvider> m_catalogue;
    std::unique_ptr<SessionManager> m_sessions;
    std::unique_ptr<RecordingNavigator> m_navigator;
    std::unique_ptr<RecordingNotices> m_notices;
};

namespace {

QString screenText(const TerminalEmulator& terminal)
{
    QStringList lines;
    for (int i = 0; i < terminal.lineCount(); ++i)
        lines << terminal.lineText(i);
    return lines.join(QLatin1Char('\n'));
}

// Connections the server accepted since `offset` of its log (one "Accepted password" line each).
int acceptedSince(const SshTestServer& server, qint64 offset)
{
    return int(server.logSince(offset).count("Accepted password for "));
}

bool waitForText(const TerminalEmulator& terminal, const QString& text, int ms = 15000)
{
    return QTest::qWaitFor([&] { return screenText(terminal).contains(text); }, ms);
}

// A loopback port nobody listens on.
quint16 closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

qint64 parentOf(const QString& pid)
{
    QFile status(QStringLiteral("/proc/") + pid + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("PPid:"))
            return line.mid(5).trimmed().toLongLong();
    }
    return -1;
}

// Kills a server's sshd and every process it forked for its connections at once, as a crash or a
// power cut would: the clients see their TCP connections drop without an SSH goodbye.
bool killServerOutright(const SshTestServer& server)
{
    QFile pidFile(server.folder() + QStringLiteral("/sshd.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    QList<qint64> tree{pidFile.readAll().trimmed().toLongLong()};
    if (tree.first() <= 1)
        return false;
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (qsizetype i = 0; i < tree.size(); ++i) {
        for (const QString& pid : all) {
            bool number = false;
            const qint64 id = pid.toLongLong(&number);
            if (number && parentOf(pid) == tree.at(i) && !tree.contains(id))
                tree.append(id);
        }
    }
    for (const qint64 pid : tree)
        ::kill(pid_t(pid), SIGKILL);
    return true;
}

} // namespace

QString TestWorkspaceSsh::createSshHost(const QString& nombre)
{
    return createHost(nombre, m_server->host(), m_server->port());
}

// A host record with the test server's account at the given address (the fixture's accounts exist
// on every sshd these tests start).
QString TestWorkspaceSsh::createHost(const QString& nombre, const QString& direccionip, quint16 port)
{
    const SshTestServer& server = *m_server;
    const QJsonObject body{{QStringLiteral("nombre"), nombre},
                           {QStringLiteral("usuario"), server.user()},
                           {QStringLiteral("owner"), m_backend.userId()},
                           {QStringLiteral("direccionip"), direccionip},
                           {QStringLiteral("port"), int(port)},
                           {QStringLiteral("password"), server.password()},
                           {QStringLiteral("img"), QStringLiteral("assets/icons/server.svg")}};
    QFuture<QJsonValue> created = restApi::post(QStringLiteral("/host"), body);
    if (!HostsBackend::waitFor(created))
        return {};
    try {
        return created.result().toObject().value(QStringLiteral("_id")).toString();
    } catch (const AppError&) {
        return {};
    }
}

void TestWorkspaceSsh::initTestCase()
{
    Fonts::loadAll();
    QString problem;
    m_server = SshTestServer::startPrivate(QStringLiteral("workspace"), {}, &problem);
    QVERIFY2(m_server && m_server->isUsable(), qPrintable(problem));
    QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    SshConnectionParams defaults;
    defaults.knownHostsPath = m_keys.filePath(QStringLiteral("known_hosts"));
    defaults.hostKeyPrompt = std::make_shared<FixedHostKeyPrompt>(FixedHostKeyPrompt::Answer::Accept);
    SessionManager::setSshDefaults(defaults);
    m_first = createSshHost(QStringLiteral("primero"));
    m_second = createSshHost(QStringLiteral("segundo"));
    QVERIFY(!m_first.isEmpty() && !m_second.isEmpty());
}

void TestWorkspaceSsh::init()
{
    m_navigator = std::make_unique<RecordingNavigator>();
    m_notices = std::make_unique<RecordingNotices>();
    m_catalogue = std::make_unique<sshConexionProvider>();
    m_sessions = std::make_unique<SessionManager>();
}

void TestWorkspaceSsh::cleanup()
{
    m_sessions->closeAll();
    m_sessions.reset();
    m_catalogue.reset();
    // Signing out closes every session; the next case starts from a server without connections.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionProcessCount(), 0, 15000);
    m_navigator.reset();
    m_notices.reset();
}

void TestWorkspaceSsh::openHost(const QString& id)
{
    m_sessions->openTerminal(id);
}

void TestWorkspaceSsh::tabsConnectWhileHiddenAndFollowARemoteExit()
{
    const SshTestServer& server = *m_server;
    QCOMPARE(server.settledConnectionProcessCount(), 0);
    const qint64 logStart = server.logSize();
    openHost(m_first);
    openHost(m_second);
    auto view = std::make_unique<HostPersonalView>(*m_sessions, *m_catalogue, m_second, m_backend.userId());
    view->resize(1000, 700);
    view->show();

    // The first tab shows; the opened second host connects behind it.
    QCOMPARE(view->tabBar()->count(), 2);
    QCOMPARE(view->selectedId(), m_first);
    const TerminalProviderRef first = m_sessions->terminals().value(m_first);
    const TerminalProviderRef second = m_sessions->terminals().value(m_second);
    QVERIFY(QTest::qWaitFor([&] { return first->isConnected() && second->isConnected(); }, 30000));
    QVERIFY(view->view(m_first)->showsTerminal());
    QVERIFY(view->view(m_first)->isVisible());
    QVERIFY(!view->view(m_second)->isVisible());
    QCOMPARE(acceptedSince(server, logStart), 2);
    QTRY_COMPARE_WITH_TIMEOUT(server.connectionProcessCount(), 2, 15000);

    // The hidden tab's shell is live, and its terminal, never shown, kept the 80 by 24 it asked for.
    second->terminal().sendText(QStringLiteral("echo hid''den $(stty size)\r"));
    QVERIFY2(waitForText(second->terminal(), QStringLiteral("hidden 24 80")),
             qPrintable(screenText(second->terminal())));

    // The remote exit of the first session removes its tab; the other tab still works, so the
    // workspace stays, showing it. A plain exit is no failure: no notice.
    QTest::keyClicks(view->view(m_first)->terminalView(), QStringLiteral("exit"));
    QTest::keyClick(view->view(m_first)->terminalView(), Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return m_sessions->openHostIds() == QStringList{m_second}; }, 15000));
    QVERIFY(m_navigator->calls.isEmpty());
    QVERIFY(m_notices->errors.isEmpty());
    QVERIFY(!m_sessions->terminals().contains(m_first));
    QVERIFY(first->isClosed() && !first->isConnected());
    QCOMPARE(view->tabBar()->count(), 1);
    QCOMPARE(view->tabBar()->tabText(0), QStringLiteral("Servidor ") + m_second);
    QCOMPARE(view->tabBar()->currentIndex(), 0);
    QCOMPARE(view->selectedId(), m_second);
    QTRY_COMPARE_WITH_TIMEOUT(server.connectionProcessCount(), 1, 15000);

    // The remaining tab still works, and is the one shown now.
    TerminalViewPage* page = view->view(m_second);
    QVERIFY(page && page->showsTerminal());
    QTRY_VERIFY(page->isVisible());
    QTest::keyClicks(page->terminalView(), QStringLiteral("echo $((6*7))X"));
    QTest::keyClick(page->terminalView(), Qt::Key_Return);
    QVERIFY(waitForText(second->terminal(), QStringLiteral("\n42X")));

    // Leaving the workspace keeps the session; coming back shows it live at once, over the same
    // connection: the server accepts no other.
    view.reset();
    QTest::qWait(300);
    QVERIFY(second->isConnected());
    HostPersonalView again(*m_sessions, *m_catalogue, m_second, m_backend.userId());
    again.resize(1000, 700);
    again.show();
    QVERIFY(again.view(m_second)->showsTerminal());
    QVERIFY(!second->isConnecting());
    QTest::keyClicks(again.view(m_second)->terminalView(), QStringLiteral("echo back-$((5*5))"));
    QTest::keyClick(again.view(m_second)->terminalView(), Qt::Key_Return);
    QVERIFY(waitForText(second->terminal(), QStringLiteral("back-25")));
    QVERIFY(second->isConnected());
    QCOMPARE(acceptedSince(server, logStart), 2);
    QCOMPARE(server.connectionProcessCount(), 1);

    // The exit of the last tab leaves for the hosts page, still without a notice.
    QTest::keyClicks(again.view(m_second)->terminalView(), QStringLiteral("exit"));
    QTest::keyClick(again.view(m_second)->terminalView(), Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return m_sessions->openHostIds().isEmpty(); }, 15000));
    QCOMPARE(m_navigator->calls, QStringList{QStringLiteral("push /dashboard")});
    QVERIFY(m_notices->errors.isEmpty());
    QCOMPARE(again.tabBar()->count(), 0);
}

void TestWorkspaceSsh::aFailingTabLeavesTheOthersInPlace_data()
{
    QTest::addColumn<bool>("besideAWorkingTab");
    QTest::newRow("beside a working tab: the workspace stays") << true;
    QTest::newRow("alone: the hosts page") << false;
}

void TestWorkspaceSsh::aFailingTabLeavesTheOthersInPlace()
{
    QFETCH(bool, besideAWorkingTab);
    // A host nobody answers for, opened first (as a host picked elsewhere would be), so its tab is
    // the selected one and connects when the workspace opens.
    const quint16 port = closedPort();
    QVERIFY(port != 0);
    const QString dead = createHost(QStringLiteral("apagado"), m_server->host(), port);
    QVERIFY(!dead.isEmpty());
    openHost(dead);
    if (besideAWorkingTab)
        openHost(m_first);
    const QString opened = besideAWorkingTab ? m_first : dead;
    HostPersonalView view(*m_sessions, *m_catalogue, opened, m_backend.userId());
    view.resize(1000, 700);
    view.show();
    QCOMPARE(view.selectedId(), dead);

    // The failure is told and its tab goes.
    QVERIFY(QTest::qWaitFor([&] { return !m_sessions->openHostIds().contains(dead); }, 30000));
    QCOMPARE(m_notices->errors.size(), 1);
    QVERIFY2(m_notices->errors.first().contains(QString::number(port)), qPrintable(m_notices->errors.first()));
    QVERIFY(!m_sessions->terminals().contains(dead));

    if (!besideAWorkingTab) {
        QCOMPARE(m_navigator->calls, QStringList{QStringLiteral("push /dashboard")});
        QCOMPARE(view.tabBar()->count(), 0);
        return;
    }
    // Nobody is taken away from the tab that works: it is selected, shown and answers.
    const TerminalProviderRef session = m_sessions->terminals().value(m_first);
    QVERIFY(QTest::qWaitFor([&] { return session->isConnected(); }, 30000));
    QTest::qWait(200);
    QVERIFY2(m_navigator->calls.isEmpty(), qPrintable(m_navigator->calls.join(", ")));
    QCOMPARE(view.tabBar()->count(), 1);
    QCOMPARE(view.tabBar()->currentIndex(), 0);
    QCOMPARE(view.selectedId(), m_first);
    TerminalViewPage* page = view.view(m_first);
    QVERIFY(page && page->showsTerminal());
    QTRY_VERIFY(page->isVisible());
    QTest::keyClicks(page->terminalView(), QStringLiteral("echo $((3*11))Y"));
    QTest::keyClick(page->terminalView(), Qt::Key_Return);
    QVERIFY(waitForText(session->terminal(), QStringLiteral("\n33Y")));
    QCOMPARE(m_notices->errors.size(), 1);
}

void TestWorkspaceSsh::aDroppedConnectionIsToldAndLeavesTheOthersInPlace()
{
    // A second server of our own, so that it can go away under an open tab.
    QString problem;
    std::unique_ptr<SshTestServer> doomed = SshTestServer::startPrivate(QStringLiteral("workspace-drop"), {}, &problem);
    QVERIFY2(doomed && doomed->isUsable(), qPrintable(problem));
    const QString lost = createHost(QStringLiteral("caido"), doomed->host(), doomed->port());
    QVERIFY(!lost.isEmpty());
    openHost(lost);
    openHost(m_first);
    HostPersonalView view(*m_sessions, *m_catalogue, m_first, m_backend.userId());
    view.resize(1000, 700);
    view.show();
    const TerminalProviderRef dropped = m_sessions->terminals().value(lost);
    const TerminalProviderRef kept = m_sessions->terminals().value(m_first);
    QVERIFY(QTest::qWaitFor([&] { return dropped->isConnected() && kept->isConnected(); }, 30000));
    QCOMPARE(view.selectedId(), lost);
    dropped->terminal().sendText(QStringLiteral("echo up-$((2*4))\r"));
    QVERIFY(waitForText(dropped->terminal(), QStringLiteral("up-8")));
    QVERIFY(m_notices->errors.isEmpty());

    // The server goes away: the tab goes (as when the shell ends), and the user is told why.
    QVERIFY(killServerOutright(*doomed));
    QVERIFY(QTest::qWaitFor([&] { return !m_sessions->openHostIds().contains(lost); }, 30000));
    QVERIFY(dropped->isClosed() && !dropped->isConnected());
    QCOMPARE(m_notices->errors.size(), 1);
    const QString told = m_notices->errors.first();
    const QString where = QStringLiteral("Se perdió la conexión con %1:%2: ").arg(doomed->host()).arg(doomed->port());
    QVERIFY2(told.startsWith(where) && told.size() > where.size(), qPrintable(told));

    // The other tab is where the user is now, and it still works.
    QTest::qWait(200);
    QVERIFY2(m_navigator->calls.isEmpty(), qPrintable(m_navigator->calls.join(", ")));
    QCOMPARE(view.tabBar()->count(), 1);
    QCOMPARE(view.selectedId(), m_first);
    TerminalViewPage* page = view.view(m_first);
    QVERIFY(page && page->showsTerminal());
    QTRY_VERIFY(page->isVisible());
    QTest::keyClicks(page->terminalView(), QStringLiteral("echo $((4*5))Z"));
    QTest::keyClick(page->terminalView(), Qt::Key_Return);
    QVERIFY(waitForText(kept->terminal(), QStringLiteral("\n20Z")));
}

void TestWorkspaceSsh::aHostRecordThatDoesNotLoadIsToldAndItsTabGoes()
{
    // A tab for a host the backend does not know (gone from another window, say): the page
    // cannot learn where to connect, so it tells why and leaves instead of waiting for ever.
    const QString unknown = QStringLiteral("ffffffffffffffffffffffff");
    openHost(unknown);
    HostPersonalView view(*m_sessions, *m_catalogue, unknown, m_backend.userId());
    view.resize(1000, 700);
    view.show();
    QVERIFY(QTest::qWaitFor([&] { return !m_sessions->openHostIds().contains(unknown); }, 15000));
    QCOMPARE(m_notices->errors.size(), 1);
    QVERIFY(!m_notices->errors.first().isEmpty());
    QVERIFY(!m_sessions->terminals().contains(unknown));
    QCOMPARE(m_navigator->calls, QStringList{QStringLiteral("push /dashboard")});
    QCOMPARE(view.tabBar()->count(), 0);
}

void TestWorkspaceSsh::onScreenModifiersReachTheShell_data()
{
    QTest::addColumn<QString>("buttons"); // on-screen toggles pressed before the key
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("physical");
    QTest::addColumn<QString>("hex");

    const int none = int(Qt::NoModifier);
    QTest::newRow("ctrl C") << QStringLiteral("C") << int(Qt::Key_C) << none << QStringLiteral("03");
    QTest::newRow("alt X") << QStringLiteral("A") << int(Qt::Key_X) << none << QStringLiteral("1b58");
    QTest::newRow("ctrl+alt letter") << QStringLiteral("CA") << int(Qt::Key_Q) << none << QStringLiteral("71");
    QTest::newRow("ctrl space") << QStringLiteral("C") << int(Qt::Key_Space) << none << QStringLiteral("00");
    // The view's own shortcuts are physical Ctrl+A and Ctrl+V; the on-screen Ctrl turns them into control characters.
    QTest::newRow("ctrl A on screen") << QStringLiteral("C") << int(Qt::Key_A) << none << QStringLiteral("01");
    QTest::newRow("ctrl V on screen") << QStringLiteral("C") << int(Qt::Key_V) << none << QStringLiteral("16");
    QTest::newRow("ctrl twice, then a letter")
        << QStringLiteral("CC") << int(Qt::Key_K) << none << QStringLiteral("6b");
    QTest::newRow("physical ctrl C") << QString() << int(Qt::Key_C) << int(Qt::ControlModifier) << QStringLiteral("03");
    // The physical Ctrl+V pastes the clipboard ("zz") instead of sending a control character.
    QTest::newRow("physical ctrl V") << QString() << int(Qt::Key_V) << int(Qt::ControlModifier)
                                     << QStringLiteral("7a7a");
}

void TestWorkspaceSsh::onScreenModifiersReachTheShell()
{
    QFETCH(QString, buttons);
    QFETCH(int, key);
    QFETCH(int, physical);
    QFETCH(QString, hex);

    QApplication::clipboard()->setText(QStringLiteral("zz"));
    openHost(m_first);
    HostPersonalView view(*m_sessions, *m_catalogue, m_first, m_backend.userId());
    view.resize(1000, 700);
    view.show();
    const TerminalProviderRef session = m_sessions->terminals().value(m_first);
    QVERIFY(QTest::qWaitFor([&] { return session->isConnected(); }, 30000));
    TerminalViewPage* page = view.view(m_first);
    TerminalEmulator& terminal = session->terminal();

    // Raw mode so that control characters reach the program untouched; the bytes come back as hex
    // between markers that the typed command line itself does not contain.
    const int count = int(hex.size() / 2);
    terminal.sendText(QStringLiteral("stty raw -echo; echo RE''ADY; echo K$(head -c %1 | od -An -tx1 | tr -d ' \\n')E;"
                                     " stty sane\r")
                          .arg(count));
    QVERIFY(waitForText(terminal, QStringLiteral("READY")));

    VirtualKeyboardView* row = page->keyboardView();
    for (const QChar button : buttons)
        QTest::mouseClick(button == QLatin1Char('C') ? row->ctrlButton() : row->altButton(), Qt::LeftButton);
    QTest::keyClick(page->terminalView(), Qt::Key(key), Qt::KeyboardModifiers(physical));

    QVERIFY2(waitForText(terminal, QStringLiteral("K") + hex + QStringLiteral("E")), qPrintable(screenText(terminal)));
    QVERIFY(!row->ctrlButton()->isChecked() && !row->altButton()->isChecked() && !row->shiftButton()->isChecked());
}

QTEST_MAIN(TestWorkspaceSsh)
#include "tst_workspace_ssh.moc"
