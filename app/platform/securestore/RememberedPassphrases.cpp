/*
 * Holds passphrases in a hash under the entry names SecretPassphraseStore::keyOf builds. Values
 * are copied into fresh buffers on the way in and out, and the forgetting paths wipe a value
 * before its entry goes, because dropping it alone would leave the characters in freed memory.
 */
#include "platform/securestore/RememberedPassphrases.h"

#include "platform/securestore/SecretPassphraseStore.h"

namespace {

// QString's copies share one buffer until one of them changes; a copy made from the characters
// has a buffer of its own.
QString ownCopy(const QString& text)
{
    return QString(text.constData(), text.size());
}

} // namespace

RememberedPassphrases::~RememberedPassphrases()
{
    forgetAll();
}

void RememberedPassphrases::remember(const QString& hostId, const QString& keyFile, const QString& passphrase)
{
    // insert alone would replace an older value without zeroing it.
    forget(hostId, keyFile);
    m_entries.insert(SecretPassphraseStore::keyOf(hostId, keyFile), ownCopy(passphrase));
}

std::optional<QString> RememberedPassphrases::find(const QString& hostId, const QString& keyFile) const
{
    const auto it = m_entries.constFind(SecretPassphraseStore::keyOf(hostId, keyFile));
    if (it == m_entries.constEnd())
        return std::nullopt;
    return ownCopy(*it);
}

void RememberedPassphrases::forget(const QString& hostId, const QString& keyFile)
{
    const auto it = m_entries.find(SecretPassphraseStore::keyOf(hostId, keyFile));
    if (it == m_entries.end())
        return;
    wipe(*it);
    m_entries.erase(it);
}

void RememberedPassphrases::forgetAll()
{
    for (QString& passphrase : m_entries)
        wipe(passphrase);
    m_entries.clear();
}

void RememberedPassphrases::wipe(QString& passphrase)
{
    // fill writes in place because the buffer is unshared; on a shared one it would detach and
    // zero the new copy instead.
    passphrase.fill(QChar(u'\0'));
    passphrase.clear();
}
