/*
 * Runs one SSH connection and everything that goes over it: a shell, SFTP operations and
 * keep-alives. The first operation that needs the server connects through ensureConnected, which
 * dials, passes any jump hosts, checks host keys and signs in; later operations reuse that
 * session. A failure of the connection is kept in m_failure and thrown again on later use, so a
 * worker does not reconnect. Questions to the user go out as signals and block here until a shared
 * answer object is filled. Teardown goes through releaseConnection, whose order matters because
 * shell, SFTP client and relays depend on one another's sessions.
 */
#include "platform/ssh/SshWorker.h"

#include "platform/ssh/AuthPromptAnswer.h"
#include "platform/ssh/HostKeyAnswer.h"
#include "platform/ssh/JumpRelay.h"
#include "platform/ssh/KnownHostsFile.h"
#include "platform/ssh/SftpAuthorizedKeys.h"
#include "platform/ssh/SftpClient.h"
#include "platform/ssh/SshAlgorithms.h"
#include "platform/ssh/SshAuthenticator.h"
#include "platform/ssh/SshLog.h"
#include "platform/ssh/SshShell.h"
#include "platform/ssh/SshSocket.h"

#include <libssh/server.h> // ssh_send_keepalive, which works on a client session too

#include <QFile>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Turns a rejected option into an exception, so a session never goes on with a setting silently
// left at its default. The pointer must refer to the type libssh expects for that option, for
// example int for the port, long for the timeout and bool for the config switch; the compiler
// cannot check this.
void setOption(ssh_session session, ssh_options_e option, const void* value, const char* what)
{
    if (ssh_options_set(session, option, value) < 0) {
        throw SshError(QStringLiteral("Opción SSH no admitida (%1): %2")
                           .arg(QString::fromLatin1(what), QString::fromUtf8(ssh_get_error(session))),
                       SshError::Kind::Handshake);
    }
}

} // namespace

SshWorker::SshWorker(SshConnectionParams params, std::shared_ptr<SshSocket> socket,
                     std::shared_ptr<HostKeyAnswer> answer, std::shared_ptr<AuthPromptAnswer> authAnswer,
                     std::shared_ptr<std::atomic<quint64>> transfersCancelledBelow)
    : m_params(std::move(params)), m_socket(std::move(socket)), m_answer(std::move(answer)),
      m_authAnswer(std::move(authAnswer)), m_transfersCancelledBelow(std::move(transfersCancelledBelow))
{
}

// Covers a worker destroyed without shutdown(). After shutdown() the release runs a second time
// and finds session, shell and relays already gone.
SshWorker::~SshWorker()
{
    releaseConnection();
}

bool SshWorker::aborted() const
{
    return m_socket->isAborted();
}

// Decides which error an operation should report, given the one it met. Causes that concern the
// whole connection are stored in m_failure and win over the local error; an error that leaves the
// connection alive, such as a missing file, is returned unchanged and not stored, so later
// operations can go on.
SshError SshWorker::settle(const SshError& error)
{
    // Tested before aborted(), so that a server gone silent is reported as a lost connection and
    // not as a cancellation by the user when both are true.
    if (m_socket->wentSilent() && !m_failure) {
        // The connection's watchdog ended a request the server never answered.
        m_failure = SshError(SshTexts::connectionLost(SshTexts::serverNotResponding(m_params.keepAliveCountMax)),
                             SshError::Kind::ConnectionLost);
        qCWarning(lcSsh).noquote() << "no answer from" << QStringLiteral("%1:%2").arg(m_params.host).arg(m_params.port)
                                   << "during a request; giving the connection up";
        releaseConnection();
        return *m_failure;
    }
    if (aborted()) {
        m_failure = SshError(SshTexts::cancelled(), SshError::Kind::Cancelled);
        return *m_failure;
    }
    if (m_failure) {
        return *m_failure;
    }
    // The operation failed and libssh no longer considers the session connected, so the loss is
    // the real cause. An error already of kind ConnectionLost is kept as it is, which avoids
    // wrapping its text in "Se perdió la conexión" twice.
    if (m_session && m_connected && ssh_is_connected(m_session.get()) == 0) {
        m_failure = error.kind() == SshError::Kind::ConnectionLost
                        ? error
                        : SshError(SshTexts::connectionLost(error.text()), SshError::Kind::ConnectionLost);
        return *m_failure;
    }
    return error;
}

// Gate for every operation that needs the server. The order of the checks makes the first failure
// stick: after a failed connection and a later shutdown, callers still get the original reason
// instead of "closed".
void SshWorker::ensureConnected()
{
    if (m_failure) {
        throw *m_failure;
    }
    if (m_shutDown) {
        throw SshError(SshTexts::closed(), SshError::Kind::Closed);
    }
    if (m_connected) {
        return;
    }
    try {
        connectAndAuthenticate();
    } catch (const SshError& error) {
        // An abort makes the pending libssh or socket call fail with some error of its own, so the
        // cancellation replaces it.
        m_failure = aborted() ? SshError(SshTexts::cancelled(), SshError::Kind::Cancelled) : error;
        qCInfo(lcSsh).noquote() << "connection to" << m_params.host << "failed:" << m_failure->text();
        // A failed attempt holds no TCP connection while it waits to be closed.
        releaseConnection();
        throw *m_failure;
    }
}

// Builds the path from the outside in. With jump hosts A and B and target T, TCP goes to A,
// openHop(A) returns a descriptor that leads to B, openHop(B) returns one that leads to T, and
// signIn runs for T over that. Without jumps the TCP descriptor goes straight to signIn.
void SshWorker::connectAndAuthenticate()
{
    const QString& host = m_params.host;
    const quint16 port = m_params.port;
    qCInfo(lcSsh).noquote() << "connecting to" << QStringLiteral("%1@%2:%3").arg(m_params.user, host).arg(port);
    KnownHostsFile::prepare(m_params.knownHostsPath);
    const SshConnectionParams& first = m_params.jumps.empty() ? m_params : m_params.jumps.front();
    m_socket->connectTo(first.host, first.port);
    Q_EMIT tcpConnected();

    // libssh works on a duplicate while m_socket keeps its own descriptor. A negative result here
    // is reported as a cancellation.
    int fd = m_socket->duplicateForLibssh();
    if (fd < 0) {
        throw SshError(SshTexts::cancelled(), SshError::Kind::Cancelled);
    }
    for (size_t hop = 0; hop < m_params.jumps.size(); ++hop) {
        const SshConnectionParams& next = hop + 1 < m_params.jumps.size() ? m_params.jumps[hop + 1] : m_params;
        try {
            fd = openHop(m_params.jumps[hop], fd, next);
        } catch (const SshError& error) {
            // A cancellation is passed on as it is, since blaming it on a hop would mislead the
            // user. Other errors get the hop's number, counted from 1, and its address, and keep
            // their kind so that callers can still tell a refused key from a failed sign-in.
            if (aborted()) {
                throw;
            }
            throw SshError(SshTexts::jumpFailed(
                               int(hop) + 1,
                               QStringLiteral("%1:%2").arg(m_params.jumps[hop].host).arg(m_params.jumps[hop].port),
                               error.text()),
                           error.kind());
        }
    }
    m_session = signIn(m_params, fd);
    // Set only after the target itself has accepted the sign-in; jump host sessions alone do not
    // count as connected.
    m_connected = true;
    // The rest of the operation that connected is watched like any request on the connection.
    m_socket->setWaiting(true);
    qCInfo(lcSsh).noquote() << "authenticated on" << QStringLiteral("%1:%2").arg(host).arg(port) << "cipher"
                            << ssh_get_cipher_in(m_session.get()) << "mac" << ssh_get_hmac_in(m_session.get()) << "kex"
                            << ssh_get_kex_algo(m_session.get());

    // libssh keeps the addresses of these two members and updates them as it works, so they must
    // outlive the session. The current packet count becomes the baseline, so that traffic counted
    // before this point is not taken as a sign of life later.
    ssh_set_counters(m_session.get(), &m_socketCounter, &m_packetCounter);
    m_packetsAtLastKeepAlive = m_packetCounter.in_packets;
    m_unansweredKeepAlives = 0;
    // The timer belongs to this object and fires from its thread's event loop, so a keep-alive
    // waits until a running blocking operation has returned. During such an operation the socket's
    // watchdog does the guarding.
    m_keepAlive = new QTimer(this);
    m_keepAlive->setInterval(m_params.keepAliveIntervalMs);
    connect(m_keepAlive, &QTimer::timeout, this, &SshWorker::sendKeepAlive);
    m_keepAlive->start();
}

// Does the full handshake over a connected descriptor, for a jump host as well as for the target.
// The host key is verified before authenticate, so no password or key signature goes to a server
// whose identity is still open. On an exception the session is freed as the pointer goes out of
// scope.
SessionPtr SshWorker::signIn(const SshConnectionParams& params, int fd)
{
    SessionPtr session(ssh_new());
    if (!session) {
        ::close(fd);
        throw SshError(SshTexts::handshakeFailed(params.host, params.port, QStringLiteral("sin memoria")),
                       SshError::Kind::Handshake);
    }
    configure(session.get(), params, fd);
    if (ssh_connect(session.get()) != SSH_OK) {
        throw SshError(
            SshTexts::handshakeFailed(params.host, params.port, QString::fromUtf8(ssh_get_error(session.get()))),
            SshError::Kind::Handshake);
    }
    verifyHostKey(session.get(), params);
    authenticate(session.get(), params);
    return session;
}

// Signs in to one jump host and asks it for a channel to the next machine. Since libssh needs a
// descriptor for the next session, the channel is bridged to a local socket pair: one end is
// returned, the other goes to the relay.
int SshWorker::openHop(const SshConnectionParams& hop, int fd, const SshConnectionParams& next)
{
    qCInfo(lcSsh).noquote() << "jump host" << QStringLiteral("%1@%2:%3").arg(hop.user, hop.host).arg(hop.port) << "to"
                            << QStringLiteral("%1:%2").arg(next.host).arg(next.port);
    SessionPtr session = signIn(hop, fd);
    // Declared after the session so that an exception frees the channel first, while its session
    // still exists. The next host's name is sent as text and resolved by the jump host, so it may
    // be a name that only that network knows.
    ChannelPtr channel(ssh_channel_new(session.get()));
    const QByteArray target = next.host.toUtf8();
    if (!channel || ssh_channel_open_forward(channel.get(), target.constData(), next.port, "127.0.0.1", 0) != SSH_OK) {
        throw SshError(SshTexts::jumpRefused(next.host, next.port, QString::fromUtf8(ssh_get_error(session.get()))),
                       SshError::Kind::Channel);
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        throw SshError(SshTexts::jumpRefused(next.host, next.port, QString::fromLocal8Bit(strerror(errno))),
                       SshError::Kind::Channel);
    }
    // The relay takes over session, channel and pair[1]; pair[0] belongs to the caller. Relays are
    // stored in hop order, which releaseConnection relies on when it removes them from the back.
    m_relays.push_back(std::make_unique<JumpRelay>(std::move(session), std::move(channel), pair[1]));
    return pair[0];
}

// Must run before ssh_connect, because the algorithm lists and the descriptor are used from the
// handshake on. The byte arrays are named locals since the options receive raw pointers into them.
void SshWorker::configure(ssh_session session, const SshConnectionParams& params, int fd)
{
    const QByteArray host = params.host.toUtf8();
    const QByteArray user = params.user.toUtf8();
    const QByteArray knownHosts = QFile::encodeName(params.knownHostsPath);
    const int port = params.port;
    const int verbosity = SshLog::libsshVerbosity();
    const int noDelay = 1;
    const bool processConfig = false;

    // The user's ~/.ssh/config must not change what this program offers or where it connects.
    setOption(session, SSH_OPTIONS_PROCESS_CONFIG, &processConfig, "config");
    setOption(session, SSH_OPTIONS_LOG_VERBOSITY, &verbosity, "log");
    // Host and port name the entry in known_hosts; the socket itself is ours.
    setOption(session, SSH_OPTIONS_HOST, host.constData(), "host");
    setOption(session, SSH_OPTIONS_PORT, &port, "port");
    setOption(session, SSH_OPTIONS_USER, user.constData(), "user");
    setOption(session, SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData(), "known_hosts");
    // Only our own file decides which keys are trusted.
    setOption(session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null", "global known_hosts");
    setOption(session, SSH_OPTIONS_KEY_EXCHANGE, SshAlgorithms::kKeyExchange, "kex");
    setOption(session, SSH_OPTIONS_HOSTKEYS, SshAlgorithms::kHostKeys, "hostkeys");
    setOption(session, SSH_OPTIONS_PUBLICKEY_ACCEPTED_TYPES, SshAlgorithms::kPublicKeys, "pubkey types");
    setOption(session, SSH_OPTIONS_CIPHERS_C_S, SshAlgorithms::kCiphers, "ciphers");
    setOption(session, SSH_OPTIONS_CIPHERS_S_C, SshAlgorithms::kCiphers, "ciphers");
    setOption(session, SSH_OPTIONS_HMAC_C_S, SshAlgorithms::kMacs, "macs");
    setOption(session, SSH_OPTIONS_HMAC_S_C, SshAlgorithms::kMacs, "macs");
    // Our socket has TCP_NODELAY already; this keeps libssh's view of the session the same.
    setOption(session, SSH_OPTIONS_NODELAY, &noDelay, "nodelay");

    // Not done through setOption, because on failure libssh has not taken the descriptor and it
    // has to be closed here before throwing.
    if (ssh_options_set(session, SSH_OPTIONS_FD, &fd) < 0) {
        ::close(fd);
        throw SshError(SshTexts::handshakeFailed(params.host, params.port, QString::fromUtf8(ssh_get_error(session))),
                       SshError::Kind::Handshake);
    }
}

// Only an unknown key leads to a question. A changed key or key type ends the attempt with a
// signal and an exception, without offering to accept it, and a known one returns at once.
void SshWorker::verifyHostKey(ssh_session session, const SshConnectionParams& params)
{
    const auto result = KnownHostsFile::check(session, params.host, params.port, params.knownHostsPath);
    const HostKeyInfo& info = result.info;
    switch (result.verdict) {
    case KnownHostsFile::Verdict::Known:
        return;
    case KnownHostsFile::Verdict::Changed:
    case KnownHostsFile::Verdict::TypeChanged: {
        const bool sameType = result.verdict == KnownHostsFile::Verdict::Changed;
        qCWarning(lcSsh).noquote() << "host key of" << info.host << (sameType ? "changed:" : "changed type:")
                                   << info.keyType << info.fingerprint;
        Q_EMIT hostKeyChanged(info);
        throw SshError(sameType ? SshTexts::hostKeyChanged(info) : SshTexts::hostKeyTypeChanged(info),
                       SshError::Kind::HostKey);
    }
    case KnownHostsFile::Verdict::Unknown:
        break;
    }
    // Cleared before the signal goes out, because an answer may arrive before wait() is entered
    // and a later reset would discard it. The passphrase and keyboard-interactive questions follow
    // the same order.
    m_answer->reset();
    Q_EMIT hostKeyQuestion(info);
    // No answer counts as a refusal. The abort is checked first, so that closing the connection
    // while the question is open is reported as cancelled and not as a refused key.
    const bool accepted = m_answer->wait(*m_socket).value_or(false);
    if (aborted()) {
        throw SshError(SshTexts::cancelled(), SshError::Kind::Cancelled);
    }
    if (!accepted) {
        throw SshError(SshTexts::hostKeyRefused(info.host, info.port), SshError::Kind::HostKey);
    }
    // Stored as soon as the user accepts, before authentication, so a wrong password afterwards
    // does not bring the same question back.
    KnownHostsFile::record(session, params.knownHostsPath);
    qCInfo(lcSsh).noquote() << "recorded host key of" << info.host << info.keyType << info.fingerprint;
}

// Connects the authenticator's callbacks to signals and shared answers, then runs it to the end.
// The callbacks hold this object's pointer, which is fine as the authenticator lives only for that
// one statement. An unanswered question yields a default-constructed answer.
void SshWorker::authenticate(ssh_session session, const SshConnectionParams& params)
{
    SshAuthenticator::Questions questions;
    questions.passphrase = [this](const PassphraseRequest& request) {
        m_authAnswer->passphrase.reset();
        Q_EMIT passphraseQuestion(request);
        return m_authAnswer->passphrase.wait(*m_socket).value_or(PassphraseAnswer{});
    };
    questions.passphraseWorked = [this](const PassphraseRequest& request, const QString& passphrase, bool keep) {
        Q_EMIT passphraseWorked(request, passphrase, keep);
    };
    questions.passphraseFailed = [this](const PassphraseRequest& request) { Q_EMIT passphraseFailed(request); };
    questions.keyboardInteractive = [this](const KeyboardInteractiveRequest& request) {
        m_authAnswer->keyboardInteractive.reset();
        Q_EMIT keyboardInteractiveQuestion(request);
        return m_authAnswer->keyboardInteractive.wait(*m_socket).value_or(KeyboardInteractiveAnswer{});
    };
    questions.aborted = [this] { return aborted(); };

    // libssh 0.10 waits for ever when the server hangs up in the middle of sign-in (as OpenSSH
    // does after MaxAuthTries refused keys): it goes on polling the socket it has just closed,
    // which no abort can wake. A limit on each wait, as patient as the keep-alives, ends that;
    // the limit goes once signed in (0: libssh's own, no limit), where the watchdog takes over.
    const long silentSeconds = params.keepAliveCountMax > 0
                                   ? qMax(1L, long(params.keepAliveIntervalMs) * params.keepAliveCountMax / 1000)
                                   : 0L;
    setOption(session, SSH_OPTIONS_TIMEOUT, &silentSeconds, "timeout");
    // If this throws, the limit below is not lifted, but signIn then discards the session anyway.
    SshAuthenticator(session, params, std::move(questions)).authenticate();
    const long noLimit = 0;
    setOption(session, SSH_OPTIONS_TIMEOUT, &noLimit, "timeout");
}

void SshWorker::sendKeepAlive()
{
    if (!m_connected || !m_session || aborted()) {
        return;
    }
    // keepalive@openssh.com with want-reply; OpenSSH answers with a failure, which is normal. In
    // blocking mode libssh waits for that answer, forever on a server that is gone without a word,
    // so the request goes out without waiting: the call sends it, or, while the previous one is
    // still unanswered, only looks for the answer. Either way it reads what the server sent
    // meanwhile, so an answer that nobody else picked up (an idle SFTP connection) is counted below.
    ssh_set_blocking(m_session.get(), 0);
    ssh_send_keepalive(m_session.get());
    ssh_set_blocking(m_session.get(), 1);
    // Anything heard since the previous keep-alive (its answer, shell output, an SFTP reply) shows
    // the server alive. A peer that vanished without a word (frozen, unplugged, a dropped route)
    // sends nothing, and TCP alone would keep the connection looking open for a long time.
    if (m_packetCounter.in_packets != m_packetsAtLastKeepAlive) {
        m_packetsAtLastKeepAlive = m_packetCounter.in_packets;
        m_unansweredKeepAlives = 0;
    } else {
        ++m_unansweredKeepAlives;
    }
    qCDebug(lcSsh) << "keep-alive sent;" << m_packetCounter.in_packets << "packets read," << m_unansweredKeepAlives
                   << "keep-alives unanswered";
    // With a maximum of 3, three timer ticks in a row without a new packet end the connection, and
    // a single packet in between starts the count again from 0. A maximum of 0 turns the check off
    // while keep-alives still go out.
    if (m_params.keepAliveCountMax > 0 && m_unansweredKeepAlives >= m_params.keepAliveCountMax) {
        giveUpSilentLink();
        return;
    }
    if (m_shell) {
        m_shell->pump(); // the reading may have buffered shell output, or found the end
    }
}

void SshWorker::giveUpSilentLink()
{
    const SshError lost(SshTexts::connectionLost(SshTexts::serverNotResponding(m_unansweredKeepAlives)),
                        SshError::Kind::ConnectionLost);
    qCWarning(lcSsh).noquote() << "no answer from" << QStringLiteral("%1:%2").arg(m_params.host).arg(m_params.port)
                               << "to" << m_unansweredKeepAlives << "keep-alives; giving the connection up";
    m_failure = lost;
    // Read before the release, which disconnects and deletes the shell. Its own finished signal
    // can no longer reach anyone after that, so shellFinished is emitted here with the reason.
    const bool shellRunning = m_shell && m_shell->isRunning();
    // Nothing of the connection is of use any more; the release waits for nothing from the server.
    releaseConnection();
    if (shellRunning) {
        Q_EMIT shellFinished(lost.text());
    }
}

// Connects if needed and starts the connection's single shell. m_shell is set only once open() has
// succeeded, so a failed attempt leaves nothing behind and can be repeated.
void SshWorker::openShell(int cols, int rows)
{
    ensureConnected();
    if (m_shell) {
        throw SshError(SshTexts::shellFailed(QStringLiteral("ya hay una terminal abierta en esta conexión")),
                       SshError::Kind::Channel);
    }
    auto shell = std::make_unique<SshShell>(
        m_session.get(), ssh_get_fd(m_session.get()), [this] { return aborted(); }, this);
    // Connected before open(), so that output or an end reported while opening is not missed.
    connect(shell.get(), &SshShell::output, this, &SshWorker::shellOutput);
    connect(shell.get(), &SshShell::finished, this, &SshWorker::shellFinished);
    shell->open(cols, rows);
    m_shell = shell.release();
}

// Input without a shell is dropped silently and does not start a connection; resizing and
// acknowledging behave the same way.
void SshWorker::writeShell(const QByteArray& data)
{
    if (m_shell) {
        m_shell->write(data);
    }
}

void SshWorker::resizeShell(int cols, int rows)
{
    if (m_shell) {
        m_shell->resize(cols, rows);
    }
}

void SshWorker::acknowledgeOutput(qint64 bytes)
{
    if (m_shell) {
        m_shell->acknowledge(bytes);
    }
}

// Creates the SFTP client on first use and shares it between all file operations. Any of them can
// therefore be the one that connects, and may throw a connection error. The reference is valid
// until releaseConnection.
SftpClient& SshWorker::sftp()
{
    ensureConnected();
    if (!m_sftp) {
        m_sftp = std::make_unique<SftpClient>(m_session.get());
    }
    return *m_sftp;
}

// Transfers are cancelled by raising a shared threshold: at 5, transfers 1 to 4 stop and 5 goes
// on, so numbers must be handed out in increasing order. The value is read on each call, which
// lets another thread cancel a running transfer. The function must not outlive this worker.
std::function<bool()> SshWorker::cancelCheck(quint64 transfer) const
{
    return [this, transfer] { return aborted() || transfer < m_transfersCancelledBelow->load(); };
}

void SshWorker::openSftp()
{
    sftp();
}

SftpEntryList SshWorker::listDirectory(const QString& path)
{
    return sftp().listDirectory(path);
}

QString SshWorker::readLink(const QString& path)
{
    return sftp().readLink(path);
}

void SshWorker::makeDirectory(const QString& path)
{
    sftp().makeDirectory(path);
}

void SshWorker::removeFile(const QString& path)
{
    sftp().removeFile(path);
}

void SshWorker::createFile(const QString& path)
{
    sftp().createFile(path);
}

void SshWorker::uploadFile(const QString& localPath, const QString& remotePath, quint64 transfer)
{
    QFile local(localPath);
    // Opened before sftp() is called, so an unreadable local file fails without contacting the
    // server.
    if (!local.open(QIODevice::ReadOnly)) {
        throw SshError(SshTexts::localFileUnreadable(localPath, local.errorString()), SshError::Kind::LocalFile);
    }
    auto source = [&local, &localPath](char* buffer, qint64 capacity, QString* error) -> qint64 {
        const qint64 n = local.read(buffer, capacity);
        if (n < 0) {
            *error = SshTexts::localFileUnreadable(localPath, local.errorString());
        }
        return n;
    };
    auto progress = [this](qint64 done, qint64 total) { Q_EMIT transferProgress(done, total); };
    sftp().upload(remotePath, local.size(), source, cancelCheck(transfer), progress);
}

void SshWorker::uploadData(const QByteArray& data, const QString& remotePath, quint64 transfer)
{
    qint64 position = 0;
    // Hands out the data piece by piece and signals the end with 0. Ten bytes with a capacity of 4
    // come out as 4, 4, 2 and then 0.
    auto source = [&data, &position](char* buffer, qint64 capacity, QString*) -> qint64 {
        const qint64 n = qMin(capacity, data.size() - position);
        std::memcpy(buffer, data.constData() + position, static_cast<size_t>(n));
        position += n;
        return n;
    };
    auto progress = [this](qint64 done, qint64 total) { Q_EMIT transferProgress(done, total); };
    sftp().upload(remotePath, data.size(), source, cancelCheck(transfer), progress);
}

QByteArray SshWorker::download(const QString& remotePath, quint64 transfer)
{
    auto progress = [this](qint64 done, qint64 total) { Q_EMIT transferProgress(done, total); };
    return sftp().download(remotePath, cancelCheck(transfer), progress);
}

qint64 SshWorker::downloadToFile(const QString& remotePath, const QString& localPath, quint64 transfer)
{
    auto progress = [this](qint64 done, qint64 total) { Q_EMIT transferProgress(done, total); };
    return sftp().downloadToFile(remotePath, localPath, cancelCheck(transfer), progress);
}

// While the copy waits for the pipe, this server owes no answer, so the watchdog is switched off
// for that time and on again afterwards. The callback holds the shared socket itself, not this
// worker.
SftpCopyPipe::Wait SshWorker::pipeWait(quint64 transfer) const
{
    return {cancelCheck(transfer), [socket = m_socket](bool idle) { socket->setWaiting(!idle); }};
}

qint64 SshWorker::copyToPipe(const QString& remotePath, const std::shared_ptr<SftpCopyPipe>& pipe, quint64 transfer)
{
    auto progress = [this](qint64 done, qint64 total) { Q_EMIT transferProgress(done, total); };
    // Connecting happens inside the try as well, so even a failed connection is announced to the
    // pipe, and the uploading side learns that no more data will come.
    try {
        return static_cast<qint64>(
            sftp().copyToPipe(remotePath, *pipe, pipeWait(transfer), cancelCheck(transfer), progress));
    } catch (const SshError& error) {
        pipe->fail(SftpCopyPipe::Side::Source, error.text());
        throw;
    }
}

void SshWorker::uploadFromPipe(const std::shared_ptr<SftpCopyPipe>& pipe, const QString& remotePath, quint64 transfer)
{
    const SftpCopyPipe::Wait wait = pipeWait(transfer);
    auto source = [&pipe, &wait](char* buffer, qint64 capacity, QString* error) -> qint64 {
        const qint64 n = pipe->take(buffer, capacity, error, wait);
        // A negative count with an empty error text is how the pipe reports a cancellation; with
        // text, the upload deals with it as a read error. The exception leaves through upload()
        // and is also passed to the pipe below.
        if (n < 0 && error->isEmpty()) {
            throw SshError(SshTexts::transferCancelled(), SshError::Kind::Cancelled);
        }
        return n;
    };
    auto progress = [this](qint64 done, qint64 total) { Q_EMIT transferProgress(done, total); };
    try {
        // A negative expected size is passed on as 0, since the upload takes the total as a plain
        // byte count.
        sftp().upload(remotePath, std::max<qint64>(pipe->expectedSize(), 0), source, cancelCheck(transfer), progress);
    } catch (const SshError& error) {
        pipe->fail(SftpCopyPipe::Side::Destination, error.text());
        throw;
    }
}

// Takes down whatever exists, so it also serves a connection that failed halfway. Shell and SFTP
// client go before the session because both use its raw pointer, and the relays go after it
// because its traffic runs through them. The timer is only stopped, not deleted, since this can be
// running inside its timeout.
void SshWorker::releaseConnection()
{
    if (m_keepAlive) {
        m_keepAlive->stop();
    }
    if (m_session) {
        // From here on nothing waits for the server: a hung peer cannot hold the thread.
        ssh_set_blocking(m_session.get(), 0);
    }
    if (m_shell) {
        // Cuts the signals first, so that closing the shell does not report an end to the
        // listeners; giveUpSilentLink does that itself when it is wanted.
        m_shell->disconnect(this);
        m_shell->close();
        delete m_shell;
        m_shell = nullptr;
    }
    m_sftp.reset();
    if (m_session) {
        // Must be read while the session still exists, as it is needed after the reset to decide
        // which descriptor to close.
        const int libsshFd = ssh_get_fd(m_session.get());
        if (ssh_is_connected(m_session.get())) {
            ssh_disconnect(m_session.get());
        }
        m_session.reset();
        if (m_relays.empty()) {
            m_socket->closeDuplicate(libsshFd);
        } else if (libsshFd >= 0) {
            // Through jump hosts the descriptor is this connection's end of the last relay's pair.
            ::close(libsshFd);
        }
    }
    // Last hop first: each relay's session reads from the one before it.
    while (!m_relays.empty()) {
        m_relays.pop_back();
    }
    m_socket->close();
    m_connected = false;
}

// The flag makes repeated calls harmless and stops ensureConnected from connecting again. The
// thread is told to quit on every call, which ends its event loop once control returns there.
void SshWorker::shutdown()
{
    if (!m_shutDown) {
        m_shutDown = true;
        releaseConnection();
        delete m_keepAlive;
        m_keepAlive = nullptr;
        qCInfo(lcSsh).noquote() << "connection to" << m_params.host << "closed";
    }
    thread()->quit();
}

// Returns true only when the key was newly added; every other outcome gives false. Like the other
// file operations it connects first if needed.
bool SshWorker::addAuthorizedKey(const QString& publicKeyLine)
{
    return SftpAuthorizedKeys::add(sftp(), publicKeyLine) == SftpAuthorizedKeys::Outcome::Added;
}
