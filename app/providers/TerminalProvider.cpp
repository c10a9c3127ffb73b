#include "providers/TerminalProvider.h"

#include "platform/interfaces/NoticeSink.h"
#include "platform/ssh/SshConnection.h"
#include "platform/ssh/SshError.h"
#include "platform/ssh/SshTexts.h"
#include "platform/terminal/ProcessHeap.h"
#include "platform/terminal/TerminalEmulator.h"
#include "providers/SessionManager.h"
#include "services/NavigationService.h"
#include "services/NotificationsService.h"
#include "services/VirtualKeyboard.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

QFuture<void> failedFuture(const QString& text)
{
    QPromise<void> promise;
    QFuture<void> future = promise.future();
    promise.start();
    promise.setException(SshError(text));
    promise.finish();
    return future;
}

const QString crlf = QStringLiteral("\r\n");

} // namespace

TerminalProvider::TerminalProvider(QObject* parent)
    : QObject(parent), m_terminal(std::make_unique<TerminalEmulator>()), m_keyboard(std::make_unique<VirtualKeyboard>())
{
    // At most once a second during a flood (the buffers grow back at once, cheaply), and once
    // shortly after it ends, which is what matters: five idle tabs after a flood each would
    // otherwise keep megabytes of working memory for nothing.
    m_outputSettled.setSingleShot(true);
    m_outputSettled.setInterval(1000);
    connect(&m_outputSettled, &QTimer::timeout, this, [this] { m_terminal->releaseIdleBuffers(); });
}

TerminalProvider::~TerminalProvider()
{
    if (Promise attempt = std::exchange(m_attempt, nullptr)) {
        attempt->future().cancel();
        attempt->finish();
    }
    // The connection is our child: deleting it aborts it, and its thread and socket go on their own.
    // The emulator and its scrollback go with us, often after the connection's end was seen.
    ProcessHeap::releaseFreePagesSoon();
}

std::shared_ptr<TerminalProvider> TerminalProvider::create()
{
    return std::shared_ptr<TerminalProvider>(new TerminalProvider, [](TerminalProvider* session) {
        if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0)
            session->deleteLater();
        else
            delete session;
    });
}

void TerminalProvider::setLeavesForHostsPage(LeaveRule rule)
{
    m_leavesForHostsPage = std::move(rule);
}

void TerminalProvider::setReconnect(std::function<void()> reconnect)
{
    m_reconnect = std::move(reconnect);
}

QString TerminalProvider::connectionLostText(const QString& host, quint16 port, const QString& reason)
{
    // The SSH layer says "connection lost" itself; the notice names the host instead, since
    // several tabs may be open, and keeps the cause.
    const QString lost = SshTexts::connectionLost(QString());
    const QString cause = reason.startsWith(lost) ? reason.mid(lost.size()) : reason;
    return QStringLiteral("Se perdió la conexión con %1:%2: %3").arg(host).arg(port).arg(cause);
}

void TerminalProvider::setConnected(bool connected)
{
    m_isConnected = connected;
}

QFuture<void> TerminalProvider::initTerminal(const QString& host, const QString& password, qint64 port,
                                             const QString& user, const SshAuthConfig& auth,
                                             std::vector<SshConnectionParams> jumps)
{
    // Two attempts on one session would race for the one emulator and leave a connection behind.
    if (m_attempt || m_hasShell)
        return failedFuture(refusedText());

    const quint64 attempt = ++m_attemptNumber;
    m_attempt = std::make_shared<QPromise<void>>();
    m_attempt->start();
    QFuture<void> result = m_attempt->future();
    m_earlyOutput.clear();
    m_endedEarly = false;
    m_earlyEndReason.clear();
    m_host = host;
    m_port = quint16(std::clamp<qint64>(port, 0, 65535));

    m_isClosed = false;
    m_terminal->write(QStringLiteral("Connecting...") + crlf);

    // A port outside the TCP range would silently become another port further down.
    if (port < 1 || port > 65535) {
        attemptFailed(attempt, QStringLiteral("Puerto fuera de rango: %1").arg(port));
        return result;
    }

    SshConnectionParams params = SessionManager::sshDefaults();
    params.host = host;
    params.port = quint16(port);
    params.user = user;
    params.password = password;
    params.auth = auth;
    params.jumps = std::move(jumps);
    m_client = new SshConnection(std::move(params), this);
    connect(m_client, &SshConnection::tcpConnected, this, [this, attempt] {
        if (attempt == m_attemptNumber && m_attempt)
            m_terminal->write(QStringLiteral("Connected") + crlf);
    });
    connect(m_client, &SshConnection::shellOutput, this, [this](const QByteArray& data) {
        if (m_hasShell)
            m_terminal->feed(data);
        else
            m_earlyOutput += data;
        if (!m_outputSettled.isActive())
            m_outputSettled.start();
    });
    connect(m_client, &SshConnection::shellClosed, this, [this](const QString& reason) {
        if (m_hasShell) {
            shellEnded(reason);
        } else {
            m_endedEarly = true;
            m_earlyEndReason = reason;
        }
    });

    // The first operation connects: TCP, key exchange, host-key check, password; then the
    // pseudo-terminal at the emulator's present size, and the shell.
    m_client->openShell(m_terminal->columns(), m_terminal->rows())
        .then(this, [this, attempt] { shellReady(attempt); })
        .onFailed(this, [this, attempt](const SshError& error) { attemptFailed(attempt, error.text()); })
        .onFailed(this, [this, attempt] { attemptFailed(attempt, QStringLiteral("Error desconocido")); });
    return result;
}

void TerminalProvider::shellReady(quint64 attempt)
{
    if (attempt != m_attemptNumber || !m_attempt)
        return;
    m_hasShell = true;
    // The "Connecting..." and "Connected" lines are gone once the shell speaks.
    m_terminal->reset();
    wireShell();
    flushEarlyOutput();
    m_isConnected = true;
    notifyListeners();
    finishAttempt(attempt, {});
    if (m_endedEarly)
        shellEnded(m_earlyEndReason);
}

void TerminalProvider::attemptFailed(quint64 attempt, const QString& text)
{
    if (attempt != m_attemptNumber || !m_attempt)
        return;
    unwireShell();
    m_hasShell = false;
    releaseClient().then(this, [this, attempt, text] {
        // closeConnection took over meanwhile: it says what happened, not us.
        if (attempt != m_attemptNumber || !m_attempt)
            return;
        m_terminal->write(QStringLiteral("Error: ") + text + crlf);
        m_isConnected = false;
        if (!m_leavesForHostsPage || m_leavesForHostsPage())
            NavigationService::navigateTo(QStringLiteral("/dashboard"));
        NotificationsService::showSnackbarError(text);
        notifyListeners();
        finishAttempt(attempt, text);
    });
}

void TerminalProvider::finishAttempt(quint64 attempt, const QString& failure)
{
    Q_UNUSED(attempt);
    // Whatever happened, leave nothing half-open behind.
    if (!m_client || !m_hasShell || !m_isConnected) {
        unwireShell();
        m_hasShell = false;
        releaseClient();
        m_isConnected = false;
        notifyListeners();
    }
    const Promise promise = std::exchange(m_attempt, nullptr);
    if (!failure.isEmpty())
        promise->setException(SshError(failure));
    promise->finish();
}

void TerminalProvider::shellEnded(const QString& reason)
{
    if (!m_hasShell)
        return;
    unwireShell();
    m_hasShell = false;
    // Without its shell the connection carries nothing any more; keeping it would leave a
    // connection open for as long as anybody holds the session.
    releaseClient();
    m_isConnected = false;
    m_isClosed = true;
    // The tab of this session goes away with the announcement below, and with it the output:
    // a lost connection must not vanish without a word. A plain exit needs none.
    if (!reason.isEmpty()) {
        const QString text = connectionLostText(m_host, m_port, reason);
        if (m_reconnect)
            NotificationsService::showSnackbarErrorWithAction(text, {QStringLiteral("Reconectar"), m_reconnect});
        else
            NotificationsService::showSnackbarError(text);
    }
    notifyListeners();
}

QFuture<void> TerminalProvider::closeConnection()
{
    ++m_attemptNumber;
    if (Promise attempt = std::exchange(m_attempt, nullptr)) {
        // Whoever waits for the attempt learns it was called off; none of its failure steps run.
        attempt->future().cancel();
        attempt->finish();
    }
    unwireShell();
    m_hasShell = false;
    const auto closed = [this] {
        m_isConnected = false;
        m_isClosed = true;
        notifyListeners();
    };
    QFuture<void> socketClosed = releaseClient();
    if (socketClosed.isFinished()) {
        closed();
        return socketClosed;
    }
    return socketClosed.then(this, closed);
}

void TerminalProvider::wireShell()
{
    m_typed = connect(m_terminal.get(), &TerminalEmulator::outputReady, this, [this](const QByteArray& bytes) {
        if (m_client)
            m_client->writeToShell(bytes);
    });
    m_resized = connect(m_terminal.get(), &TerminalEmulator::sizeChanged, this, [this](int columns, int rows) {
        if (m_client)
            m_client->resizeShell(columns, rows);
    });
    // The view may have resized the emulator while the pseudo-terminal was being requested.
    m_client->resizeShell(m_terminal->columns(), m_terminal->rows());
}

void TerminalProvider::unwireShell()
{
    disconnect(m_typed);
    disconnect(m_resized);
}

void TerminalProvider::flushEarlyOutput()
{
    if (!m_earlyOutput.isEmpty())
        m_terminal->feed(std::exchange(m_earlyOutput, {}));
}

QFuture<void> TerminalProvider::releaseClient()
{
    SshConnection* client = std::exchange(m_client, nullptr);
    if (!client)
        return QtFuture::makeReadyFuture();
    client->disconnect(this);
    client->abort();
    QFuture<void> closed = client->close();
    client->deleteLater();
    // The connection frees its buffers on its own thread as it closes, and the thread's end
    // follows: then the pages they held can go back to the system.
    if (QCoreApplication* app = QCoreApplication::instance())
        closed.then(app, [] { ProcessHeap::releaseFreePagesSoon(); });
    return closed;
}
