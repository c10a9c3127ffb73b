/*
 * Turns secret-store jobs into futures. find, keep and forget first look at the shared
 * availability flag: when it is down they answer at once without a job, otherwise they build a job
 * for keyOf's entry name and pass it to run with a handler that judges the outcome. The handlers
 * hold the state by shared pointer, so a late answer can still be noted after the store is gone.
 */
#include "platform/securestore/SecretPassphraseStore.h"

#include "platform/securestore/KeychainJob.h"

#include <qt6keychain/keychain.h>

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QPromise>

#include <utility>

namespace {

template <typename T> QFuture<T> answered(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

// Starts `job` and hands its outcome to `done` on this thread. The job itself receives the
// answer, so it arrives whether or not the store that asked is still there.
template <typename T, typename Done> QFuture<T> run(QKeychain::Job* job, Done done)
{
    // QPromise cannot be copied, so the handler shares it; that also keeps it alive until the
    // answer, since a promise destroyed unfinished cancels its future.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QObject::connect(job, &QKeychain::Job::finished, job, [promise, done](QKeychain::Job* finished) {
        promise->addResult(done(finished));
        promise->finish();
    });
    job->start();
    return promise->future();
}

} // namespace

SecretPassphraseStore::SecretPassphraseStore(QString service) : m_state(std::make_shared<State>())
{
    m_state->service = std::move(service);
}

QString SecretPassphraseStore::keyOf(const QString& hostId, const QString& keyFile)
{
    // cleanPath makes spellings such as /k/./id and /k//id one entry; it works on the text alone
    // and follows no links.
    const QByteArray path = QDir::cleanPath(keyFile).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex();
    // Changing this format would orphan the entries already kept.
    return QStringLiteral("passphrase/%1/%2").arg(hostId, QString::fromLatin1(digest));
}

void SecretPassphraseStore::noteOutcome(State& state, int error, const QString& detail)
{
    // A read that finds nothing and a removal of what is not there are answers, not failures.
    if (error == QKeychain::NoError || error == QKeychain::EntryNotFound || !state.available)
        return;
    // Nothing sets this back, so one failure ends lookups and writes for this store object; if
    // several jobs under way fail, the first prints the warning and the rest stay quiet.
    state.available = false;
    qWarning().noquote() << QStringLiteral("No secret store is reachable (error %1: %2); key passphrases will not "
                                           "be kept.")
                                .arg(error)
                                .arg(detail);
}

QFuture<std::optional<QString>> SecretPassphraseStore::find(const QString& hostId, const QString& keyFile) const
{
    if (!m_state->available)
        return answered<std::optional<QString>>(std::nullopt);
    auto* job = KeychainJob::make<QKeychain::ReadPasswordJob>(m_state->service, keyOf(hostId, keyFile));
    return run<std::optional<QString>>(job, [state = m_state](QKeychain::Job* finished) -> std::optional<QString> {
        noteOutcome(*state, finished->error(), finished->errorString());
        if (finished->error() != QKeychain::NoError)
            return std::nullopt;
        // The job deletes itself after this signal, so its text is taken here; the cast holds
        // because find passed a ReadPasswordJob to run.
        return static_cast<QKeychain::ReadPasswordJob*>(finished)->textData();
    });
}

QFuture<bool> SecretPassphraseStore::keep(const QString& hostId, const QString& keyFile,
                                          const QString& passphrase) const
{
    if (!m_state->available)
        return answered(false);
    auto* job = KeychainJob::make<QKeychain::WritePasswordJob>(m_state->service, keyOf(hostId, keyFile));
    job->setTextData(passphrase);
    return run<bool>(job, [state = m_state](QKeychain::Job* finished) {
        noteOutcome(*state, finished->error(), finished->errorString());
        return finished->error() == QKeychain::NoError;
    });
}

QFuture<bool> SecretPassphraseStore::forget(const QString& hostId, const QString& keyFile) const
{
    // False here means unconfirmed: an entry kept earlier may still be in the secret store.
    if (!m_state->available)
        return answered(false);
    auto* job = KeychainJob::make<QKeychain::DeletePasswordJob>(m_state->service, keyOf(hostId, keyFile));
    return run<bool>(job, [state = m_state](QKeychain::Job* finished) {
        noteOutcome(*state, finished->error(), finished->errorString());
        return finished->error() == QKeychain::NoError || finished->error() == QKeychain::EntryNotFound;
    });
}
