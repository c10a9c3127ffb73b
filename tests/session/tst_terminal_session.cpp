// The terminal session against a real sshd: the shell wired to the emulator, the failure steps,
// the end of the shell, closing from every state, and the session manager letting go of sessions
// without sending the user anywhere.

#include "platform/ssh/SshConnection.h"
#include "platform/terminal/TerminalEmulator.h"
#include "providers/SessionManager.h"
#include "providers/TerminalProvider.h"

#include "SessionTestKit.h"
#include "SshTestServer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Long lines wrap in the 80-column terminal; compare texts without their line breaks and blanks.
QString withoutSpaces(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

template <typename T> bool finishes(const QFuture<T>& future, int timeoutMs = 20000)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs);
}

// The failure text a finished future carries; empty when it succeeded or was cancelled.
QString failureOf(QFuture<void> future)
{
    try {
        // Rethrows the exception stored in the future. It blocks without a time limit, so callers
        // first make sure that the future has finished. The parameter is a copy that shares its
        // state with the caller's future.
        future.waitForFinished();
    } catch (const SshError& error) {
        return error.text();
    }
    return {};
}

quint16 unusedPort()
{
    QTcpServer probe;
    // No port is given, so the system picks a free one, which serverPort() then reports.
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // closed again when probe goes; nothing listens there afterwards
}

// Makes a new prompt on each call, so its count of questions starts at 0. The path decides which
// keys count as known: a file in a fresh folder makes the server's key unknown.
SshConnectionParams defaultsWith(const QString& knownHosts, FixedHostKeyPrompt::Answer answer)
{
    SshConnectionParams params;
    params.knownHostsPath = knownHosts;
    params.hostKeyPrompt = std::make_shared<FixedHostKeyPrompt>(answer);
    return params;
}

} // namespace

class TestTerminalSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void shellIsWiredToTheEmulator();
    void failedAttempts_data();
    void failedAttempts();
    void exitEndsTheSessionWithOneAnnouncement();
    void closeConnectionWithoutConnection();
    void attemptUnderWayIsExclusiveAndCanBeCalledOff();
    void managerLetsGoQuietly_data();
    void managerLetsGoQuietly();

private:
    const SshTestServer& server() const { return SshTestServer::shared(); }
    QFuture<void> connectSession(TerminalProvider& session) const
    {
        return session.initTerminal(server().host(), server().password(), server().port(), server().user());
    }

    QTemporaryDir m_dir;
    std::unique_ptr<RecordingNavigator> m_navigator;
    std::unique_ptr<RecordingNotices> m_notices;
    int m_serverBaseline = 0;
};

void TestTerminalSession::initTestCase()
{
    // When this check fails, Qt Test runs none of the test functions, so they can rely on a usable
    // server.
    QVERIFY2(server().isUsable(), qPrintable(server().problem()));
    QVERIFY(m_dir.isValid());
}

void TestTerminalSession::init()
{
    SessionManager::setSshDefaults(
        defaultsWith(m_dir.filePath(QStringLiteral("known_hosts")), FixedHostKeyPrompt::Answer::Accept));
    m_navigator = std::make_unique<RecordingNavigator>();
    m_notices = std::make_unique<RecordingNotices>();
    m_serverBaseline = server().canInspect() ? server().connectionProcessCount() : 0;
}

void TestTerminalSession::cleanup()
{
    // The recorders must go before init() makes the next ones. If init() replaced a living
    // recorder, the new one would register first and the old one's destructor would then clear
    // that registration.
    m_navigator.reset();
    m_notices.reset();
    QVERIFY(SshConnection::waitForAllWorkers(15000));
}

void TestTerminalSession::shellIsWiredToTheEmulator()
{
    auto session = TerminalProvider::create();
    QSignalSpy announced(session.get(), &TerminalProvider::changed);

    const QFuture<void> started = connectSession(*session);
    QVERIFY(session->isConnecting());
    QVERIFY(screenText(*session).startsWith(QStringLiteral("Connecting...")));
    QVERIFY(finishes(started));
    QCOMPARE(failureOf(started), QString());
    QVERIFY(session->isConnected());
    QVERIFY(!session->isClosed());
    QVERIFY(!session->isConnecting());
    QCOMPARE(announced.count(), 1);
    // The connecting lines are wiped once the shell runs.
    QVERIFY(!screenText(*session).contains(QStringLiteral("Connecting...")));
    QVERIFY(!screenText(*session).contains(QStringLiteral("Connected")));

    // Typed text reaches the shell as UTF-8 and its answer shows as whole characters.
    session->terminal().sendText(QStringLiteral("echo \"ñandú-€ $((6*7))\"\r"));
    QVERIFY(screenShows(*session, QStringLiteral("ñandú-€ 42")));

    // Never shown: the server was told 80x24. After the view resizes the emulator, it is told again.
    session->terminal().sendText(QStringLiteral("stty size\r"));
    QVERIFY(screenShows(*session, QStringLiteral("\n24 80")));
    session->terminal().resize(120, 40);
    session->terminal().sendText(QStringLiteral("clear; stty size\r"));
    QVERIFY(screenShows(*session, QStringLiteral("40 120")));

    QVERIFY(m_notices->errors.isEmpty());
    QVERIFY(m_navigator->calls.isEmpty());

    announced.clear();
    const QFuture<void> closed = session->closeConnection();
    QVERIFY(finishes(closed));
    QVERIFY(session->isClosed());
    QVERIFY(!session->isConnected());
    QCOMPARE(announced.count(), 1);
    QVERIFY(server().connectionsBackTo(m_serverBaseline));
}

void TestTerminalSession::failedAttempts_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<qint64>("port");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("hostKeyAnswer");
    QTest::addColumn<bool>("reachesServer");
    QTest::addColumn<QString>("exactText");

    const SshTestServer& s = SshTestServer::shared();
    const int accept = int(FixedHostKeyPrompt::Answer::Accept);
    const int refuse = int(FixedHostKeyPrompt::Answer::Refuse);
    QTest::newRow("connection refused") << QStringLiteral("127.0.0.1") << qint64(unusedPort()) << s.password() << accept
                                        << false << QString();
    QTest::newRow("wrong password") << s.host() << qint64(s.port()) << QStringLiteral("not-the-password") << accept
                                    << true << QString();
    QTest::newRow("host key refused") << s.host() << qint64(s.port()) << s.password() << refuse << true << QString();
    QTest::newRow("port outside TCP range") << s.host() << qint64(65536 + s.port()) << s.password() << accept << false
                                            << QStringLiteral("Puerto fuera de rango: %1").arg(65536 + s.port());
}

void TestTerminalSession::failedAttempts()
{
    QFETCH(QString, host);
    QFETCH(qint64, port);
    QFETCH(QString, password);
    QFETCH(int, hostKeyAnswer);
    QFETCH(bool, reachesServer);
    QFETCH(QString, exactText);

    // A known_hosts of its own, so the host key is unknown and the answer matters.
    QTemporaryDir keys;
    SessionManager::setSshDefaults(
        defaultsWith(keys.filePath(QStringLiteral("known_hosts")), FixedHostKeyPrompt::Answer(hostKeyAnswer)));
    const int descriptors = openDescriptorCount();

    auto session = TerminalProvider::create();
    QSignalSpy announced(session.get(), &TerminalProvider::changed);
    const QFuture<void> started = session->initTerminal(host, password, port, server().user());
    QVERIFY(finishes(started));
    const QString text = failureOf(started);

    QVERIFY(!text.isEmpty());
    if (!exactText.isEmpty())
        QCOMPARE(text, exactText);
    // Once by notice, once to the caller, and the hosts page put on top.
    QCOMPARE(m_notices->errors, QStringList{text});
    QCOMPARE(m_navigator->calls, QStringList{QStringLiteral("push /dashboard")});
    QVERIFY(withoutSpaces(screenText(*session)).contains(withoutSpaces(QStringLiteral("Error: ") + text)));
    QCOMPARE(screenText(*session).contains(QStringLiteral("Connected")), reachesServer);
    QVERIFY(!session->isConnected());
    QVERIFY(!session->isClosed());
    QVERIFY(!session->isConnecting());
    QVERIFY(session->client() == nullptr);
    // The failure announces, and the closing check after it announces once more.
    QCOMPARE(announced.count(), 2);

    // No connection is left behind, on either side.
    QVERIFY(SshConnection::waitForAllWorkers(15000));
    QVERIFY(QTest::qWaitFor([&] { return openDescriptorCount() <= descriptors; }, 5000));
    QVERIFY(server().connectionsBackTo(m_serverBaseline));
}

void TestTerminalSession::exitEndsTheSessionWithOneAnnouncement()
{
    auto session = TerminalProvider::create();
    const QFuture<void> started = connectSession(*session);
    QVERIFY(finishes(started));
    QCOMPARE(failureOf(started), QString());

    QSignalSpy announced(session.get(), &TerminalProvider::changed);
    session->terminal().sendText(QStringLiteral("exit\r"));
    QVERIFY(QTest::qWaitFor([&] { return session->isClosed(); }, 10000));
    QVERIFY(!session->isConnected());
    QTest::qWait(300); // nothing else may follow
    QCOMPARE(announced.count(), 1);
    // The end of the shell is no failure.
    QVERIFY(m_notices->errors.isEmpty());
    QVERIFY(m_navigator->calls.isEmpty());
    // Nothing is left open for the session's remaining lifetime.
    QVERIFY(session->client() == nullptr);
    QVERIFY(server().connectionsBackTo(m_serverBaseline));

    // A closed session can be started again.
    const QFuture<void> again = connectSession(*session);
    QVERIFY(finishes(again));
    QCOMPARE(failureOf(again), QString());
    QVERIFY(session->isConnected());
    QVERIFY(!session->isClosed());
    QVERIFY(finishes(session->closeConnection()));
}

void TestTerminalSession::closeConnectionWithoutConnection()
{
    auto session = TerminalProvider::create();
    QSignalSpy announced(session.get(), &TerminalProvider::changed);
    const QFuture<void> closed = session->closeConnection();
    // Checked without waiting: with no connection to end, the future must already be finished on
    // return.
    QVERIFY(closed.isFinished());
    QVERIFY(session->isClosed());
    QVERIFY(!session->isConnected());
    // The state still changes from not closed to closed, so it is announced although nothing was
    // open.
    QCOMPARE(announced.count(), 1);
    QVERIFY(m_notices->errors.isEmpty());
    QVERIFY(m_navigator->calls.isEmpty());
}

void TestTerminalSession::attemptUnderWayIsExclusiveAndCanBeCalledOff()
{
    // The host-key question is never answered, so the first attempt stays under way.
    QTemporaryDir keys;
    auto defaults = defaultsWith(keys.filePath(QStringLiteral("known_hosts")), FixedHostKeyPrompt::Answer::Never);
    auto* prompt = static_cast<FixedHostKeyPrompt*>(defaults.hostKeyPrompt.get());
    SessionManager::setSshDefaults(defaults);

    auto session = TerminalProvider::create();
    QSignalSpy announced(session.get(), &TerminalProvider::changed);
    const QFuture<void> first = connectSession(*session);
    QVERIFY(QTest::qWaitFor([&] { return prompt->asked == 1; }, 10000));

    const QFuture<void> second = connectSession(*session);
    QVERIFY(second.isFinished());
    QCOMPARE(failureOf(second), TerminalProvider::refusedText());
    QVERIFY(session->isConnecting());
    QVERIFY(!first.isFinished());

    // Closing calls the attempt off: no failure steps, no notice, nowhere to go.
    const QFuture<void> closed = session->closeConnection();
    QVERIFY(finishes(closed));
    QVERIFY(first.isCanceled());
    QVERIFY(session->isClosed());
    QVERIFY(!session->isConnecting());
    QCOMPARE(announced.count(), 1);
    QVERIFY(m_notices->errors.isEmpty());
    QVERIFY(m_navigator->calls.isEmpty());
    QVERIFY(!screenText(*session).contains(QStringLiteral("Error:")));
    QVERIFY(SshConnection::waitForAllWorkers(15000));

    // A running shell refuses a second attempt too, and keeps running.
    SessionManager::setSshDefaults(
        defaultsWith(m_dir.filePath(QStringLiteral("known_hosts")), FixedHostKeyPrompt::Answer::Accept));
    QVERIFY(finishes(connectSession(*session)));
    QVERIFY(session->isConnected());
    const QFuture<void> third = connectSession(*session);
    QCOMPARE(failureOf(third), TerminalProvider::refusedText());
    QVERIFY(session->isConnected());
    session->terminal().sendText(QStringLiteral("echo still-$((1+1))\r"));
    QVERIFY(screenShows(*session, QStringLiteral("still-2")));
    QVERIFY(finishes(session->closeConnection()));
}

void TestTerminalSession::managerLetsGoQuietly_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("tab closed") << QStringLiteral("closeTerminal");
    QTest::newRow("sign-out") << QStringLiteral("closeAll");
    QTest::newRow("end of the program") << QStringLiteral("gone");
}

void TestTerminalSession::managerLetsGoQuietly()
{
    QFETCH(QString, how);
    const QString hostId = QStringLiteral("host-1");
    auto sessions = std::make_unique<SessionManager>();
    TerminalProviderRef session = sessions->openTerminal(hostId);
    QVERIFY(finishes(connectSession(*session)));
    QVERIFY(session->isConnected());

    // What a terminal tab does when its session ends: drop the host and go to the hosts page.
    QObject tabPage;
    connect(session.get(), &TerminalProvider::changed, &tabPage, [&sessions, &session, hostId] {
        if (session->isClosed()) {
            sessions->closeTerminal(hostId);
            NavigationService::navigateTo(QStringLiteral("/dashboard"));
        }
    });
    QSignalSpy announced(sessions.get(), &SessionManager::changed);

    if (how == QLatin1String("gone")) {
        sessions.reset();
    } else {
        if (how == QLatin1String("closeAll"))
            sessions->closeAll();
        else
            sessions->closeTerminal(hostId);
        QVERIFY(sessions->openHostIds().isEmpty());
        QVERIFY(sessions->terminals().isEmpty());
        QCOMPARE(announced.count(), 1);
    }

    // The connection ends, and nobody is sent to the hosts page by it.
    QVERIFY(QTest::qWaitFor([&] { return session->isClosed(); }, 10000));
    QVERIFY(!session->isConnected());
    QVERIFY(session->client() == nullptr);
    QVERIFY(server().connectionsBackTo(m_serverBaseline));
    QTest::qWait(200);
    QVERIFY(m_navigator->calls.isEmpty());
    QVERIFY(m_notices->errors.isEmpty());
    if (!sessions)
        return;

    // The host opened again gets a new, unconnected session.
    TerminalProviderRef fresh = sessions->openTerminal(hostId);
    QVERIFY(fresh != session);
    QVERIFY(!fresh->isConnected());
    QVERIFY(!fresh->isClosed());
    QVERIFY(fresh->client() == nullptr);
}

QTEST_GUILESS_MAIN(TestTerminalSession)
#include "tst_terminal_session.moc"
