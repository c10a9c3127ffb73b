// The session manager against the real OpenSSH sshd of the `sshd` fixture: two terminal tabs and a
// file browser held at once, what it counts, what closing a tab, closing everything and its own end
// leave behind on the server, and a browser given back with work under way.

#include "platform/ssh/SshConnection.h"
#include "platform/terminal/TerminalEmulator.h"
#include "providers/SessionManager.h"
#include "providers/SftpBrowser.h"
#include "providers/TerminalProvider.h"

#include "SessionTestKit.h"
#include "SshTestServer.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestSessionManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void twoTabsAndAFilePage();
    void browserGivenBackWithWorkUnderWay();
    void itsEndClosesEverySession();
    void aTabThroughAJumpHost();

private:
    const SshTestServer& server() const { return SshTestServer::shared(); }
    QFuture<void> connectShell(TerminalProvider& session) const
    {
        return session.initTerminal(server().host(), server().password(), server().port(), server().user());
    }
    SftpBrowser* openBrowser(SessionManager& sessions) const
    {
        return sessions.openBrowser(server().host(), server().port(), server().user(), server().password());
    }
    // Two connected tabs, "a" and "b".
    bool openTwoTabs(SessionManager& sessions) const
    {
        const QFuture<void> a = connectShell(*sessions.openTerminal(QStringLiteral("a")));
        const QFuture<void> b = connectShell(*sessions.openTerminal(QStringLiteral("b")));
        return QTest::qWaitFor([&] { return a.isFinished() && b.isFinished(); }, 30000) &&
               sessions.liveTerminalCount() == 2;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<RecordingNavigator> m_navigator;
    std::unique_ptr<RecordingNotices> m_notices;
    int m_serverBaseline = 0;
};

void TestSessionManager::initTestCase()
{
    QVERIFY2(server().isUsable(), qPrintable(server().problem()));
    QVERIFY(m_dir.isValid());
    SshConnectionParams defaults;
    defaults.knownHostsPath = m_dir.filePath(QStringLiteral("known_hosts"));
    defaults.hostKeyPrompt = std::make_shared<FixedHostKeyPrompt>(FixedHostKeyPrompt::Answer::Accept);
    SessionManager::setSshDefaults(defaults);
}

void TestSessionManager::init()
{
    m_navigator = std::make_unique<RecordingNavigator>();
    m_notices = std::make_unique<RecordingNotices>();
    m_serverBaseline = server().canInspect() ? server().connectionProcessCount() : 0;
}

void TestSessionManager::cleanup()
{
    QVERIFY(SshConnection::waitForAllWorkers(15000));
    QVERIFY(server().connectionsBackTo(m_serverBaseline));
    m_navigator.reset();
    m_notices.reset();
}

void TestSessionManager::twoTabsAndAFilePage()
{
    SessionManager sessions;
    QVERIFY(openTwoTabs(sessions));
    // Opening a host that has its tab changes nothing.
    QSignalSpy announced(&sessions, &SessionManager::changed);
    const TerminalProviderRef b = sessions.openTerminal(QStringLiteral("b"));
    QCOMPARE(announced.count(), 0);
    SftpBrowser* browser = openBrowser(sessions);
    browser->initSFTP();
    QVERIFY(QTest::qWaitFor([&] { return browser->loaded() && browser->pendingWork() == 0; }, 30000));

    QCOMPARE(sessions.openHostIds(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(sessions.liveTerminalCount(), 2);
    QCOMPARE(sessions.browserCount(), 1);
    QVERIFY(!sessions.isOnlyOpenHost(QStringLiteral("b")));

    // Closing one tab ends its connection only; the other shell goes on.
    const TerminalProviderRef a = sessions.terminal(QStringLiteral("a"));
    sessions.closeTerminal(QStringLiteral("a"));
    QVERIFY(QTest::qWaitFor([&] { return a->isClosed(); }, 10000));
    QCOMPARE(sessions.openHostIds(), QStringList{QStringLiteral("b")});
    QCOMPARE(sessions.liveTerminalCount(), 1);
    QVERIFY(sessions.isOnlyOpenHost(QStringLiteral("b")));
    b->terminal().sendText(QStringLiteral("echo still-$((20+22))\r"));
    QVERIFY(screenShows(*b, QStringLiteral("still-42")));

    // Closing everything (sign-out) ends the last tab's connection; the file page keeps its
    // browser, which still lists.
    sessions.closeAll();
    QVERIFY(QTest::qWaitFor([&] { return b->isClosed(); }, 10000));
    QVERIFY(sessions.openHostIds().isEmpty());
    QCOMPARE(sessions.liveTerminalCount(), 0);
    QVERIFY(server().connectionsBackTo(m_serverBaseline));
    QCOMPARE(sessions.browserCount(), 1);
    QSignalSpy listed(browser, &SftpBrowser::listingChanged);
    browser->refresh();
    QVERIFY(QTest::qWaitFor([&] { return listed.count() > 0 && browser->pendingWork() == 0; }, 30000));
    QVERIFY(browser->loaded());

    // The last use of the host given back: nothing of it is left.
    const QPointer<SftpBrowser> held = browser;
    sessions.closeBrowser(browser);
    QVERIFY(QTest::qWaitFor([&] { return held.isNull(); }, 10000));
    QCOMPARE(sessions.browserCount(), 0);
    QVERIFY(m_notices->errors.isEmpty());
    QVERIFY(m_navigator->calls.isEmpty());
}

void TestSessionManager::aTabThroughAJumpHost()
{
    // The fixture's server is its own jump host: the tab's connection is opened by the hop's
    // direct-tcpip channel, which its log shows.
    SshConnectionParams hop = SessionManager::sshDefaults();
    hop.host = server().host();
    hop.port = server().port();
    hop.user = server().user2();
    hop.password = server().password2();
    const qint64 logStart = server().canInspect() ? server().logSize() : 0;
    SessionManager sessions;
    const TerminalProviderRef tab = sessions.openTerminal(QStringLiteral("behind"));
    const QFuture<void> opened =
        tab->initTerminal(server().host(), server().password(), server().port(), server().user(), {}, {hop});
    QVERIFY(QTest::qWaitFor([&] { return opened.isFinished(); }, 30000));
    QVERIFY2(m_notices->errors.isEmpty(), qPrintable(m_notices->errors.join(QLatin1Char('\n'))));
    tab->terminal().sendText(QStringLiteral("echo behind-$((20+22)) $(whoami)\r"));
    QVERIFY(screenShows(*tab, QStringLiteral("behind-42 ") + server().user()));
    if (server().canInspect()) {
        const QByteArray log = server().logSince(logStart);
        QVERIFY2(log.contains(QStringLiteral("target %1 port %2").arg(server().host()).arg(server().port()).toUtf8()),
                 log.right(2000).constData());
    }
    sessions.closeAll();
    QVERIFY(QTest::qWaitFor([&] { return tab->isClosed(); }, 10000));
}

void TestSessionManager::browserGivenBackWithWorkUnderWay()
{
    // A pane let go while its listing runs: the listing ends and is drawn by nobody, then the
    // browser goes.
    SessionManager sessions;
    SftpBrowser* browser = openBrowser(sessions);
    bool loadedBeforeGoing = false;
    QObject::connect(browser, &SftpBrowser::listingChanged, browser,
                     [browser, &loadedBeforeGoing] { loadedBeforeGoing = browser->loaded(); });
    browser->initSFTP();
    QVERIFY(browser->pendingWork() > 0);
    const QPointer<SftpBrowser> held = browser;
    sessions.closeBrowser(browser);
    QTest::qWait(0);
    QVERIFY(held);
    QCOMPARE(sessions.browserCount(), 1);
    QVERIFY(QTest::qWaitFor([&] { return held.isNull(); }, 30000));
    QVERIFY(loadedBeforeGoing);
    QCOMPARE(sessions.browserCount(), 0);
}

void TestSessionManager::itsEndClosesEverySession()
{
    // The end of the program: a shell somebody still holds is closed all the same, and a
    // browser goes with the manager.
    auto sessions = std::make_unique<SessionManager>();
    QVERIFY(openTwoTabs(*sessions));
    const TerminalProviderRef stillHeld = sessions->terminal(QStringLiteral("a"));
    const QPointer<SftpBrowser> browser = openBrowser(*sessions);
    browser->initSFTP();
    QVERIFY(QTest::qWaitFor([&] { return browser->loaded(); }, 30000));

    sessions.reset();
    QVERIFY(browser.isNull());
    QVERIFY(QTest::qWaitFor([&] { return stillHeld->isClosed(); }, 10000));
    QVERIFY(server().connectionsBackTo(m_serverBaseline));
    QVERIFY(m_navigator->calls.isEmpty());
    QVERIFY(m_notices->errors.isEmpty());
}

QTEST_GUILESS_MAIN(TestSessionManager)
#include "tst_session_manager.moc"
