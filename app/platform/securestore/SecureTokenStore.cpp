#include "platform/securestore/SecureTokenStore.h"

#include "platform/securestore/KeychainJob.h"

#include <qt6keychain/keychain.h>

#include <QDebug>
#include <QEventLoop>
#include <QTimer>

#include <utility>

namespace {

// How long a read at start-up may wait for the secret store before it is treated as unreachable
// (a D-Bus call that nobody answers would otherwise hang start-up).
constexpr int kReadTimeoutMs = 30000;

struct Outcome {
    bool answered = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString detail = QStringLiteral("the secret store did not answer");
};

// Runs `job` and waits for its answer, at most kReadTimeoutMs.
Outcome runAndWait(QKeychain::Job* job)
{
    QEventLoop loop;
    Outcome outcome;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* finished) {
        outcome = {true, finished->error(), finished->errorString()};
        loop.quit();
    });
    QTimer::singleShot(kReadTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!outcome.answered)
        loop.exec();
    return outcome;
}

} // namespace

SecureTokenStore::SecureTokenStore(QString service, QObject* parent) : QObject(parent), m_service(std::move(service)) {}

// Jobs still running when the store goes finish on their own; their answers are then ignored.
// Owners that must know everything landed call waitForPending() first.
SecureTokenStore::~SecureTokenStore() = default;

std::optional<QString> SecureTokenStore::read(const QString& key)
{
    if (!m_protected)
        return std::nullopt;
    auto* job = KeychainJob::make<QKeychain::ReadPasswordJob>(m_service, key);
    job->setAutoDelete(false); // its answer is read below
    const Outcome outcome = runAndWait(job);
    std::optional<QString> value;
    if (outcome.error == QKeychain::NoError)
        value = job->textData();
    else if (outcome.error != QKeychain::EntryNotFound)
        noteFailure(outcome.error, outcome.detail);
    // A job that did not answer in time may still answer later; it deletes itself then.
    if (outcome.answered)
        job->deleteLater();
    else
        job->setAutoDelete(true);
    return value;
}

bool SecureTokenStore::writeNow(const QString& key, const QString& value)
{
    if (!m_protected)
        return false;
    auto* job = KeychainJob::make<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    const Outcome outcome = runAndWait(job);
    if (outcome.error != QKeychain::NoError)
        noteFailure(outcome.error, outcome.detail);
    return outcome.error == QKeychain::NoError;
}

void SecureTokenStore::write(const QString& key, const QString& value)
{
    if (!m_protected)
        return;
    auto* job = KeychainJob::make<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    ++m_pending;
    connect(job, &QKeychain::Job::finished, this, [this](QKeychain::Job* finished) {
        if (finished->error() != QKeychain::NoError)
            noteFailure(finished->error(), finished->errorString());
        jobDone();
    });
    job->start();
}

void SecureTokenStore::remove(const QString& key)
{
    if (!m_protected)
        return;
    auto* job = KeychainJob::make<QKeychain::DeletePasswordJob>(m_service, key);
    ++m_pending;
    connect(job, &QKeychain::Job::finished, this, [this](QKeychain::Job* finished) {
        // Removing what is not there is no failure.
        if (finished->error() != QKeychain::NoError && finished->error() != QKeychain::EntryNotFound)
            noteFailure(finished->error(), finished->errorString());
        jobDone();
    });
    job->start();
}

bool SecureTokenStore::waitForPending(int timeoutMs)
{
    if (m_pending == 0)
        return true;
    QEventLoop loop;
    connect(this, &SecureTokenStore::pendingDone, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return m_pending == 0;
}

void SecureTokenStore::jobDone()
{
    if (--m_pending == 0)
        Q_EMIT pendingDone();
}

void SecureTokenStore::noteFailure(int error, const QString& detail)
{
    if (!m_protected)
        return;
    m_protected = false;
    qWarning().noquote() << QStringLiteral("No secret store is reachable (error %1: %2); the session token is kept "
                                           "for this run only and will not be saved.")
                                .arg(error)
                                .arg(detail);
}
