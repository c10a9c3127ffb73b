// Figures side by side with OpenSSH's sftp, same server, same run:
//   1. listing a folder of 10,000 files: SftpBrowser::initSFTP against `sftp -b` with `ls -l`;
//   2. downloading a 256 MB and a 1 GB file into a local folder, as the file page does (read,
//      folder chosen, moved under its name): downloadFileFromServer against `sftp get` into the
//      same folder, with this process's peak memory during the download;
//   3. a 256 MB file from one host (user) to another (user2): transferFileBetweenServers against
//      `sftp get` followed by `sftp put`, with this process's peak memory.
// The password reaches sftp through SSH_ASKPASS.
// Usage: sftp_bench [runs] [megabytes] [download megabytes, comma-separated: 256,1024]

#include "AcceptingHostKeyPrompt.h"
#include "SshTestServer.h"

#include "providers/SessionManager.h"
#include "providers/SftpBrowser.h"
#include "providers/SftpTransfers.h"
#include "providers/TerminalProvider.h"
#include "services/FileChooser.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

// The download asks where to put the file; the bench always answers with its folder.
class FixedFolder : public FileChooser {
public:
    explicit FixedFolder(QString folder) : m_folder(std::move(folder)) {}
    std::optional<QString> chooseFile() override { return std::nullopt; }
    std::optional<QString> chooseFolder() override { return m_folder; }
    // Each round downloads the same name again.
    ExistingFile askAboutExisting(const QString&) override { return ExistingFile::Replace; }

private:
    QString m_folder;
};

// Reads a number from this process's own status file: "VmHWM:   20480 kB" gives 20480, and -1
// means that the file or field could not be read.
qint64 statusKiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

// VmHWM is the highest resident size since the start or the last resetPeakMemory(), so that call
// must come before the step being measured.
qint64 peakMemoryKiB()
{
    return statusKiB("VmHWM:");
}

// Starts the high-water mark again from the current resident size, so that the peak of one step
// is not hidden by an earlier one.
void resetPeakMemory()
{
    // Where this file cannot be opened the mark stays as it was, and the next peak may include an
    // earlier step.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void writeBigFile(const QString& path, qint64 megabytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // One block is 1 << 20 bytes, so a megabyte here is 1048576 bytes, as the size check on the
    // downloads expects.
    QByteArray block(1 << 20, 'b');
    for (qint64 i = 0; i < megabytes; ++i) {
        // The block's number goes into two bytes, so neighbouring blocks differ: block 258 gets 2
        // at the start and 1 in the middle.
        block[0] = char(i);
        block[block.size() / 2] = char(i >> 8);
        file.write(block);
    }
}

// Each timed step starts with no dirty pages of an earlier one still being written back, which
// would slow whichever tool comes next.
void settleDisk()
{
    ::sync();
}

// Runs OpenSSH's sftp with a batch file, answering the password through an askpass script.
qint64 runSftp(const SshTestServer& server, const QString& user, const QString& password, const QString& batch,
               const QTemporaryDir& dir)
{
    const QString askpass = dir.filePath(QStringLiteral("askpass-") + user);
    QFile script(askpass);
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\nprintf '%s\\n' '" + password.toUtf8() + "'\n");
    // Closing writes out the buffered text and lets the script run, since Linux refuses to execute
    // a file still open for writing.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile batchFile(dir.filePath(QStringLiteral("batch")));
    batchFile.open(QIODevice::WriteOnly);
    batchFile.write(batch.toUtf8());
    batchFile.close();

    QProcess sftp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SSH_ASKPASS"), askpass);
    // Makes ssh ask through the script even when the benchmark runs in a terminal.
    env.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force"));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    sftp.setProcessEnvironment(env);
    sftp.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sftp.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    // -b switches ssh to batch mode, which would never ask for a password. ssh keeps the first
    // value it gets for an option, so BatchMode=no has to come before -b. The host key goes into a
    // file of the temporary folder and leaves the user's own known hosts alone.
    sftp.start(QStringLiteral("sftp"), {QStringLiteral("-o"), QStringLiteral("BatchMode=no"), QStringLiteral("-o"),
                                        QStringLiteral("StrictHostKeyChecking=no"), QStringLiteral("-o"),
                                        QStringLiteral("UserKnownHostsFile=") + dir.filePath(QStringLiteral("kh")),
                                        QStringLiteral("-P"), QString::number(server.port()), QStringLiteral("-b"),
                                        batchFile.fileName(), user + QLatin1Char('@') + server.host()});
    // Waits without a time limit. The time returned covers starting the process, the login and the
    // whole batch; a failed run is timed as well and only adds a message.
    sftp.waitForFinished(-1);
    if (sftp.exitCode() != 0)
        std::fprintf(stderr, "sftp failed (%d)\n", sftp.exitCode());
    return timer.elapsed();
}

// qWaitFor keeps the event loop turning while it checks the condition, so work that depends on
// events can go on. On a timeout a line is printed and the benchmark carries on with the next
// step.
template <typename Condition> void settle(Condition condition, int timeoutMs)
{
    if (!QTest::qWaitFor(condition, timeoutMs))
        std::fprintf(stderr, "timed out\n");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const qint64 megabytes = argc > 2 ? std::max(1, atoi(argv[2])) : 256;
    const SshTestServer& server = SshTestServer::shared();
    if (!server.isUsable() || !server.canInspect()) {
        std::fprintf(stderr, "no test sshd: %s\n", qPrintable(server.problem()));
        return 1;
    }
    QTemporaryDir dir;
    SshConnectionParams defaults;
    defaults.knownHostsPath = dir.filePath(QStringLiteral("known_hosts"));
    defaults.hostKeyPrompt = std::make_shared<AcceptingHostKeyPrompt>();
    SessionManager::setSshDefaults(defaults);

    const QString home = SshTestServer::homeOf(server.user());
    const QString many = home + QStringLiteral("/bench-sftp-many");
    QDir().mkpath(many);
    for (int i = 0; i < 10000; ++i) {
        QFile file(many + QStringLiteral("/f%1").arg(i, 5, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
    }
    SshTestServer::giveTo(many, server.user());

    int exits = 0;
    SftpBrowser view(server.host(), server.port(), server.user(), server.password());
    QObject::connect(&view, &SftpBrowser::exitRequested, [&exits] { ++exits; });
    view.initSFTP();
    settle([&] { return view.pendingWork() == 0; }, 60000);

    qint64 ours = 0, theirs = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        view.initSFTP(QStringLiteral(".//bench-sftp-many"));
        settle([&] { return view.pendingWork() == 0; }, 60000);
        ours += timer.elapsed();
        theirs += runSftp(server, server.user(), server.password(), QStringLiteral("ls -l bench-sftp-many\n"), dir);
    }
    std::printf("listing 10,000 entries (%d runs, entries shown %lld): initSFTP %.1f ms, sftp ls -l %.1f ms, "
                "ratio %.2f (target <= 1.0)\n",
                runs, qlonglong(view.files().size()), double(ours) / runs, double(theirs) / runs,
                double(ours) / double(std::max<qint64>(theirs, 1)));

    // Downloads, alternating with sftp get; best of the rounds (the machine is shared). A 1 GB
    // file gets two rounds at most.
    const QString downloadSizes = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("256,1024");
    QTemporaryDir downloads(QDir::homePath() + QStringLiteral("/.cache/sftp-bench-XXXXXX"));
    FileChooser::install(std::make_shared<FixedFolder>(downloads.path()));
    for (const QString& size : downloadSizes.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qint64 mb = size.toLongLong();
        if (mb <= 0)
            continue;
        const QString name = QStringLiteral("bench-sftp-down-%1.bin").arg(mb);
        writeBigFile(home + QLatin1Char('/') + name, mb);
        SshTestServer::giveTo(home + QLatin1Char('/') + name, server.user());
        const int rounds = mb >= 1024 ? std::min(runs, 2) : runs;
        qint64 oursBest = -1, theirsBest = -1, peakGrowth = 0, residentBefore = 0;
        bool complete = true;
        for (int i = 0; i < rounds; ++i) {
            QFile::remove(downloads.filePath(name));
            residentBefore = statusKiB("VmRSS:");
            settleDisk();
            resetPeakMemory();
            QElapsedTimer timer;
            timer.start();
            view.transfers()->downloadFileFromServer(QStringLiteral(".//") + name);
            settle([&] { return view.pendingWork() == 0; }, 1200000);
            const qint64 oursMs = timer.elapsed();
            peakGrowth = std::max(peakGrowth, peakMemoryKiB() - residentBefore);
            complete = complete && QFileInfo(downloads.filePath(name)).size() == mb * 1024 * 1024;
            QFile::remove(downloads.filePath(name));
            settleDisk();
            const qint64 theirsMs = runSftp(server, server.user(), server.password(),
                                            QStringLiteral("get %1 %2\n").arg(name, downloads.filePath(name)), dir);
            QFile::remove(downloads.filePath(name));
            oursBest = oursBest < 0 ? oursMs : std::min(oursBest, oursMs);
            theirsBest = theirsBest < 0 ? theirsMs : std::min(theirsBest, theirsMs);
        }
        QFile::remove(home + QLatin1Char('/') + name);
        std::printf("download %lld MB (best of %d): ours %lld ms (%.0f MB/s), sftp get %lld ms (%.0f MB/s), "
                    "speed ratio %.2f (target >= 1.20)%s\n",
                    qlonglong(mb), rounds, qlonglong(oursBest),
                    double(mb) * 1000.0 / double(std::max<qint64>(oursBest, 1)), qlonglong(theirsBest),
                    double(mb) * 1000.0 / double(std::max<qint64>(theirsBest, 1)),
                    double(theirsBest) / double(std::max<qint64>(oursBest, 1)), complete ? "" : " INCOMPLETE FILE");
        std::printf("  peak memory during the download: %lld MB over the %lld MB resident before (target <= 64 MB)\n",
                    qlonglong(peakGrowth / 1024), qlonglong(residentBefore / 1024));
    }
    FileChooser::install(nullptr);

    // The big file, written on the source host's side.
    const QString big = home + QStringLiteral("/bench-sftp-big.bin");
    writeBigFile(big, megabytes);
    SshTestServer::giveTo(big, server.user());
    resetPeakMemory();
    const qint64 memoryBefore = peakMemoryKiB();
    QElapsedTimer timer;
    timer.start();
    view.transfers()->transferFileBetweenServers(QStringLiteral(".//bench-sftp-big.bin"), server.host(), server.user2(),
                                                 server.password2(), server.port());
    settle([&] { return view.pendingWork() == 0; }, 600000);
    const qint64 transfer = timer.elapsed();
    const qint64 peak = peakMemoryKiB();

    const QString localCopy = dir.filePath(QStringLiteral("big.bin"));
    const qint64 get = runSftp(server, server.user(), server.password(),
                               QStringLiteral("get bench-sftp-big.bin ") + localCopy + QLatin1Char('\n'), dir);
    const qint64 put = runSftp(server, server.user2(), server.password2(),
                               QStringLiteral("put ") + localCopy + QStringLiteral(" bench-sftp-big.bin\n"), dir);
    std::printf("transfer %lld MB between hosts: ours %lld ms, sftp get %lld ms + put %lld ms = %lld ms, ratio %.2f "
                "(target <= 1.1)\n",
                qlonglong(megabytes), qlonglong(transfer), qlonglong(get), qlonglong(put), qlonglong(get + put),
                double(transfer) / double(std::max<qint64>(get + put, 1)));
    // The copy streams between its two connections: what it adds does not grow with the file.
    std::printf("peak memory %lld MB (before the transfer %lld MB; target <= before + 64 MB = %lld MB)\n",
                qlonglong(peak / 1024), qlonglong(memoryBefore / 1024), qlonglong(memoryBefore / 1024 + 64));

    QFile::remove(big);
    QFile::remove(SshTestServer::homeOf(server.user2()) + QStringLiteral("/bench-sftp-big.bin"));
    QFile::remove(SshTestServer::homeOf(server.user2()) + QStringLiteral("/quelvarDownload/bench-sftp-big.bin"));
    QDir(many).removeRecursively();
    return exits == 0 ? 0 : 1;
}
