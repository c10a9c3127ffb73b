// Soak: the composition main() builds, signed in against the real backend, keeps five terminal
// tabs printing without pause while files go up to the server and come back down, over and over,
// for SOAK_MINUTES (10). Memory (RSS, PSS, malloc heap) and threads are printed with the tabs
// busy at the start, every minute and at the end, then once more after the tabs are closed.
// What to look for: the end close to the start, and the figure after closing close to the one
// before the tabs were opened.
//
// Run through bench/soak/run-soak-bench.sh, which provides the X server, the secret store, the
// sshd and the files; it passes SSH_TEST_* (the server), SOAK_TEXT (the text each tab prints, in
// the SSH user's home), SOAK_LOCAL_FILE (the file that is uploaded) and SOAK_WORK (a scratch folder).

#include "BackendProcess.h"
#include "BenchSteps.h"
#include "JourneyKit.h"
#include "ProcessMemory.h"
#include "RunningProgram.h"
#include "SshTestServer.h"
#include "UserSteps.h"

#include "platform/ssh/SshConnection.h"
#include "platform/terminalview/TerminalView.h"
#include "providers/SessionManager.h"
#include "providers/TerminalProvider.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTabBar>

#include <cstdio>
#include <unistd.h>

using namespace BenchSteps;
using namespace Journey;
using namespace UserSteps;

namespace {

constexpr int tabCount = 5;

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

struct Figures {
    qint64 rss = 0;
    qint64 pss = 0;
    qint64 heapInUse = 0;
    int threads = 0;
};

Figures printFigures(const QString& when)
{
    Figures f;
    f.rss = ProcessMemory::residentKib(::getpid());
    f.pss = ProcessMemory::proportionalKib(::getpid());
    f.heapInUse = ProcessMemory::ownHeap().inUseKib;
    f.threads = threadCount();
    std::printf("  %-28s RSS %7.1f MiB  PSS %7.1f MiB  malloc in use %7.1f MiB  threads %3d\n", qPrintable(when),
                mib(f.rss), mib(f.pss), mib(f.heapInUse), f.threads);
    std::fflush(stdout);
    return f;
}

// The highest "vuelta-N" a tab has printed: how many times its loop went round.
int roundsShown(const TerminalView* view)
{
    static const QRegularExpression round(QStringLiteral("vuelta-(\\d+)"));
    int highest = 0;
    auto matches = round.globalMatch(terminalText(view));
    while (matches.hasNext())
        highest = qMax(highest, matches.next().captured(1).toInt());
    return highest;
}

template <typename T> bool settle(QFuture<T> future)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 300000))
        return false;
    try {
        future.waitForFinished();
    } catch (const SshError& error) {
        std::fprintf(stderr, "transfer failed: %s\n", qPrintable(error.text()));
        return false;
    }
    return true;
}

} // namespace

class SoakBench : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void soak();

private:
    // One round as the file page does it: a connection of its own, the upload, the download, the
    // remote copy removed, the connection closed.
    bool transferRound(const SshConnectionParams& params, int round);

    QString m_localFile;
    QString m_work;
    qint64 m_bytesMoved = 0;
};

bool SoakBench::transferRound(const SshConnectionParams& params, int round)
{
    const QString remote = QStringLiteral("soak-up-%1.bin").arg(round % 4);
    const QString local = m_work + QStringLiteral("/down.bin");
    auto* ssh = new SshConnection(params);
    const bool ok = settle(ssh->uploadFile(m_localFile, remote)) && settle(ssh->downloadToFile(remote, local)) &&
                    settle(ssh->removeFile(remote));
    settle(ssh->close());
    delete ssh;
    const qint64 size = QFileInfo(m_localFile).size();
    if (!ok || QFileInfo(local).size() != size)
        return false;
    QFile::remove(local);
    m_bytesMoved += 2 * size;
    return true;
}

void SoakBench::soak()
{
    const SshTestServer& sshd = SshTestServer::shared();
    QVERIFY2(sshd.isUsable(), qPrintable(sshd.problem()));
    const QString text = setting("SOAK_TEXT");
    m_localFile = setting("SOAK_LOCAL_FILE");
    m_work = setting("SOAK_WORK");
    QVERIFY2(!text.isEmpty() && QFileInfo(m_localFile).isFile() && QFileInfo(m_work).isDir(),
             "SOAK_TEXT, SOAK_LOCAL_FILE and SOAK_WORK come from run-soak-bench.sh");
    const qint64 duration = qint64(setting("SOAK_MINUTES", QStringLiteral("10")).toDouble() * 60000);

    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    const auto acceptKeys = acceptingHostKeys();
    const SavedHosts hosts = signUpWithHosts(program, QStringLiteral("Soak"), QStringLiteral("soak"), tabCount);
    QCOMPARE(hosts.ids.size(), tabCount);
    QTest::qWait(1500);
    std::printf("soak of %.1f min: %d busy tabs and transfers of %.1f MiB up and down\n", double(duration) / 60000,
                tabCount, mib(QFileInfo(m_localFile).size() / 1024));
    const Figures beforeTabs = printFigures(QStringLiteral("before the tabs"));

    // Five tabs, each printing its text again and again with a counted round between.
    for (int i = 0; i < tabCount; ++i) {
        TerminalView* terminal = openHostTab(hosts, i);
        QVERIFY(terminal);
        typeLine(terminal,
                 QStringLiteral("n=0; while :; do cat %1; n=$((n+1)); echo vuelta-$n; sleep 0.2; done").arg(text));
    }
    // Each visit to the hosts page ends a workspace with its tab pages; the views to watch are
    // those of the last one, each tab selected once so that it has its page.
    QTabBar* tabs = tabBar();
    QVERIFY(tabs && tabs->count() == tabCount);
    QList<TerminalView*> terminals;
    for (int i = 0; i < tabCount; ++i) {
        TerminalView* terminal = selectTab(tabs, i, hosts.ids[i]);
        QVERIFY(terminal);
        terminals << terminal;
    }
    JOURNEY_STEP(QVERIFY(waitUntil(
        QStringLiteral("every tab printing"),
        [&] {
            return std::all_of(terminals.begin(), terminals.end(), [](TerminalView* t) { return roundsShown(t) > 0; });
        },
        120000)));

    SshConnectionParams params = SessionManager::sshDefaults();
    params.host = sshd.host();
    params.port = sshd.port();
    params.user = sshd.user();
    params.password = sshd.password();
    QVERIFY2(transferRound(params, 0), "the first transfer failed");
    const Figures start = printFigures(QStringLiteral("start (tabs busy)"));

    QElapsedTimer clock;
    clock.start();
    int rounds = 1;
    int failures = 0;
    qint64 nextMinute = 60000;
    while (clock.elapsed() < duration) {
        if (!transferRound(params, rounds))
            ++failures;
        ++rounds;
        if (clock.elapsed() >= nextMinute) {
            printFigures(QStringLiteral("minute %1").arg(nextMinute / 60000));
            nextMinute += 60000;
        }
    }
    // The tabs were printing all along: every one has gone round many times since. A round's
    // count stays in the store only until a thousand lines of the next round pushed it out, so
    // each tab is watched until one shows.
    QList<int> tabRounds;
    for (int i = 0; i < tabCount; ++i) {
        TerminalView* terminal = selectTab(tabs, i, hosts.ids[i]);
        QVERIFY(terminal);
        int shown = 0;
        (void)QTest::qWaitFor([&] { return (shown = roundsShown(terminal)) > 0; }, 30000);
        tabRounds << shown;
    }
    const Figures end = printFigures(QStringLiteral("end (tabs busy)"));

    // Every tab closed, then the same page as before they were opened.
    while (tabs && tabs->count() > 0) {
        QAbstractButton* close = closeButtonOfTab(tabs, 0);
        QVERIFY(close);
        const int before = tabs->count();
        click(close);
        QVERIFY(QTest::qWaitFor([&] { return !tabs || tabs->count() < before || !tabs->isVisible(); }, 30000));
        if (!tabs->isVisible())
            break;
    }
    JOURNEY_STEP(QVERIFY(waitUntil(
        QStringLiteral("every SSH connection ended"), [] { return SshConnection::activeWorkerCount() == 0; }, 60000)));
    QTest::qWait(3000);
    const Figures closed = printFigures(QStringLiteral("tabs closed"));
    program.end();

    QStringList shown;
    for (int r : tabRounds)
        shown << QString::number(r);
    std::printf("\n%d transfer rounds (%.0f MiB moved, %d failed); the tabs printed their 1 MB text %s times\n", rounds,
                mib(m_bytesMoved / 1024), failures, qPrintable(shown.join(QStringLiteral(", "))));
    std::printf("| figure | before tabs | start | end | end - start | tabs closed |\n|---|---|---|---|---|---|\n");
    std::printf("| RSS MiB | %.1f | %.1f | %.1f | %+.1f | %.1f |\n", mib(beforeTabs.rss), mib(start.rss), mib(end.rss),
                mib(end.rss - start.rss), mib(closed.rss));
    std::printf("| PSS MiB | %.1f | %.1f | %.1f | %+.1f | %.1f |\n", mib(beforeTabs.pss), mib(start.pss), mib(end.pss),
                mib(end.pss - start.pss), mib(closed.pss));
    std::printf("| malloc in use MiB | %.1f | %.1f | %.1f | %+.1f | %.1f |\n", mib(beforeTabs.heapInUse),
                mib(start.heapInUse), mib(end.heapInUse), mib(end.heapInUse - start.heapInUse), mib(closed.heapInUse));
    std::printf("| threads | %d | %d | %d | %+d | %d |\n", beforeTabs.threads, start.threads, end.threads,
                end.threads - start.threads, closed.threads);
    std::fflush(stdout);
    QCOMPARE(failures, 0);
}

QTEST_MAIN(SoakBench)
#include "SoakBench.moc"
