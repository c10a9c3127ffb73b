/*
 * Gives the UI thread a handle on an SSH session whose blocking work an SshWorker does on its own
 * QThread. post() queues each operation on the worker and returns a future at once, while shell
 * output and progress come back as signals. The socket, the prompt answers and the transfer cancel
 * mark are shared directly instead, because a busy worker does not get to its queue. close()
 * queues the last job and clears m_worker, which post() and the shell methods test before queuing
 * anything.
 */
#include "platform/ssh/SshConnection.h"

#include "platform/ssh/AuthPromptAnswer.h"
#include "platform/ssh/AuthPromptAsker.h"
#include "platform/ssh/HostKeyAnswer.h"
#include "platform/ssh/HostKeyAsker.h"
#include "platform/ssh/SshLog.h"
#include "platform/ssh/SshSocket.h"
#include "platform/ssh/SshWorker.h"

#include <QPromise>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Running worker threads, so the program can wait for them before it tears down libraries.
std::mutex g_workersMutex;
std::condition_variable g_workersChanged;
int g_workers = 0;

void workerStarted()
{
    std::lock_guard lock(g_workersMutex);
    ++g_workers;
}

void workerEnded()
{
    {
        std::lock_guard lock(g_workersMutex);
        --g_workers;
    }
    g_workersChanged.notify_all();
}

// A future that has already failed, for requests made after close(), so callers handle it through
// the same onFailed as a failure on the worker.
template <typename T> QFuture<T> failedFuture(const SshError& error)
{
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.setException(error);
    promise.finish();
    return future;
}

} // namespace

// Wires the worker, its thread and the prompt askers together, then starts the thread. None of
// them has the handle as parent: the thread's finished signal disposes of them, so they can
// outlive the handle while the worker winds down.
SshConnection::SshConnection(SshConnectionParams params, QObject* parent)
    : QObject(parent), m_params(std::move(params)), m_socket(std::make_shared<SshSocket>()),
      m_answer(std::make_shared<HostKeyAnswer>()), m_authAnswer(std::make_shared<AuthPromptAnswer>()),
      m_transfersCancelledBelow(std::make_shared<std::atomic<quint64>>(0))
{
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("ssh %1").arg(m_params.host));
    m_worker = new SshWorker(m_params, m_socket, m_answer, m_authAnswer, m_transfersCancelledBelow);
    m_worker->moveToThread(thread);
    // The askers stay on the constructing thread, so the worker's questions reach them as queued
    // calls.
    auto* asker = new HostKeyAsker(m_params.hostKeyPrompt, m_answer);
    auto* authAsker = new AuthPromptAsker(m_params.authPrompt, m_authAnswer);

    // The QThread object belongs to the thread that created it, so a queued call would run there;
    // a direct one runs on the new thread.
    connect(
        thread, &QThread::started, thread, [] { SshLog::installForThisThread(); }, Qt::DirectConnection);
    connect(thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // Direct, so the count drops even while the creating thread is blocked in waitForAllWorkers()
    // and handles no events.
    connect(
        thread, &QThread::finished, thread, [] { workerEnded(); }, Qt::DirectConnection);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, asker, &QObject::deleteLater);
    connect(thread, &QThread::finished, authAsker, &QObject::deleteLater);

    connect(m_worker, &SshWorker::hostKeyQuestion, asker, &HostKeyAsker::ask);
    connect(m_worker, &SshWorker::hostKeyChanged, asker, &HostKeyAsker::warnChanged);
    connect(m_worker, &SshWorker::passphraseQuestion, authAsker, &AuthPromptAsker::askPassphrase);
    connect(m_worker, &SshWorker::passphraseWorked, authAsker, &AuthPromptAsker::passphraseWorked);
    connect(m_worker, &SshWorker::passphraseFailed, authAsker, &AuthPromptAsker::passphraseFailed);
    connect(m_worker, &SshWorker::keyboardInteractiveQuestion, authAsker, &AuthPromptAsker::askKeyboardInteractive);
    connect(m_worker, &SshWorker::tcpConnected, this, &SshConnection::tcpConnected);
    connect(m_worker, &SshWorker::transferProgress, this, &SshConnection::transferProgress);
    connect(m_worker, &SshWorker::shellOutput, this, [this](const QByteArray& chunk) {
        // Output queued before close() can still arrive after it, and is dropped here.
        if (!m_worker) {
            return;
        }
        Q_EMIT shellOutput(chunk);
        // Consumed: the worker may read on.
        QMetaObject::invokeMethod(m_worker, [worker = m_worker, n = chunk.size()] { worker->acknowledgeOutput(n); });
    });
    connect(m_worker, &SshWorker::shellFinished, this, [this](const QString& reason) {
        if (m_worker) {
            Q_EMIT shellClosed(reason);
        }
    });

    // A request blocks the worker, and its keep-alives with it: meanwhile this side watches the
    // socket, as patient as the keep-alives would have been.
    if (m_params.keepAliveIntervalMs > 0 && m_params.keepAliveCountMax > 0) {
        // An interval of 15000 ms and a count of 3 give a silence limit of 45000 ms, tested every
        // 15000 ms. As a child of the handle, the timer stops with it.
        auto* watchdog = new QTimer(this);
        watchdog->setInterval(m_params.keepAliveIntervalMs);
        connect(watchdog, &QTimer::timeout, this,
                [socket = m_socket, silentMs = m_params.keepAliveIntervalMs * m_params.keepAliveCountMax] {
                    socket->shutDownIfSilent(silentMs);
                });
        watchdog->start();
    }

    // Counted before the start, so a wait begun right after construction includes this thread.
    workerStarted();
    thread->start();
}

SshConnection::~SshConnection()
{
    // m_worker is null after close(), and the work queued until then is left to finish.
    if (m_worker) {
        abort();
    }
}

// Runs `operation` on the worker's thread and reports through the returned future. Events for one
// receiver are handled in posting order, which keeps operations in sequence; those posted before
// the thread's event loop runs wait for it. QPromise cannot be copied, so the lambda carries it by
// shared pointer.
template <typename T, typename Operation> QFuture<T> SshConnection::post(Operation operation)
{
    if (!m_worker) {
        return failedFuture<T>(SshError(SshTexts::closed(), SshError::Kind::Closed));
    }
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, promise, operation = std::move(operation)]() mutable {
        worker->run(*promise, operation);
    });
    return future;
}

QFuture<void> SshConnection::connectToHost()
{
    return post<void>([](SshWorker& w) { w.ensureConnected(); });
}

QFuture<void> SshConnection::openShell(int cols, int rows)
{
    return post<void>([cols, rows](SshWorker& w) { w.openShell(cols, rows); });
}

void SshConnection::writeToShell(const QByteArray& data)
{
    if (m_worker && !data.isEmpty()) {
        QMetaObject::invokeMethod(m_worker, [worker = m_worker, data] { worker->writeShell(data); });
    }
}

void SshConnection::resizeShell(int cols, int rows)
{
    if (m_worker) {
        QMetaObject::invokeMethod(m_worker, [worker = m_worker, cols, rows] { worker->resizeShell(cols, rows); });
    }
}

QFuture<void> SshConnection::openSftp()
{
    return post<void>([](SshWorker& w) { w.openSftp(); });
}

QFuture<SftpEntryList> SshConnection::listDirectory(const QString& path)
{
    return post<SftpEntryList>([path](SshWorker& w) { return w.listDirectory(path); });
}

QFuture<QString> SshConnection::readLink(const QString& path)
{
    return post<QString>([path](SshWorker& w) { return w.readLink(path); });
}

QFuture<void> SshConnection::makeDirectory(const QString& path)
{
    return post<void>([path](SshWorker& w) { w.makeDirectory(path); });
}

QFuture<void> SshConnection::removeFile(const QString& path)
{
    return post<void>([path](SshWorker& w) { w.removeFile(path); });
}

QFuture<void> SshConnection::createFile(const QString& path)
{
    return post<void>([path](SshWorker& w) { w.createFile(path); });
}

QFuture<void> SshConnection::uploadFile(const QString& localPath, const QString& remotePath)
{
    // Numbered when asked for, not when run, so cancelTransfers() also covers transfers still in
    // the queue.
    const quint64 transfer = m_nextTransfer++;
    return post<void>([=](SshWorker& w) { w.uploadFile(localPath, remotePath, transfer); });
}

QFuture<void> SshConnection::uploadData(const QByteArray& data, const QString& remotePath)
{
    const quint64 transfer = m_nextTransfer++;
    return post<void>([=](SshWorker& w) { w.uploadData(data, remotePath, transfer); });
}

QFuture<QByteArray> SshConnection::download(const QString& remotePath)
{
    const quint64 transfer = m_nextTransfer++;
    return post<QByteArray>([=](SshWorker& w) { return w.download(remotePath, transfer); });
}

QFuture<qint64> SshConnection::downloadToFile(const QString& remotePath, const QString& localPath)
{
    const quint64 transfer = m_nextTransfer++;
    return post<qint64>([=](SshWorker& w) { return w.downloadToFile(remotePath, localPath, transfer); });
}

QFuture<qint64> SshConnection::copyToPipe(const QString& remotePath, const std::shared_ptr<SftpCopyPipe>& pipe)
{
    const quint64 transfer = m_nextTransfer++;
    return post<qint64>([=](SshWorker& w) { return w.copyToPipe(remotePath, pipe, transfer); });
}

QFuture<void> SshConnection::uploadFromPipe(const std::shared_ptr<SftpCopyPipe>& pipe, const QString& remotePath)
{
    const quint64 transfer = m_nextTransfer++;
    return post<void>([=](SshWorker& w) { w.uploadFromPipe(pipe, remotePath, transfer); });
}

void SshConnection::cancelTransfers()
{
    // After transfers 0, 1 and 2 the next number is 3: storing 3 puts those three below the mark,
    // while the next transfer, number 3, is not. The atomic reaches a worker in the middle of a
    // transfer, which a posted call would not.
    m_transfersCancelledBelow->store(m_nextTransfer);
}

QFuture<void> SshConnection::close()
{
    // A repeated call gets the future of the first one.
    if (!m_worker) {
        return m_closed;
    }
    auto promise = std::make_shared<QPromise<void>>();
    m_closed = promise->future();
    promise->start();
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, promise] {
        worker->shutdown();
        promise->finish();
    });
    m_worker = nullptr;
    return m_closed;
}

void SshConnection::abort()
{
    // The socket comes first: a worker blocked on the network would not get to the shutdown job
    // that close() queues. After an earlier close() this still cuts short the work left.
    m_socket->abort();
    close();
}

int SshConnection::activeWorkerCount()
{
    std::lock_guard lock(g_workersMutex);
    return g_workers;
}

bool SshConnection::waitForAllWorkers(int timeoutMs)
{
    // The predicate is tested before sleeping too, so with no workers this returns true at once;
    // false means the time ran out with some still running.
    std::unique_lock lock(g_workersMutex);
    return g_workersChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return g_workers == 0; });
}

QFuture<bool> SshConnection::addAuthorizedKey(const QString& publicKeyLine)
{
    return post<bool>([publicKeyLine](SshWorker& w) { return w.addAuthorizedKey(publicKeyLine); });
}
