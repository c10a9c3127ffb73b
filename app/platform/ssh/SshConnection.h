#pragma once

#include "platform/interfaces/SshConnectionParams.h"
#include "platform/ssh/SftpEntry.h"
#include "platform/ssh/SshError.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>

#include <atomic>
#include <memory>

struct AuthPromptAnswer;
class HostKeyAnswer;
class SftpCopyPipe;
class SshSocket;
class SshWorker;

// One SSH connection as the UI thread sees it. The work happens on a thread of its own (one per
// connection); nothing here blocks. Operations are queued in the order they are asked for and
// return futures that fail with an SshError carrying a readable text; continuations attached
// with a context object (`.then(this, ...)`) run on the UI thread.
//
// No explicit connect is needed: the first operation connects (TCP, key exchange, host-key
// check against known_hosts, sign-in) and opens the SFTP channel when it needs it. A failure to
// connect fails every operation queued after it with the same text. So the file browser's
// "connect, do one thing, close" is:
//
//     auto* ssh = new SshConnection(params);
//     ssh->listDirectory(path).then(this, ...).onFailed(this, [](const SshError& e) { ... });
//     ssh->close();
//     ssh->deleteLater();
//
// close() runs after what was asked before it; abort() stops everything at once, including a
// connect or a transfer under way. Deleting the handle aborts unless close() was asked for; in
// both cases the worker thread, the socket and the channels go away on their own.
class SshConnection : public QObject {
    Q_OBJECT
public:
    explicit SshConnection(SshConnectionParams params, QObject* parent = nullptr);
    ~SshConnection() override;

    const SshConnectionParams& params() const { return m_params; }

    // Connects and authenticates; completes at once when that has happened already.
    QFuture<void> connectToHost();

    // Interactive shell: pseudo-terminal "xterm-256color" of cols x rows, then a shell. Output
    // arrives through shellOutput(), the end through shellClosed().
    QFuture<void> openShell(int cols, int rows);
    void writeToShell(const QByteArray& data);
    // Sends the window-change request (nothing when the size is the same).
    void resizeShell(int cols, int rows);

    // SFTP version 3. The channel opens with the first request; openSftp() opens it ahead.
    QFuture<void> openSftp();
    QFuture<SftpEntryList> listDirectory(const QString& path);
    QFuture<QString> readLink(const QString& path);
    QFuture<void> makeDirectory(const QString& path);
    QFuture<void> removeFile(const QString& path);
    // Creates the file when missing; an existing file is left as it is.
    QFuture<void> createFile(const QString& path);
    // Streams a local file into the remote path (created, or truncated to the new content).
    QFuture<void> uploadFile(const QString& localPath, const QString& remotePath);
    QFuture<void> uploadData(const QByteArray& data, const QString& remotePath);
    // The whole remote file, read with many requests in flight.
    QFuture<QByteArray> download(const QString& remotePath);
    // The remote file written into `localPath` as it arrives, on the connection's thread; the file
    // appears under that name only when complete (a failure or cancel leaves nothing there).
    // Yields the size.
    QFuture<qint64> downloadToFile(const QString& remotePath, const QString& localPath);
    // A copy between servers, one half on each connection, joined by `pipe` (which holds a
    // bounded number of bytes, so a file of any size passes through): copyToPipe reads the
    // remote file into it and yields its size; uploadFromPipe writes what comes out of it into
    // `remotePath` on this connection's server, which takes the name only once the source has
    // read the whole file (as uploadFile does). A failure of either half stops the other.
    QFuture<qint64> copyToPipe(const QString& remotePath, const std::shared_ptr<SftpCopyPipe>& pipe);
    QFuture<void> uploadFromPipe(const std::shared_ptr<SftpCopyPipe>& pipe, const QString& remotePath);
    // Stops the transfers asked for so far (running or queued); they fail with
    // "Transferencia cancelada". The connection stays usable.
    void cancelTransfers();

    // Ends the connection after the operations asked for before; completes once the socket is
    // closed. Operations asked for later fail at once.
    QFuture<void> close();
    // Ends the connection now: what is running or queued fails with "Operación cancelada".
    void abort();
    bool isClosing() const { return m_worker == nullptr; }

    // Worker threads still running, over all connections.
    static int activeWorkerCount();
    // For the end of the program: waits until every worker thread has ended.
    static bool waitForAllWorkers(int timeoutMs);

    // Appends the public key line ("ssh-ed25519 AAAA... comment") to the signed-in user's
    // ~/.ssh/authorized_keys over SFTP, creating the folder (0700) and the file (0600) when
    // missing. Yields true when added, false when the file already listed that key.
    QFuture<bool> addAuthorizedKey(const QString& publicKeyLine);

Q_SIGNALS:
    // The TCP connection is up; key exchange and authentication follow.
    void tcpConnected();
    void shellOutput(const QByteArray& data);
    // The shell ended on the server's side (exit, end of channel, lost connection); emitted once,
    // and not after close() or abort(). reason is empty for a normal end.
    void shellClosed(const QString& reason);
    // Progress of the running upload or download; total is 0 when unknown.
    void transferProgress(qint64 done, qint64 total);

private:
    template <typename T, typename Operation> QFuture<T> post(Operation operation);

    SshConnectionParams m_params;
    std::shared_ptr<SshSocket> m_socket;
    std::shared_ptr<HostKeyAnswer> m_answer;
    std::shared_ptr<AuthPromptAnswer> m_authAnswer;
    std::shared_ptr<std::atomic<quint64>> m_transfersCancelledBelow;
    quint64 m_nextTransfer = 0;
    SshWorker* m_worker = nullptr; // null once close() has been posted
    QFuture<void> m_closed;
};
