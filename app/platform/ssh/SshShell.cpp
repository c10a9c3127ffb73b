#include "platform/ssh/SshShell.h"

#include "platform/ssh/ShellEnvironment.h"
#include "platform/ssh/SshError.h"
#include "platform/ssh/SshLog.h"
#include "platform/ssh/SshTexts.h"

#include <QSocketNotifier>

namespace {

// Output not yet consumed by the receiver beyond which reading pauses.
constexpr qint64 kMaxUnacknowledged = 4 * 1024 * 1024;
// Largest chunk handed over at once; more data is read in a following turn of the event loop, so
// writes, resizes and acknowledgements get their turn in between.
constexpr qsizetype kMaxChunk = 512 * 1024;
constexpr qsizetype kReadStep = 64 * 1024;
// Retry interval for input the server's window could not take yet.
constexpr int kFlushRetryMs = 10;

QString sessionError(ssh_session session)
{
    return QString::fromUtf8(ssh_get_error(session));
}

} // namespace

SshShell::SshShell(ssh_session session, int socketFd, std::function<bool()> stoppedLocally, QObject* parent)
    : QObject(parent), m_session(session), m_socketFd(socketFd), m_stoppedLocally(std::move(stoppedLocally))
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushRetryMs);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] { pump(); });
}

SshShell::~SshShell()
{
    close();
}

void SshShell::open(int cols, int rows)
{
    m_channel.reset(ssh_channel_new(m_session));
    if (!m_channel || ssh_channel_open_session(m_channel.get()) != SSH_OK) {
        const QString reason = sessionError(m_session);
        m_channel.reset();
        throw SshError(SshTexts::shellFailed(reason), SshError::Kind::Channel);
    }
    // libssh 0.10 sends this request with zero pixel sizes and an empty mode list.
    if (ssh_channel_request_pty_size(m_channel.get(), "xterm-256color", cols, rows) != SSH_OK) {
        const QString reason = sessionError(m_session);
        m_channel.reset();
        throw SshError(SshTexts::shellFailed(reason), SshError::Kind::Channel);
    }
    // As OpenSSH's SendEnv: a server may refuse each one (most take LANG and LC_* only), which
    // changes nothing else.
    for (const auto& [name, value] : ShellEnvironment::requests()) {
        if (ssh_channel_request_env(m_channel.get(), name.constData(), value.constData()) != SSH_OK)
            qCDebug(lcSsh) << "environment variable" << name << "refused";
    }
    if (ssh_channel_request_shell(m_channel.get()) != SSH_OK) {
        const QString reason = sessionError(m_session);
        m_channel.reset();
        throw SshError(SshTexts::shellFailed(reason), SshError::Kind::Channel);
    }
    m_cols = cols;
    m_rows = rows;
    m_notifier = new QSocketNotifier(m_socketFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { pump(); });
    qCInfo(lcSsh) << "shell open," << cols << "x" << rows;
    pump();
}

void SshShell::write(const QByteArray& data)
{
    if (!isRunning()) {
        return;
    }
    m_pendingInput.append(data);
    flushInput();
}

void SshShell::resize(int cols, int rows)
{
    if (!isRunning() || cols <= 0 || rows <= 0 || (cols == m_cols && rows == m_rows)) {
        return;
    }
    if (ssh_channel_change_pty_size(m_channel.get(), cols, rows) == SSH_OK) {
        m_cols = cols;
        m_rows = rows;
    } else {
        qCWarning(lcSsh) << "window-change failed:" << sessionError(m_session);
    }
    pump();
}

void SshShell::acknowledge(qint64 bytes)
{
    m_unacknowledged = qMax<qint64>(0, m_unacknowledged - bytes);
    // Resume only well below the limit, so reading goes on in large steps. The pause is a flag of
    // its own: acknowledgements arrive one chunk at a time, and the first ones already take the
    // count below the limit without reaching the resume mark.
    if (m_paused && m_unacknowledged < kMaxUnacknowledged / 2 && isRunning()) {
        m_paused = false;
        m_notifier->setEnabled(true);
        pump();
    }
}

bool SshShell::readInto(QByteArray& chunk, int isStderr, bool* eof, bool* failed)
{
    QByteArray bytes(kReadStep, Qt::Uninitialized);
    const int n = ssh_channel_read_nonblocking(m_channel.get(), bytes.data(), kReadStep, isStderr);
    if (n == SSH_EOF) {
        *eof = true;
    } else if (n == SSH_ERROR) {
        *failed = true;
    }
    if (n <= 0) {
        return false;
    }
    bytes.resize(n);
    chunk.append((isStderr != 0 ? m_stderrText : m_stdoutText).filter(bytes));
    return true;
}

void SshShell::pump()
{
    m_pumpQueued = false;
    if (!isRunning()) {
        return;
    }
    QByteArray chunk;
    bool outEof = false;
    bool errEof = false;
    bool failed = false;
    while (!failed && chunk.size() < kMaxChunk && m_unacknowledged + chunk.size() < kMaxUnacknowledged) {
        const bool gotOut = readInto(chunk, 0, &outEof, &failed);
        const bool gotErr = !failed && readInto(chunk, 1, &errEof, &failed);
        if (!gotOut && !gotErr) {
            break;
        }
    }
    if (!chunk.isEmpty()) {
        m_unacknowledged += chunk.size();
        Q_EMIT output(chunk);
    }
    if (failed) {
        // The server may drop the connection right behind the end of the channel; the shell
        // ended normally if its end-of-file came first.
        finish(ssh_channel_is_eof(m_channel.get()) ? QString() : SshTexts::connectionLost(sessionError(m_session)));
        return;
    }
    const bool drained = ssh_channel_poll(m_channel.get(), 0) <= 0 && ssh_channel_poll(m_channel.get(), 1) <= 0;
    if (drained && (ssh_channel_is_eof(m_channel.get()) || ssh_channel_is_closed(m_channel.get()))) {
        finish(QString());
        return;
    }
    if (ssh_is_connected(m_session) == 0) {
        finish(SshTexts::connectionLost(sessionError(m_session)));
        return;
    }
    flushInput();
    if (m_unacknowledged >= kMaxUnacknowledged) {
        // Resumed by acknowledge(). Until then the server runs into the channel window.
        m_paused = true;
        m_notifier->setEnabled(false);
    } else if (chunk.size() >= kMaxChunk && !m_pumpQueued) {
        // libssh may hold more than the socket shows; read it after the queued events.
        m_pumpQueued = true;
        QMetaObject::invokeMethod(this, &SshShell::pump, Qt::QueuedConnection);
    }
}

void SshShell::flushInput()
{
    if (m_pendingInput.isEmpty() || !isRunning()) {
        return;
    }
    const qsizetype window = ssh_channel_window_size(m_channel.get());
    const qsizetype n = qMin(window, m_pendingInput.size());
    if (n > 0) {
        const int written = ssh_channel_write(m_channel.get(), m_pendingInput.constData(), static_cast<uint32_t>(n));
        if (written == SSH_ERROR) {
            finish(SshTexts::connectionLost(sessionError(m_session)));
            return;
        }
        m_pendingInput.remove(0, written);
        // A write that had to wait for the socket let libssh read incoming packets meanwhile;
        // their data sits in the channel's buffer where the socket notifier cannot see it.
        if (!m_pumpQueued) {
            m_pumpQueued = true;
            QMetaObject::invokeMethod(this, &SshShell::pump, Qt::QueuedConnection);
        }
    }
    if (!m_pendingInput.isEmpty()) {
        m_flushTimer.start();
    }
}

void SshShell::finish(const QString& reason)
{
    if (m_finished) {
        return;
    }
    m_finished = true;
    m_flushTimer.stop();
    if (m_notifier) {
        m_notifier->setEnabled(false);
    }
    if (m_stoppedLocally && m_stoppedLocally()) {
        // Our own abort shut the socket down; nobody is waiting for this end any more.
        qCInfo(lcSsh) << "shell closed locally";
        return;
    }
    qCInfo(lcSsh) << "shell ended" << (reason.isEmpty() ? QStringLiteral("(remote end)") : reason);
    Q_EMIT finished(reason);
}

void SshShell::close()
{
    m_flushTimer.stop();
    if (m_notifier) {
        m_notifier->setEnabled(false);
        delete m_notifier;
        m_notifier = nullptr;
    }
    if (m_channel) {
        if (!ssh_channel_is_closed(m_channel.get()) && ssh_is_connected(m_session)) {
            ssh_channel_close(m_channel.get());
        }
        m_channel.reset();
    }
    m_finished = true;
}
