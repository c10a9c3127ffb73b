// SSH benchmarks: our client next to the OpenSSH tools, same server, same files, same run.
// Started by run-ssh-bench.sh, which provides the server and the files; see there.
//
// Every figure is end to end (connection included) unless it says otherwise, best of several
// rounds that alternate between the two tools, because the machine is shared and noisy.

#include "platform/ssh/SshConnection.h"
#include "platform/terminal/TerminalEmulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Times connection set-up, key and agent sign-in, SFTP transfers and shell output for our client
// and the OpenSSH tools, and prints the results side by side. main() fills one Setup from the
// command line and hands it to small measuring functions that each return seconds, or -1 on
// failure. compare() calls such a pair in turn, and best() and median() drop the -1 entries before
// choosing a figure. Our side starts a fresh connection for each measurement and blocks in wait(),
// which runs a Qt event loop, so a QCoreApplication must exist first. The OpenSSH side is a child
// process timed from launch to exit.
struct Setup {
    QString host;
    quint16 port = 0;
    QString user;
    QString password;
    QString binaryFile;  // on the server, relative to the home folder
    QString localBinary; // the same content on this machine, for uploads
    QString textFile;    // on the server
    int rounds = 3;
    // Path inside the temporary folder of main(), so the user's own known-hosts file is not
    // involved.
    QString knownHosts;
    QString keyFile;     // an unencrypted key the server accepts (set-up with a key)
    QString agentSocket; // an agent holding that key (set-up through the agent)
};

// Answers the host key question at once with an already finished future, so no measurement waits
// for a person.
class AcceptAll : public HostKeyPrompt {
public:
    QFuture<bool> confirmUnknownHostKey(const HostKeyInfo&) override { return QtFuture::makeReadyFuture(true); }
};

// Leaves the sign-in settings at their defaults; oursSetup() replaces them when a key or the agent
// is to be measured.
SshConnectionParams paramsFor(const Setup& s)
{
    SshConnectionParams p;
    p.host = s.host;
    p.port = s.port;
    p.user = s.user;
    p.password = s.password;
    p.knownHostsPath = s.knownHosts;
    p.hostKeyPrompt = std::make_shared<AcceptAll>();
    return p;
}

// Blocks until the future ends while still handling this thread's events, so signals such as shell
// output keep arriving. Returns false, after printing the reason, when the future carries an
// SshError; any other exception passes on to the caller.
template <typename T> bool wait(QFuture<T> future)
{
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    // A future that ends between this test and exec() does not hang the loop: the watcher reports
    // the end through an event of this thread, which is still queued when the loop starts.
    if (!future.isFinished()) {
        loop.exec();
    }
    try {
        // Does not block any more at this point; it is called because it rethrows the exception
        // stored in the future.
        future.waitForFinished();
    } catch (const SshError& e) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(e.text()));
        return false;
    }
    return true;
}

// Runs an OpenSSH tool with the password through sshpass -e (not on the command line).
double runOpenSsh(const Setup& s, const QString& tool, QStringList args, const QString& stdinFile = {})
{
    // No known-hosts entry is read or kept, so a server key that changes between runs cannot stop
    // the tool or make it ask.
    const QStringList common{QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=no"),
                             QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=/dev/null"),
                             QStringLiteral("-o"), QStringLiteral("LogLevel=ERROR")};
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SSHPASS"), s.password);
    process.setProcessEnvironment(env);
    // Output is discarded by the system rather than piped into this process, so reading it here
    // adds nothing to the time.
    process.setStandardOutputFile(QProcess::nullDevice());
    if (!stdinFile.isEmpty()) {
        process.setStandardInputFile(stdinFile);
    }
    QElapsedTimer clock;
    // Started before the process, so the figure includes launching sshpass and the tool as well as
    // the connection.
    clock.start();
    process.start(QStringLiteral("sshpass"), QStringList{QStringLiteral("-e"), tool} + common + args);
    // -1 means no time limit: a large transfer must not be cut short.
    process.waitForFinished(-1);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(tool), process.readAllStandardError().constData());
        // The same failure value as in our own measurements, which best() and median() filter out.
        return -1;
    }
    return seconds;
}

// `ssh` signing in without a password (BatchMode: no question may be asked), with no
// configuration of the user's and with `agentSocket` as its agent (none when empty).
double runSshBatch(const Setup& s, const QStringList& args, const QString& agentSocket)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The inherited agent goes first. Otherwise a key held by the user's own agent could sign in,
    // and the key file run would not measure the key file.
    env.remove(QStringLiteral("SSH_AUTH_SOCK"));
    if (!agentSocket.isEmpty()) {
        env.insert(QStringLiteral("SSH_AUTH_SOCK"), agentSocket);
    }
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    const QStringList common{QStringLiteral("-F"), QStringLiteral("/dev/null"),
                             QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                             QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=no"),
                             QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=/dev/null"),
                             QStringLiteral("-o"), QStringLiteral("LogLevel=ERROR"),
                             QStringLiteral("-p"), QString::number(s.port)};
    QElapsedTimer clock;
    clock.start();
    // The options must come before user@host, because ssh takes what follows the host as the
    // remote command. That command is `true`, which ends at once and leaves little but the set-up
    // in the figure.
    process.start(QStringLiteral("ssh"),
                  common + args + QStringList{QStringLiteral("%1@%2").arg(s.user, s.host), QStringLiteral("true")});
    process.waitForFinished(-1);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (process.exitCode() != 0) {
        std::fprintf(stderr, "ssh failed: %s\n", process.readAllStandardError().constData());
        return -1;
    }
    return seconds;
}

// Runs one sftp command from a batch file. The temporary folder is deleted on return, which is
// late enough because runOpenSsh() blocks until sftp has exited.
double sftpBatch(const Setup& s, const QString& command)
{
    QTemporaryDir dir;
    const QString batch = dir.filePath(QStringLiteral("batch"));
    QFile file(batch);
    file.open(QIODevice::WriteOnly);
    file.write(command.toUtf8() + '\n');
    // Closing flushes the command to disk before sftp opens the file.
    file.close();
    // -b alone forces batch mode, which rules out password authentication.
    return runOpenSsh(s, QStringLiteral("sftp"),
                      {QStringLiteral("-o"), QStringLiteral("BatchMode=no"), QStringLiteral("-b"), batch,
                       QStringLiteral("-P"), QString::number(s.port), QStringLiteral("%1@%2").arg(s.user, s.host)});
}

// The fastest successful round, or -1 when none succeeded: {2.1, -1, 1.9} gives 1.9. The list is
// taken by value, so removing entries leaves the caller's list as it was.
double best(QList<double> values)
{
    values.removeAll(-1);
    return values.isEmpty() ? -1 : *std::min_element(values.begin(), values.end());
}

double median(QList<double> values)
{
    values.removeAll(-1);
    if (values.isEmpty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    // With an even count this is the upper of the two middle values, not their mean: {1, 2, 3, 4}
    // gives 3.
    return values[values.size() / 2];
}

// Alternates the two measurements `rounds` times and prints both with their ratio.
// higherIsBetter: the ratio is theirs/ours time (a speed ratio); else ours/theirs time.
void compare(const char* title, const Setup& s, int rounds, const std::function<double()>& ours,
             const std::function<double()>& theirs, const char* target, bool speedRatio, double megabytes = 0)
{
    QList<double> a;
    QList<double> b;
    for (int i = 0; i < rounds; ++i) {
        // One of ours, then one of theirs, so a slow spell of the machine tends to hit both sides
        // instead of one.
        a.append(ours());
        b.append(theirs());
    }
    Q_UNUSED(s);
    const double oursBest = best(a);
    const double theirsBest = best(b);
    // With ours at 2.0 s and theirs at 3.0 s, the speed ratio is 3.0 / 2.0 = 1.50 and the time
    // ratio 2.0 / 3.0 = 0.67. Above 1 is good for us in the first form, below 1 in the second.
    const double ratio = speedRatio ? theirsBest / oursBest : oursBest / theirsBest;
    std::printf("\n%s\n", title);
    auto line = [&](const char* who, double bestTime, double medianTime) {
        // A known size selects seconds with a rate, so 100 MB in 2 s shows 50.0 MB/s; without one
        // the times are printed in milliseconds.
        if (megabytes > 0) {
            std::printf("  %-8s best %7.3f s (%6.1f MB/s)   median %7.3f s\n", who, bestTime, megabytes / bestTime,
                        medianTime);
        } else {
            std::printf("  %-8s best %7.1f ms   median %7.1f ms\n", who, bestTime * 1000, medianTime * 1000);
        }
    };
    line("ours", oursBest, median(a));
    line("OpenSSH", theirsBest, median(b));
    std::printf("  ratio    %.2f%s   (target %s)\n", ratio, speedRatio ? "x OpenSSH's speed" : "x OpenSSH's time",
                target);
    std::fflush(stdout);
}

// Reads one figure of this process from Linux's /proc, or -1 if the field is not there. `field`
// must include the colon: for "VmRSS:" the line "VmRSS:   20480 kB" is cut after the colon,
// trimmed and split at the space, giving 20480.
qint64 statusValue(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong(); // kB
        }
    }
    return -1;
}

// Opens the SFTP channel as a step of its own, so that the transfer can also be timed apart from
// the connection. The two optional outputs are written only on success; after a failure they keep
// their earlier values.
double oursDownload(const Setup& s, double* transferOnly = nullptr, qint64* bytes = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    SshConnection ssh(paramsFor(s));
    if (!wait(ssh.openSftp())) {
        return -1;
    }
    const qint64 connected = clock.nsecsElapsed();
    const QFuture<QByteArray> download = ssh.download(s.binaryFile);
    if (!wait(download)) {
        return -1;
    }
    // Taken before close(), so the orderly shutdown is not part of the figure.
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (transferOnly) {
        *transferOnly = (clock.nsecsElapsed() - connected) / 1e9;
    }
    // The future holds the whole file in memory until this function returns, which is what the
    // memory benchmark observes.
    if (bytes) {
        *bytes = download.result().size();
    }
    wait(ssh.close());
    return seconds;
}

// Needs no openSftp() first: the upload is requested on the new connection directly, and the time
// covers connecting too.
double oursUpload(const Setup& s)
{
    QElapsedTimer clock;
    clock.start();
    SshConnection ssh(paramsFor(s));
    if (!wait(ssh.uploadFile(s.localBinary, QStringLiteral("bench-upload-ours.bin")))) {
        return -1;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    wait(ssh.close());
    return seconds;
}

// Set-up counts as finished when the SFTP channel is open. `auth` replaces the sign-in settings as
// a whole; the default argument gives the password case.
double oursSetup(const Setup& s, const SshAuthConfig& auth = {})
{
    QElapsedTimer clock;
    clock.start();
    SshConnectionParams params = paramsFor(s);
    params.auth = auth;
    SshConnection ssh(params);
    if (!wait(ssh.openSftp())) {
        return -1;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    wait(ssh.close());
    return seconds;
}

// Connection, shell, then `cat` of the text file; done when the emulator has been fed the
// marker printed after the file. Without the emulator it measures the SSH side alone.
double oursTerminal(const Setup& s, qint64* fed, bool withEmulator = true)
{
    QElapsedTimer clock;
    clock.start();
    TerminalEmulator emulator;
    SshConnection ssh(paramsFor(s));
    QEventLoop loop;
    QByteArray tail;
    qint64 total = 0;
    // Connected before the shell is opened, so that the first output is not missed. The loop is
    // the context object, so the connection ends with it, before `ssh` and the emulator are
    // destroyed.
    QObject::connect(&ssh, &SshConnection::shellOutput, &loop, [&](const QByteArray& chunk) {
        if (withEmulator) {
            emulator.feed(chunk);
        }
        // Counts all shell output, including the prompt and the echoed command, so the total
        // differs from the size of the file.
        total += chunk.size();
        // The marker may be followed in the same chunk by a long coloured prompt: look at the
        // whole chunk, and keep only a tail for a marker split across two chunks.
        const QByteArray window = tail + chunk;
        if (window.contains("BENCH-END-MARK")) {
            loop.quit();
        }
        // The marker has 14 bytes, so at most 13 of them can lie in earlier chunks; 64 is more
        // than enough.
        tail = window.right(64);
    });
    // A shell that ends before the marker arrives would otherwise leave the loop running forever.
    QObject::connect(&ssh, &SshConnection::shellClosed, &loop, &QEventLoop::quit);
    // The size comes from the emulator even when it is not fed, so both variants ask for the same
    // terminal.
    if (!wait(ssh.openShell(emulator.columns(), emulator.rows()))) {
        return -1;
    }
    // The terminal echoes this command line, so the marker must not appear in it whole. The shell
    // joins MA''RK into MARK only when it runs printf, and the echo therefore cannot end the
    // measurement early. arg() replaces %1 and leaves the %s for printf.
    ssh.writeToShell(QStringLiteral("cat %1; printf '%s\\n' BENCH-END-MA''RK\n").arg(s.textFile).toUtf8());
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    *fed = total;
    wait(ssh.close());
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The figures are the output; the connection's own progress lines would bury them.
    QLoggingCategory::setFilterRules(QStringLiteral("sshdesk.ssh.info=false"));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions(
        {{QStringLiteral("port"), QStringLiteral("sshd port"), QStringLiteral("port")},
         {QStringLiteral("host"), QStringLiteral("sshd host"), QStringLiteral("host"), QStringLiteral("127.0.0.1")},
         {QStringLiteral("user"), QStringLiteral("user"), QStringLiteral("user")},
         {QStringLiteral("binary"), QStringLiteral("remote binary file"), QStringLiteral("path")},
         {QStringLiteral("local-binary"), QStringLiteral("local copy of it"), QStringLiteral("path")},
         {QStringLiteral("text"), QStringLiteral("remote text file"), QStringLiteral("path")},
         {QStringLiteral("rounds"), QStringLiteral("rounds"), QStringLiteral("n"), QStringLiteral("3")},
         {QStringLiteral("key"), QStringLiteral("private key the server accepts"), QStringLiteral("path")},
         {QStringLiteral("agent-socket"), QStringLiteral("agent holding that key"), QStringLiteral("path")},
         {QStringLiteral("only"),
          QStringLiteral("one benchmark: memory, setup, keys, download, upload, "
                         "terminal"),
          QStringLiteral("name")}});
    parser.process(app);
    // Must outlive every connection, because the known-hosts path points into it.
    QTemporaryDir dir;
    Setup s;
    s.host = parser.value(QStringLiteral("host"));
    s.port = static_cast<quint16>(parser.value(QStringLiteral("port")).toUInt());
    s.user = parser.value(QStringLiteral("user"));
    s.password = qEnvironmentVariable("SSH_BENCH_PASSWORD"); // not on the command line
    s.binaryFile = parser.value(QStringLiteral("binary"));
    s.localBinary = parser.value(QStringLiteral("local-binary"));
    s.textFile = parser.value(QStringLiteral("text"));
    s.rounds = parser.value(QStringLiteral("rounds")).toInt();
    s.knownHosts = dir.filePath(QStringLiteral("known_hosts"));
    s.keyFile = parser.value(QStringLiteral("key"));
    s.agentSocket = parser.value(QStringLiteral("agent-socket"));
    const QString only = parser.value(QStringLiteral("only"));
    // Without --only every part is wanted. The name "keys" covers both the key file and the agent
    // comparison, each of which also needs its own option.
    auto wanted = [&](const char* name) { return only.isEmpty() || only == QLatin1String(name); };
    // Decimal megabytes of the local copy, which stands for the remote file in the download rates
    // too. Without a local copy it is 0, and compare() then prints plain times.
    const double binaryMb = QFileInfo(s.localBinary).size() / 1e6;
    const QString target = QStringLiteral("%1@%2").arg(s.user, s.host);
    const QString port = QString::number(s.port);

    // Accept the host key once, outside any measurement.
    oursSetup(s);

    if (wanted("memory")) {
        // Peak resident memory during one download, over what the process held before it.
        const qint64 before = statusValue("VmRSS:");
        // Writing 5 here makes Linux reset the peak (VmHWM) to the current resident size. Without
        // that, a higher peak from earlier in the run would be reported as the download's.
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        const bool canReset = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
        // QFile buffers the byte, so the file is closed before the download starts.
        reset.close();
        qint64 bytes = 0;
        oursDownload(s, nullptr, &bytes);
        const qint64 peak = statusValue("VmHWM:");
        std::printf("\nPeak memory of the download of %.0f MB (into memory, as the browser does)\n", bytes / 1e6);
        // /proc gives kB, so 153600 kB is shown as 150 MB; the file size is in units of a million
        // bytes.
        std::printf("  resident before %lld MB, peak during %lld MB: %lld MB more for %.0f MB of file%s\n",
                    before / 1024, peak / 1024, (peak - before) / 1024, bytes / 1e6,
                    canReset ? "" : " (peak not resettable: since start)");
    }
    // One set-up is short, so it is repeated five times as often as a transfer: 15 times per side
    // with the default of 3 rounds.
    if (wanted("setup")) {
        compare(
            "Connection set-up: TCP, key exchange, password, SFTP channel (OpenSSH: ssh host true)", s, s.rounds * 5,
            [&] { return oursSetup(s); },
            [&] {
                return runOpenSsh(s, QStringLiteral("ssh"),
                                  {QStringLiteral("-p"), port, target, QStringLiteral("true")});
            },
            "<= 0.80", false);
    }
    if (wanted("keys") && !s.keyFile.isEmpty()) {
        SshAuthConfig withKey;
        withKey.publicKey = true;
        // With the password and the agent off, a rejected key shows up as a failure instead of
        // being timed as another way of signing in.
        withKey.password = false;
        withKey.useAgent = false;
        withKey.keyFile = s.keyFile;
        compare(
            "Connection set-up with a key file (OpenSSH: ssh -o BatchMode=yes -i key host true)", s, s.rounds * 5,
            [&] { return oursSetup(s, withKey); },
            [&] {
                // No agent is passed and IdentitiesOnly limits ssh to the named key, to match the
                // settings on our side.
                return runSshBatch(
                    s, {QStringLiteral("-o"), QStringLiteral("IdentitiesOnly=yes"), QStringLiteral("-i"), s.keyFile},
                    QString());
            },
            "none set", false);
    }
    if (wanted("keys") && !s.agentSocket.isEmpty()) {
        SshAuthConfig throughAgent;
        throughAgent.publicKey = true;
        throughAgent.password = false;
        throughAgent.useAgent = true;
        throughAgent.agentSocket = s.agentSocket;
        compare(
            "Connection set-up through the agent (OpenSSH: ssh -o BatchMode=yes host true, SSH_AUTH_SOCK set)", s,
            s.rounds * 5, [&] { return oursSetup(s, throughAgent); }, [&] { return runSshBatch(s, {}, s.agentSocket); },
            "none set", false);
    }
    if (wanted("download")) {
        // Overwritten by each successful round of ours, so after compare() it belongs to the last
        // of them.
        double transfer = 0;
        compare(
            "SFTP download (ours into memory; OpenSSH: sftp get to /dev/null)", s, s.rounds,
            [&] { return oursDownload(s, &transfer); },
            [&] { return sftpBatch(s, QStringLiteral("get %1 /dev/null").arg(s.binaryFile)); }, ">= 1.20", true,
            binaryMb);
        std::printf("  (ours, last round, transfer alone: %.1f MB/s)\n", binaryMb / transfer);
    }
    if (wanted("upload")) {
        compare(
            "SFTP upload from a local file (OpenSSH: sftp put)", s, s.rounds, [&] { return oursUpload(s); },
            [&] { return sftpBatch(s, QStringLiteral("put %1 bench-upload-openssh.bin").arg(s.localBinary)); },
            ">= 1.00", true, binaryMb);
    }
    if (wanted("terminal")) {
        qint64 fed = 0;
        double mb = 0;
        // No size is passed, because the number of bytes is known only after a round has run; the
        // times therefore appear in milliseconds.
        compare(
            "Terminal: text file through a shell into the emulator (OpenSSH: ssh host cat file > /dev/null)", s,
            s.rounds,
            [&] {
                const double t = oursTerminal(s, &fed);
                // Copied out of `fed` because the runs without the emulator below overwrite that
                // variable, while the last printout still needs this value.
                mb = fed / 1e6;
                return t;
            },
            [&] {
                return runOpenSsh(s, QStringLiteral("ssh"),
                                  {QStringLiteral("-p"), port, target, QStringLiteral("cat"), s.textFile});
            },
            ">= 0.50", true, 0);
        std::printf("  (ours fed %.1f MB into the emulator per round)\n", mb);
        QList<double> transport;
        for (int i = 0; i < s.rounds; ++i) {
            // These runs come after the comparison and do not alternate with OpenSSH.
            transport.append(oursTerminal(s, &fed, false));
        }
        std::printf("  ours without the emulator (SSH side alone): best %.0f ms (%.1f MB/s)\n", best(transport) * 1000,
                    fed / 1e6 / best(transport));
        // The same work on OpenSSH's side: a pseudo-terminal (the server then reads the output
        // through the tty layer in small pieces) and the cipher we negotiate first with today's
        // OpenSSH (an AEAD one, so no separate MAC).
        QList<double> likeOurs;
        for (int i = 0; i < s.rounds; ++i) {
            // -tt forces a pseudo-terminal even though this process gives ssh no terminal of its
            // own; a single -t would not be enough.
            likeOurs.append(runOpenSsh(s, QStringLiteral("ssh"),
                                       {QStringLiteral("-tt"), QStringLiteral("-c"),
                                        QStringLiteral("chacha20-poly1305@openssh.com"), QStringLiteral("-p"), port,
                                        target, QStringLiteral("cat"), s.textFile}));
        }
        // OpenSSH's output is discarded uncounted, so its rate uses the volume our own terminal
        // round received. The closing ratio is their time over ours: 2.0 s against 2.5 s prints
        // 0.80x.
        std::printf("  OpenSSH with a pty and chacha20-poly1305 (ssh -tt): best %.0f ms (%.1f MB/s); "
                    "ours without the emulator is %.2fx its speed\n",
                    best(likeOurs) * 1000, mb / best(likeOurs), best(likeOurs) / best(transport));
    }
    // Runs while the application object and the temporary folder still exist; both are destroyed
    // when main() returns.
    SshConnection::waitForAllWorkers(5000);
    return 0;
}
