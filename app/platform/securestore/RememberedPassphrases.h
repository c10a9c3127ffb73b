#pragma once

#include <QHash>
#include <QString>

#include <optional>

// Key passphrases that opened a key during this signed-in session, held in this process's memory
// only, as ssh-agent holds opened keys: one entry per saved host and key file, named as the kept
// entries of SecretPassphraseStore are. Nothing here is written anywhere or logged; an entry is
// overwritten with zeros when it is forgotten, and everything goes when the holder does.
//
// Every passphrase is held in a buffer of its own (never shared with a caller's copy), so zeroing
// it reaches the only place this holder put it.
class RememberedPassphrases {
public:
    RememberedPassphrases() = default;
    ~RememberedPassphrases();
    RememberedPassphrases(const RememberedPassphrases&) = delete;
    RememberedPassphrases& operator=(const RememberedPassphrases&) = delete;

    void remember(const QString& hostId, const QString& keyFile, const QString& passphrase);
    // A copy of the remembered passphrase; nullopt when none is.
    std::optional<QString> find(const QString& hostId, const QString& keyFile) const;
    void forget(const QString& hostId, const QString& keyFile);
    void forgetAll();

private:
    static void wipe(QString& passphrase);

    QHash<QString, QString> m_entries; // SecretPassphraseStore::keyOf -> passphrase
};
