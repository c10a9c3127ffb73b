// A link that dies without a word: the server's processes are frozen (SIGSTOP), so the TCP
// connection stays open and nothing at all comes back. With short keep-alive intervals set for the
// test, the connection gives up after its unanswered keep-alives and says why, a quiet but living
// connection is kept, and the terminal page tells the user as it tells any lost connection.

#include "AcceptingHostKeyPrompt.h"
#include "BackendProcess.h"
#include "FaultKit.h"
#include "JourneyKit.h"
#include "RunningProgram.h"
#include "SshTestServer.h"
#include "UserSteps.h"

#include "platform/interfaces/HostKeyPrompt.h"
#include "platform/notices/NoticeArea.h"
#include "platform/notices/NoticeBar.h"
#include "platform/ssh/SshConnection.h"
#include "platform/ssh/SshTexts.h"
#include "platform/terminalview/TerminalView.h"
#include "providers/SessionManager.h"
#include "providers/TerminalProvider.h"
#include "ui/MyApp.h"
#include "ui/pages/TerminalViewPage.h"
#include "ui/widgets/cards/HostCard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Journey;
using namespace UserSteps;

namespace {

constexpr int kIntervalMs = 1000;
constexpr int kCountMax = 3;
// A loaded machine runs timers late; this is added to every wait, never taken off a bound.
constexpr int kSlackMs = 15000;

template <typename T> QString failureText(QFuture<T> future)
{
    try {
        future.waitForFinished();
    } catch (const SshError& error) {
        return error.text();
    }
    return {};
}

template <typename T> bool finishes(const QFuture<T>& future, int timeoutMs = 30000)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs);
}

QString expectedReason()
{
    return SshTexts::connectionLost(SshTexts::serverNotResponding(kCountMax));
}

} // namespace

class TestFaultsDeadLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void quietLinkThatAnswersIsKept();
    void frozenServerEndsShellAndFileConnection();
    void frozenServerEndsRequestsUnderWay();
    void frozenServerIsToldOnTheTerminalPage();

private:
    SshConnectionParams params() const;
    // Freezes every process of the server's connections; they are thawed and ended in cleanup().
    int freezeConnections();

    std::unique_ptr<SshTestServer> m_server;
    QTemporaryDir m_dir;
    QList<pid_t> m_frozen;
};

void TestFaultsDeadLink::initTestCase()
{
    QString problem;
    m_server = SshTestServer::startPrivate(QStringLiteral("faults-deadlink"), {}, &problem);
    QVERIFY2(m_server && m_server->isUsable(), qPrintable(problem));
}

void TestFaultsDeadLink::cleanup()
{
    // Stopped processes hold their connections; resumed, they find them closed and end. Whatever
    // is left is killed so the next case starts from a server with no connections.
    FaultKit::signalAll(m_frozen, SIGCONT);
    FaultKit::signalAll(m_frozen, SIGKILL);
    m_frozen.clear();
    SessionManager::setSshDefaults(SshConnectionParams{});
}

SshConnectionParams TestFaultsDeadLink::params() const
{
    SshConnectionParams p;
    p.host = m_server->host();
    p.port = m_server->port();
    p.user = m_server->user();
    p.password = m_server->password();
    p.knownHostsPath = m_dir.filePath(QStringLiteral("known_hosts"));
    p.hostKeyPrompt = std::make_shared<AcceptingHostKeyPrompt>();
    p.keepAliveIntervalMs = kIntervalMs;
    p.keepAliveCountMax = kCountMax;
    return p;
}

int TestFaultsDeadLink::freezeConnections()
{
    m_frozen = FaultKit::connectionProcesses(*m_server);
    return FaultKit::signalAll(m_frozen, SIGSTOP);
}

void TestFaultsDeadLink::quietLinkThatAnswersIsKept()
{
    // An idle file connection (nothing but keep-alives and their answers goes over it) and an idle
    // shell, for many times the give-up time.
    SshConnection files(params());
    QVERIFY(finishes(files.listDirectory(QStringLiteral("."))));
    QCOMPARE(failureText(files.listDirectory(QStringLiteral("."))), QString());
    SshConnection shell(params());
    QSignalSpy closed(&shell, &SshConnection::shellClosed);
    QVERIFY(finishes(shell.openShell(80, 24)));

    QTest::qWait(kIntervalMs * (kCountMax + 1) * 3);

    QVERIFY2(closed.isEmpty(), closed.isEmpty() ? "" : qPrintable(closed.first().first().toString()));
    const QFuture<SftpEntryList> listing = files.listDirectory(QStringLiteral("."));
    QVERIFY(finishes(listing));
    QCOMPARE(failureText(listing), QString());
    QVERIFY(!listing.result().isEmpty());
    QVERIFY(finishes(files.close()));
    QVERIFY(finishes(shell.close()));
}

void TestFaultsDeadLink::frozenServerEndsShellAndFileConnection()
{
    SshConnection shell(params());
    QSignalSpy closed(&shell, &SshConnection::shellClosed);
    QByteArray output;
    connect(&shell, &SshConnection::shellOutput, this, [&](const QByteArray& chunk) { output += chunk; });
    QVERIFY(finishes(shell.openShell(80, 24)));
    shell.writeToShell("echo listo-$((6*7))\n");
    QVERIFY(QTest::qWaitFor([&] { return output.contains("listo-42"); }, 30000));
    SshConnection files(params());
    const QFuture<SftpEntryList> first = files.listDirectory(QStringLiteral("."));
    QVERIFY(finishes(first));
    QCOMPARE(failureText(first), QString());

    QVERIFY(freezeConnections() >= 4); // two connections, each a monitor and its session process
    QElapsedTimer sinceFreeze;
    sinceFreeze.start();

    // The shell ends once, with the reason, after several intervals of silence but not long after
    // the last allowed one.
    QVERIFY(QTest::qWaitFor([&] { return !closed.isEmpty(); }, kIntervalMs * (kCountMax + 1) + kSlackMs));
    const qint64 took = sinceFreeze.elapsed();
    qInfo("shell given up %lld ms after the freeze", took);
    QCOMPARE(closed.first().first().toString(), expectedReason());
    QVERIFY2(took >= kIntervalMs * (kCountMax - 1), "given up before the keep-alives could go unanswered");
    QTest::qWait(kIntervalMs * 2);
    QCOMPARE(closed.size(), 1);

    // The idle file connection gave up too: the next request fails at once with the same reason
    // instead of waiting on a server that will never answer.
    QVERIFY(QTest::qWaitFor([&] { return sinceFreeze.elapsed() > kIntervalMs * (kCountMax + 2); }, 60000));
    const QFuture<SftpEntryList> afterwards = files.listDirectory(QStringLiteral("."));
    QVERIFY2(finishes(afterwards, kSlackMs), "a request on the dead link hangs");
    QCOMPARE(failureText(afterwards), expectedReason());
    // Later operations of both keep failing with it; closing needs nothing from the server.
    QCOMPARE(failureText(shell.openShell(80, 24)), expectedReason());
    QVERIFY(finishes(shell.close(), kSlackMs));
    QVERIFY(finishes(files.close(), kSlackMs));
}

void TestFaultsDeadLink::frozenServerEndsRequestsUnderWay()
{
    // A request blocks the connection's thread, and its keep-alives with it: a server that freezes
    // while a download runs, or just as a listing is asked for, must not hold either forever.
    const QString remoteName = QStringLiteral("deadlink-%1.bin").arg(QCoreApplication::applicationPid());
    const QString remoteCopy = QDir(SshTestServer::homeOf(m_server->user())).filePath(remoteName);
    const auto removeRemote = qScopeGuard([&] { QFile::remove(remoteCopy); });
    const QString target = m_dir.filePath(QStringLiteral("descarga.bin"));
    // Large and sparse, written here beside the server: the download runs for seconds, so the
    // freeze lands in the middle of it.
    QVERIFY(FaultKit::makeSparseFile(remoteCopy, qint64(1) << 30));
    QVERIFY(QFile::setPermissions(remoteCopy, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));

    SshConnection downloads(params());
    qint64 received = 0;
    connect(&downloads, &SshConnection::transferProgress, this, [&](qint64 done, qint64) { received = done; });
    const QFuture<qint64> download = downloads.downloadToFile(remoteName, target);
    QVERIFY(QTest::qWaitFor([&] { return received > 0 || download.isFinished(); }, 30000));
    QVERIFY2(!download.isFinished(), "the download ended before the server could be frozen");
    SshConnection listings(params());
    QVERIFY(finishes(listings.listDirectory(QStringLiteral("."))));

    QVERIFY(freezeConnections() >= 4);
    const QFuture<SftpEntryList> listing = listings.listDirectory(QStringLiteral("."));
    const int bound = kIntervalMs * (kCountMax + 1) + kSlackMs;
    QVERIFY2(finishes(download, bound), "a download from a frozen server hangs");
    QCOMPARE(failureText(download), expectedReason());
    QVERIFY2(finishes(listing, bound), "a listing from a frozen server hangs");
    QCOMPARE(failureText(listing), expectedReason());
    QVERIFY2(!QFileInfo::exists(target), "a partial download is left under its name");
    QVERIFY(finishes(downloads.close(), kSlackMs));
    QVERIFY(finishes(listings.close(), kSlackMs));
}

void TestFaultsDeadLink::frozenServerIsToldOnTheTerminalPage()
{
    SshConnectionParams defaults;
    defaults.keepAliveIntervalMs = kIntervalMs;
    defaults.keepAliveCountMax = kCountMax;
    SessionManager::setSshDefaults(defaults);

    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Ana")))));
    HostCard* card = addHost(program, {QStringLiteral("helado"), m_server->host(), m_server->port(), m_server->user(),
                                       m_server->password()});
    QVERIFY(card);
    const QString id = card->host()._id;
    TerminalView* terminal = openTerminal(card);
    QVERIFY(terminal);
    typeLine(terminal, QStringLiteral("echo vivo-$((2*4))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("vivo-8"))));

    const int mark = program.noticeMark();
    QVERIFY(freezeConnections() >= 2);
    const QString expected = QStringLiteral("Se perdió la conexión con %1:%2: %3")
                                 .arg(m_server->host())
                                 .arg(m_server->port())
                                 .arg(SshTexts::serverNotResponding(kCountMax));
    JOURNEY_STEP(
        QVERIFY(program.waitForNotice(NoticeKind::Error, expected, mark, kIntervalMs * (kCountMax + 1) + kSlackMs)));
    NoticeBar* notice = program.window().noticeArea()->currentNotice();
    QVERIFY(notice && notice->text() == expected);
    QVERIFY(notice->actionButton() && notice->actionButton()->isVisible());
    QCOMPARE(notice->actionButton()->text(), QStringLiteral("Reconectar"));
    // The tab of the dead connection is gone; the hosts page is back.
    QVERIFY(waitForPage(QStringLiteral("DashboardView")));
    QVERIFY(visibleWidgets<TerminalViewPage>([&](TerminalViewPage* tab) { return tab->hostId() == id; }).isEmpty());

    // Once the server runs again, "Reconectar" opens a working shell.
    FaultKit::signalAll(m_frozen, SIGCONT);
    JOURNEY_STEP(click(notice->actionButton()));
    terminal = waitForLiveTerminal();
    QVERIFY(terminal);
    typeLine(terminal, QStringLiteral("echo otra-$((3*3))"));
    JOURNEY_STEP(QVERIFY(waitForTerminalText(terminal, QStringLiteral("otra-9"))));
}

QTEST_MAIN(TestFaultsDeadLink)
#include "tst_faults_deadlink.moc"
