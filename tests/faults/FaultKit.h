#pragma once

#include <QList>
#include <QString>

#include <source_location>
#include <sys/types.h>

class SftpView;
class SshTestServer;
class VisorHostView;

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

// The file page, as tst_e2e_files drives it: the pane at `index` (0 left, 1 right).
VisorHostView* paneAt(int index, std::source_location where = std::source_location::current());
// Double-clicks the host card `nombre` in the pane (answering a key question if one comes) and
// waits for the browser's first listing.
SftpView* openInPane(VisorHostView* pane, const QString& nombre,
                     std::source_location where = std::source_location::current());
QStringList listed(const SftpView* browser);
// Holds a row until its menu opens, lets go, and picks `label` in the menu.
bool pressAndChoose(SftpView* browser, const QString& name, const QString& label,
                    std::source_location where = std::source_location::current());
// Names in `folder` (hidden ones too) that contain `tag`.
QStringList filesTagged(const QString& folder, const QString& tag);
// Files below `folder`, at any depth (the program's own cache, where downloads may stage).
int filesBelow(const QString& folder);
// The program's cache folder.
QString cacheFolder();
// A sparse file of `size` bytes (fast to make, long to send).
bool makeSparseFile(const QString& path, qint64 size);

} // namespace FaultKit
