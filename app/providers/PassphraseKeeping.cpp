#include "providers/PassphraseKeeping.h"

#include "platform/securestore/RememberedPassphrases.h"
#include "platform/securestore/SecretPassphraseStore.h"

#include <QSet>

struct PassphraseKeeping::Kept {
    explicit Kept(const QString& service) : store(service) {}

    SecretPassphraseStore store;
    RememberedPassphrases remembered;
    // Entries (SecretPassphraseStore::keyOf) whose last answer came from the store, and those whose
    // kept passphrase then failed: the next question says why it is asked.
    QSet<QString> answeredFromStore;
    QSet<QString> keptFailed;
};

namespace {

QString entryOf(const PassphraseRequest& request)
{
    return SecretPassphraseStore::keyOf(request.hostId, request.keyFile);
}

} // namespace

PassphraseKeeping::PassphraseKeeping(const QString& secretService) : m_kept(std::make_shared<Kept>(secretService)) {}

PassphraseKeeping::~PassphraseKeeping() = default;

QFuture<std::optional<QString>> PassphraseKeeping::known(const PassphraseRequest& request)
{
    if (request.attempt == 0) {
        m_kept->answeredFromStore.remove(entryOf(request));
        if (std::optional<QString> remembered = m_kept->remembered.find(request.hostId, request.keyFile))
            return QtFuture::makeReadyFuture(std::optional<QString>(std::move(*remembered)));
    }
    if (request.attempt > 0 || request.hostId.isEmpty() || !m_kept->store.isAvailable())
        return QtFuture::makeReadyFuture(std::optional<QString>());
    // The store answers later; what it answered is noted only while this keeping still exists.
    std::weak_ptr<Kept> kept = m_kept;
    return m_kept->store.find(request.hostId, request.keyFile)
        .then(QtFuture::Launch::Sync, [kept, request](const std::optional<QString>& found) {
            if (auto alive = kept.lock(); alive && found)
                alive->answeredFromStore.insert(entryOf(request));
            return found;
        });
}

void PassphraseKeeping::worked(const PassphraseRequest& request, const QString& passphrase, bool keep)
{
    if (request.hostId.isEmpty())
        return;
    // What the secret store keeps is answered from there, so that one failing says it was kept.
    if (keep && m_kept->store.isAvailable()) {
        m_kept->store.keep(request.hostId, request.keyFile, passphrase);
        m_kept->remembered.forget(request.hostId, request.keyFile);
    } else if (!m_kept->answeredFromStore.contains(entryOf(request))) {
        m_kept->remembered.remember(request.hostId, request.keyFile, passphrase);
    }
}

void PassphraseKeeping::failed(const PassphraseRequest& request)
{
    if (request.hostId.isEmpty())
        return;
    m_kept->remembered.forget(request.hostId, request.keyFile);
    m_kept->store.forget(request.hostId, request.keyFile);
    const QString entry = entryOf(request);
    if (m_kept->answeredFromStore.remove(entry))
        m_kept->keptFailed.insert(entry);
}

bool PassphraseKeeping::storeAvailable() const
{
    return m_kept->store.isAvailable();
}

bool PassphraseKeeping::takeKeptFailed(const PassphraseRequest& request)
{
    return request.attempt > 0 && m_kept->keptFailed.remove(entryOf(request));
}

void PassphraseKeeping::forgetRemembered()
{
    m_kept->remembered.forgetAll();
}
