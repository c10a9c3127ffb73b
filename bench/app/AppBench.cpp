// The whole program's memory and start-up next to xterm's, in one run under a virtual X server.
//
// Memory: the composition main() builds (signed in against the real backend, on a real display)
// opens five terminal tabs to a loopback sshd, each prints the same 10 MB text, and all five are
// closed again, five times over; its resident memory is read from /proc at each step. Then five
// xterm windows each running `ssh -tt host cat` of the same text, summed as PSS. Start-up: the
// `sshdesk` binary and `xterm`, each started several times, until their first drawn window.
//
// Run through bench/app/run-app-bench.sh, which provides the X server, the secret store, the
// sshd and the text; it passes SSH_TEST_* (the server), APP_BENCH_SSHDESK (the binary) and
// APP_BENCH_TEXT (the text's name in the SSH user's home).

#include "BackendProcess.h"
#include "BenchSteps.h"
#include "FirstFrameClock.h"
#include "JourneyKit.h"
#include "ProcessMemory.h"
#include "RunningProgram.h"
#include "SshTestServer.h"
#include "UserSteps.h"

#include "platform/ssh/SshConnection.h"
#include "platform/terminalview/TerminalView.h"

#include <QAbstractButton>
#include <QFile>
#include <QProcess>
#include <QTabBar>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace BenchSteps;
using namespace Journey;
using namespace UserSteps;

namespace {

// Sets the number of saved hosts, tabs and xterms together, so both memory figures cover equally
// many sessions. The printed labels spell out "5" and have to be changed by hand along with it.
constexpr int tabCount = 5;

// Takes its list by value because it sorts it. {30, 10, 20} gives 20, and {10, 20, 30, 50} gives
// (20 + 30) / 2 = 25. An empty list gives 0, which a caller has to tell apart from a real time.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Lets the program finish what the last step started (repaints, deferred deletes, connections
// closing on their threads) before its memory is read.
qint64 settledResidentKib(const char* step)
{
    // qWait keeps the event loop turning, which a plain sleep would not; repaints and deferred
    // deletes depend on it.
    QTest::qWait(1500);
    const qint64 rss = ProcessMemory::residentKib(::getpid());
    // The heap figures are only printed, not returned. They help to tell memory still in use from
    // memory that was freed but that malloc keeps.
    const ProcessMemory::Heap heap = ProcessMemory::ownHeap();
    std::printf("  %-24s RSS %5.1f MiB (anon %5.1f, file %5.1f); malloc: in use %5.1f MiB, free but held %5.1f MiB, "
                "%d arenas\n",
                step, mib(rss), mib(ProcessMemory::residentAnonymousKib(::getpid())),
                mib(ProcessMemory::residentFileKib(::getpid())), mib(heap.inUseKib), mib(heap.heldFreeKib),
                heap.arenas);
    // Flushed so that each step shows as it happens, even when the output goes to a pipe or a
    // file.
    std::fflush(stdout);
    return rss;
}

} // namespace

// Runs the comparison as one long test: start-up times first, then the memory cycles of the
// program inside this process, then the xterms, and last the table. Each phase leaves its figures
// in the members and report() reads them at the end. The tab helpers return bool because QVERIFY
// returns from the function it stands in; measure() checks their result and so ends the test
// itself.
class AppBench : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls every private slot as a test, so the helpers have to stay in the plain private
    // section below.
    void measure();

private:
    void measureStartUp(const QString& apiUrl);
    bool openTabs(const SavedHosts& hosts);
    bool printInEveryTab(const QStringList& ids, int cycle);
    bool closeTabs();
    qint64 xtermPairsPss(int* pairs);
    void report();

    // Readings in KiB at four points of one cycle, in the order they are taken.
    struct Cycle {
        qint64 before = 0, idle = 0, printed = 0, closed = 0;
    };
    qint64 m_signInPage = 0;
    qint64 m_ourPss = 0;
    QList<Cycle> m_cycles;
    // -1 stands for no complete reading.
    qint64 m_xtermPss = -1;
    int m_xtermPairs = 0;
    QList<double> m_ourStarts, m_xtermStarts, m_bareStarts;
    // Failed starts and unfinished xterms are noted here instead of ending the run, so the other
    // figures still get reported.
    QStringList m_problems;
};

void AppBench::measure()
{
    const SshTestServer& sshd = SshTestServer::shared();
    QVERIFY2(sshd.isUsable(), qPrintable(sshd.problem()));
    const QString text = setting("APP_BENCH_TEXT");
    QVERIFY2(!text.isEmpty(), "APP_BENCH_TEXT names the text in the SSH user's home");
    const int cycles = setting("APP_BENCH_CYCLES", QStringLiteral("5")).toInt();

    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    // Needs the backend's address, so it follows backend.start(); it comes before RunningProgram
    // is made so that the timed starts do not compete with it.
    measureStartUp(backend.baseUrl());

    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    JOURNEY_STEP(QVERIFY(waitForPage(QStringLiteral("LoginView"))));
    m_signInPage = settledResidentKib("sign-in page");
    // Every tab is its own saved host on the same server; the first connection's key question is
    // accepted, the others know the key.
    const auto acceptKeys = acceptingHostKeys();
    const SavedHosts hosts = signUpWithHosts(program, QStringLiteral("Banco"), QStringLiteral("banco"), tabCount);
    QCOMPARE(hosts.ids.size(), tabCount);

    for (int cycle = 1; cycle <= cycles; ++cycle) {
        Cycle figures;
        // Taken anew in each cycle, but the limit in report() is built from the first cycle's
        // value alone, so memory that creeps up from cycle to cycle counts against it.
        figures.before = settledResidentKib("hosts page");
        JOURNEY_STEP(QVERIFY(openTabs(hosts)));
        figures.idle = settledResidentKib("5 idle tabs");
        JOURNEY_STEP(QVERIFY(printInEveryTab(hosts.ids, cycle)));
        figures.printed = settledResidentKib("5 tabs after 10 MB each");
        // Read while the tabs are open, and in the first cycle only: by then each tab has printed
        // the text once, just as each xterm does.
        if (cycle == 1)
            m_ourPss = ProcessMemory::proportionalKib(::getpid());
        JOURNEY_STEP(QVERIFY(closeTabs()));
        // The tabs can be gone while their connections are still closing on their own threads;
        // reading the memory before the count is 0 would include those.
        JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("every SSH connection ended"),
                                       [] { return SshConnection::activeWorkerCount() == 0; })));
        figures.closed = settledResidentKib("tabs closed");
        m_cycles << figures;
        std::printf("cycle %d: before %.1f MiB, 5 idle tabs %.1f MiB, after printing %.1f MiB, closed %.1f MiB\n",
                    cycle, mib(figures.before), mib(figures.idle), mib(figures.printed), mib(figures.closed));
        std::fflush(stdout);
    }
    program.end();

    m_xtermPss = xtermPairsPss(&m_xtermPairs);
    report();
}

// Starts the three programs in turn within each round, so a change in the machine's load falls on
// all of them rather than on one list. A failed start adds a problem and no time, so the lists can
// differ in length and each median covers the successful starts only.
void AppBench::measureStartUp(const QString& apiUrl)
{
    const QString sshdesk = setting("APP_BENCH_SSHDESK");
    const QString bare = setting("APP_BENCH_BARE_QT");
    const int runs = setting("APP_BENCH_STARTS", QStringLiteral("7")).toInt();
    for (int run = 0; run < runs; ++run) {
        QString error;
        if (const auto ms = FirstFrameClock::measure(sshdesk, {QStringLiteral("--api-url"), apiUrl}, &error))
            m_ourStarts << *ms;
        else
            m_problems << QStringLiteral("sshdesk: ") + error;
        if (const auto ms = FirstFrameClock::measure(QStringLiteral("xterm"), {}, &error))
            m_xtermStarts << *ms;
        else
            m_problems << QStringLiteral("xterm: ") + error;
        if (const auto ms = FirstFrameClock::measure(bare, {}, &error))
            m_bareStarts << *ms;
        else
            m_problems << QStringLiteral("bare Qt window: ") + error;
    }
}

// Opens the tabs one after another and goes on only when the shell in the newest has answered, so
// "idle" means connected and ready.
bool AppBench::openTabs(const SavedHosts& hosts)
{
    for (int i = 0; i < hosts.ids.size(); ++i) {
        TerminalView* terminal = openHostTab(hosts, i);
        if (!terminal)
            return false;
        // The shell does the sum, so the awaited text differs from the typed one: the second tab
        // types listo-$((2*11)) and waits for listo-22. The echo of the command line cannot
        // satisfy the wait.
        typeLine(terminal, QStringLiteral("echo listo-$((%1*11))").arg(i + 1));
        if (!waitForTerminalText(terminal, QStringLiteral("listo-%1").arg((i + 1) * 11)))
            return false;
    }
    return true;
}

bool AppBench::printInEveryTab(const QStringList& ids, int cycle)
{
    QTabBar* tabs = tabBar();
    if (!tabs || tabs->count() != ids.size()) {
        fail(QStringLiteral("expected %1 tabs").arg(ids.size()));
        return false;
    }
    // All five print at once, as five busy sessions would; each says when its text has passed.
    const QString text = setting("APP_BENCH_TEXT");
    QList<TerminalView*> terminals;
    for (int i = 0; i < ids.size(); ++i) {
        TerminalView* terminal = selectTab(tabs, i, ids[i]);
        if (!terminal)
            return false;
        // Again a sum, different for each tab and cycle: tab index 3 in cycle 2 types
        // fin-$((200+3)) and waits for fin-203. The echo comes after cat, so the text has been
        // sent by then.
        typeLine(terminal, QStringLiteral("cat %1; echo fin-$((%2+%3))").arg(text).arg(cycle * 100).arg(i));
        terminals << terminal;
    }
    // A second loop, because waiting inside the first would make the tabs print one by one. The
    // limit is five minutes for each wait, though the later tabs have been printing meanwhile.
    for (int i = 0; i < terminals.size(); ++i) {
        if (!waitForTerminalText(terminals[i], QStringLiteral("fin-%1").arg(cycle * 100 + i), 300000))
            return false;
    }
    return true;
}

bool AppBench::closeTabs()
{
    QTabBar* tabs = tabBar();
    if (!tabs)
        return false;
    // Closes from the end, so the indexes of the remaining tabs stay valid: with 5 tabs it presses
    // the button of index 4, then 3, down to 0.
    for (int left = tabs->count(); left > 0; --left) {
        QAbstractButton* close = closeButtonOfTab(tabs, left - 1);
        if (!close) {
            fail(QStringLiteral("tab %1 has no close button").arg(left - 1));
            return false;
        }
        click(close);
        // The next index holds only once the count has dropped. After the last tab the bar is not
        // read again; the wait for the dashboard page below takes over.
        if (left > 1 && !waitUntil(QStringLiteral("a tab fewer"), [&] { return tabs->count() == left - 1; }))
            return false;
    }
    return waitForPage(QStringLiteral("DashboardView")) != nullptr;
}

// Returns the summed PSS in KiB, or -1 when some xterm did not finish; `pairs` receives the number
// of ssh processes that were counted.
qint64 AppBench::xtermPairsPss(int* pairs)
{
    const SshTestServer& sshd = SshTestServer::shared();
    const QString text = setting("APP_BENCH_TEXT");
    // The markers are created by the remote command but looked for as local files, which works
    // because the server runs on this machine.
    const QString home = SshTestServer::homeOf(sshd.user());
    QList<QProcess*> xterms;
    QStringList markers;
    // `sshpass -e` takes the password from this variable, which the child processes inherit, so it
    // has to be set before the first start.
    qputenv("SSHPASS", sshd.password().toUtf8());
    for (int i = 0; i < tabCount; ++i) {
        const QString marker = QStringLiteral("app-bench-done-%1-%2").arg(::getpid()).arg(i);
        // A leftover file of the same name would make an xterm count as finished before it has
        // printed.
        QFile::remove(home + u'/' + marker);
        markers << home + u'/' + marker;
        auto* xterm = new QProcess(this);
        // -tt asks for a terminal even though a command is given, and the host key options avoid a
        // question nobody would answer. The touch reports that cat has ended; the sleep then keeps
        // xterm and ssh alive until their memory is read.
        xterm->start(QStringLiteral("xterm"),
                     {QStringLiteral("-e"), QStringLiteral("sshpass"), QStringLiteral("-e"), QStringLiteral("ssh"),
                      QStringLiteral("-tt"), QStringLiteral("-p"), QString::number(sshd.port()), QStringLiteral("-o"),
                      QStringLiteral("StrictHostKeyChecking=no"), QStringLiteral("-o"),
                      QStringLiteral("UserKnownHostsFile=/dev/null"), QStringLiteral("-o"),
                      QStringLiteral("LogLevel=ERROR"), QStringLiteral("%1@%2").arg(sshd.user(), sshd.host()),
                      QStringLiteral("cat %1; touch %2; exec sleep 100000").arg(text, marker)});
        xterms << xterm;
    }
    // One limit of five minutes for all xterms together. The result is kept rather than acted on
    // here, so that the clean-up below runs either way.
    const bool done = QTest::qWaitFor(
        [&] { return std::all_of(markers.begin(), markers.end(), [](const QString& m) { return QFile::exists(m); }); },
        300000);
    QTest::qWait(1500);
    // PSS divides each shared page among the processes that map it, so the values can be added up;
    // summing RSS would count shared libraries once per process.
    qint64 total = 0;
    *pairs = 0;
    for (QProcess* xterm : xterms) {
        // The xterm and its ssh; sshpass only types the password and has no share in a session.
        for (pid_t pid : ProcessMemory::withDescendants(pid_t(xterm->processId()))) {
            const QString name = ProcessMemory::commandName(pid);
            if (name == QStringLiteral("xterm") || name == QStringLiteral("ssh")) {
                total += ProcessMemory::proportionalKib(pid);
                *pairs += name == QStringLiteral("ssh") ? 1 : 0;
            }
        }
    }
    // Without this an xterm would stay open for as long as its remote sleep lasts, 100000 seconds.
    for (QProcess* xterm : xterms) {
        xterm->terminate();
        xterm->waitForFinished(10000);
    }
    for (const QString& marker : markers)
        QFile::remove(marker);
    // A sum taken while some are still printing would not be comparable, so it is dropped.
    if (!done) {
        m_problems << QStringLiteral("not every xterm finished printing");
        return -1;
    }
    return total;
}

// Prints only: a "MISSED" is a word in the table and does not fail the test.
void AppBench::report()
{
    const auto row = [](const QString& what, const QString& figure, const QString& target, const char* verdict) {
        std::printf("%-52s %14s   %-30s %s\n", qPrintable(what), qPrintable(figure), qPrintable(target), verdict);
    };
    const auto mibText = [](qint64 kib) { return QStringLiteral("%1 MiB").arg(mib(kib), 0, 'f', 1); };
    const auto meets = [](bool ok) { return ok ? "met" : "MISSED"; };

    std::printf("\nmachine: %ld cores; resident memory is VmRSS of the program, PSS where said\n",
                sysconf(_SC_NPROCESSORS_ONLN));
    row(QStringLiteral("at the sign-in page"), mibText(m_signInPage), QString(), "");
    for (int i = 0; i < m_cycles.size(); ++i) {
        const Cycle& c = m_cycles[i];
        const QString n = QString::number(i + 1);
        row(QStringLiteral("cycle %1: hosts page before opening").arg(n), mibText(c.before), QString(), "");
        row(QStringLiteral("cycle %1: 5 idle tabs").arg(n), mibText(c.idle), QString(), "");
        // The verdict uses the unrounded value, so 90.04 MiB is shown as 90.0 MiB and still reads
        // MISSED.
        row(QStringLiteral("cycle %1: 5 tabs after 10 MB each").arg(n), mibText(c.printed), QStringLiteral("<= 90 MiB"),
            meets(mib(c.printed) <= 90));
        // 10240 KiB are 10 MiB: a first reading of 51200 KiB (50 MiB) sets the limit for every
        // cycle at 61440 KiB (60 MiB).
        row(QStringLiteral("cycle %1: after closing them").arg(n), mibText(c.closed),
            QStringLiteral("<= %1 (before + 10)").arg(mibText(m_cycles.first().before + 10240)),
            meets(c.closed <= m_cycles.first().before + 10240));
    }
    if (m_cycles.size() > 1) {
        // Compares closed with closed, which leaves out what the first cycle loads once and keeps.
        // It needs two cycles; a negative growth counts as met.
        const qint64 growth = m_cycles.last().closed - m_cycles.first().closed;
        row(QStringLiteral("growth after closing, cycle 1 to %1").arg(m_cycles.size()), mibText(growth),
            QStringLiteral("none (< 2 MiB)"), meets(growth < 2048));
    }
    row(QStringLiteral("ours, PSS with 5 tabs after 10 MB each (cycle 1)"), mibText(m_ourPss), QString(), "");
    row(QStringLiteral("%1 xterm + ssh pairs after 10 MB each, PSS").arg(m_xtermPairs), mibText(m_xtermPss), QString(),
        "");
    // The check for an empty list matters: its median is 0, which would pass the 200 ms target
    // without a single successful start.
    row(QStringLiteral("start to first drawn window, ours (median of %1)").arg(m_ourStarts.size()),
        QStringLiteral("%1 ms").arg(median(m_ourStarts), 0, 'f', 0), QStringLiteral("<= 200 ms"),
        meets(!m_ourStarts.isEmpty() && median(m_ourStarts) <= 200));
    row(QStringLiteral("start to first drawn window, xterm (median of %1)").arg(m_xtermStarts.size()),
        QStringLiteral("%1 ms").arg(median(m_xtermStarts), 0, 'f', 0), QString(), "");
    row(QStringLiteral("start to first drawn window, bare Qt (median of %1)").arg(m_bareStarts.size()),
        QStringLiteral("%1 ms").arg(median(m_bareStarts), 0, 'f', 0), QString(), "");
    // The single times are listed as well, since a median hides outliers.
    const auto runs = [](const QList<double>& values) {
        QStringList texts;
        for (double ms : values)
            texts << QString::number(ms, 'f', 0);
        return texts.join(u' ');
    };
    std::printf("start-up runs (ms): ours %s; xterm %s; bare Qt %s\n", qPrintable(runs(m_ourStarts)),
                qPrintable(runs(m_xtermStarts)), qPrintable(runs(m_bareStarts)));
    for (const QString& problem : m_problems)
        std::printf("problem: %s\n", qPrintable(problem));
    std::fflush(stdout);
}

// The class is declared in this .cpp file, so the moc output for its Q_OBJECT has to be included
// after it.
QTEST_MAIN(AppBench)
#include "AppBench.moc"
