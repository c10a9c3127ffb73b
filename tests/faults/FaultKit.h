#pragma once

#include <QList>
#include <QString>

#include <sys/types.h>

class SshTestServer;

// What the fault tests do to the servers under the client: find the processes an sshd forked for
// its connections, and stop, resume or kill them the way a frozen machine, a crash or an operator
// would.
namespace FaultKit {

// Every process below the server's listener (each connection's monitor, its unprivileged child
// and what runs in the session), deepest first.
QList<pid_t> connectionProcesses(const SshTestServer& server);
// Sends `signal` to each process; returns how many received it.
int signalAll(const QList<pid_t>& processes, int signal);
// The listener itself (from the server's pid file); 0 when unknown.
pid_t listenerOf(const SshTestServer& server);

// Files below `folder`, at any depth (the program's own cache, where downloads may stage).
int filesBelow(const QString& folder);
// The program's cache folder.
QString cacheFolder();
// A sparse file of `size` bytes (fast to make, long to send).
bool makeSparseFile(const QString& path, qint64 size);

} // namespace FaultKit
