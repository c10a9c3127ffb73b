/*
 * Reads /proc to find the processes descended from a test server's listener, signals them, and
 * makes or counts files. The pid file gives the root, one pass over /proc maps parents to
 * children, and walking that map yields the list signalAll takes. That list is a snapshot without
 * the listener itself, so stopping it leaves the listener running. Nothing is kept between calls.
 */
#include "FaultKit.h"

#include "SshTestServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <csignal>

namespace FaultKit {

pid_t listenerOf(const SshTestServer& server)
{
    QFile pidFile(server.folder() + QStringLiteral("/sshd.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    return pid_t(pidFile.readAll().trimmed().toInt());
}

QList<pid_t> connectionProcesses(const SshTestServer& server)
{
    const pid_t listener = listenerOf(server);
    // Pid 0 must not become the root: Linux reports PPid 0 for init, so the walk would collect the
    // whole machine.
    if (listener <= 0)
        return {};
    QMultiHash<pid_t, pid_t> children;
    QDirIterator procs(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (procs.hasNext()) {
        const QString dir = procs.next();
        bool isNumber = false;
        const pid_t pid = pid_t(QFileInfo(dir).fileName().toInt(&isNumber));
        if (!isNumber)
            continue;
        QFile status(dir + QStringLiteral("/status"));
        // A process can end between the directory scan and this open.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:")) {
                children.insert(pid_t(line.mid(5).trimmed().toInt()), pid);
                break;
            }
        }
    }
    // Breadth first from the listener, then reversed: a child is stopped before its parent.
    QList<pid_t> found;
    QList<pid_t> queue{listener};
    while (!queue.isEmpty()) {
        const pid_t parent = queue.takeFirst();
        for (pid_t child : children.values(parent)) {
            found << child;
            queue << child;
        }
    }
    // With listener 10, child 20 and grandchild 30, found is 20, 30 and becomes 30, 20.
    std::reverse(found.begin(), found.end());
    return found;
}

int signalAll(const QList<pid_t>& processes, int signal)
{
    int reached = 0;
    for (pid_t pid : processes)
        reached += ::kill(pid, signal) == 0 ? 1 : 0;
    return reached;
}

int filesBelow(const QString& folder)
{
    int count = 0;
    // Symlinked folders are not entered; a missing folder counts 0.
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        ++count;
    }
    return count;
}

QString cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

bool makeSparseFile(const QString& path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(size);
}

} // namespace FaultKit
