#pragma once

#include "platform/ssh/SshHandles.h"
#include "platform/terminal/Utf8StreamFilter.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>

class QSocketNotifier;

// The interactive shell channel of one connection, on the worker thread.
//
// Output is read without blocking whenever the socket has data, gathered into chunks and handed
// over by signal. The receiver acknowledges each chunk once it has consumed it; with too much
// unacknowledged output we stop reading, the SSH window fills and the server stops sending, so a
// flood of output never piles up in memory or drowns the UI thread in events. Input is written
// only as far as the server's window allows and the rest retried, so the worker never blocks in
// a write while the server waits for us to read.
class SshShell : public QObject {
    Q_OBJECT
public:
    // stoppedLocally tells an error caused by our own abort (the socket shut down under libssh)
    // from a connection the server or the network ended.
    SshShell(ssh_session session, int socketFd, std::function<bool()> stoppedLocally, QObject* parent = nullptr);
    ~SshShell() override;

    // Opens a session channel, asks for a "xterm-256color" pseudo-terminal of cols x rows
    // characters (no pixel size, no terminal modes) and a shell. Throws SshError.
    void open(int cols, int rows);
    void write(const QByteArray& data);
    void resize(int cols, int rows);
    void acknowledge(qint64 bytes);
    // Reads whatever the session has buffered or the socket holds. The worker calls it also after
    // its own traffic (keep-alive), which may have pulled shell data into libssh's buffers.
    void pump();
    // Local end: closes the channel without announcing anything.
    void close();
    bool isRunning() const { return m_channel != nullptr && !m_finished; }

Q_SIGNALS:
    void output(const QByteArray& chunk);
    // The shell ended on the remote side (exit, channel closed, connection lost); once. reason is
    // empty for a normal end.
    void finished(const QString& reason);

private:
    void flushInput();
    void finish(const QString& reason);
    // Reads one stream and adds its text to `chunk`, through that stream's own decoder.
    bool readInto(QByteArray& chunk, int isStderr, bool* eof, bool* failed);

    ssh_session m_session;
    int m_socketFd;
    std::function<bool()> m_stoppedLocally;
    ChannelPtr m_channel;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_flushTimer;
    QByteArray m_pendingInput;
    // Standard output and standard error arrive interleaved and go out in one chunk: each keeps
    // its own incomplete character, so bytes of the other stream never land inside one.
    Utf8StreamFilter m_stdoutText;
    Utf8StreamFilter m_stderrText;
    qint64 m_unacknowledged = 0;
    int m_cols = 0;
    int m_rows = 0;
    bool m_pumpQueued = false;
    bool m_paused = false; // too much output unacknowledged: reading waits for acknowledge()
    bool m_finished = false;
};
