#pragma once

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

// The passphrases of SSH key files that the user asked the program to keep, in the user's secret
// store (the Secret Service, through QtKeychain): one entry per saved host and key file, under
// "passphrase/<host id>/<SHA-256 of the key path>" so the entry names no path of this machine.
//
// Never a plain file: once the secret store proves unreachable (no D-Bus session, no keyring
// daemon), isAvailable() turns false, the console is told once, and from then on nothing is kept
// or found. Every call answers later, on the calling thread's event loop (the UI thread); its
// future always finishes, also when the store is destroyed first.
class SecretPassphraseStore {
public:
    // `service` names the program's entries in the secret store (LocalStorage::kSecretService).
    explicit SecretPassphraseStore(QString service);

    static QString keyOf(const QString& hostId, const QString& keyFile);

    // The kept passphrase; nullopt when none is kept or no secret store answers.
    QFuture<std::optional<QString>> find(const QString& hostId, const QString& keyFile) const;
    // True once the passphrase landed in the secret store.
    QFuture<bool> keep(const QString& hostId, const QString& keyFile, const QString& passphrase) const;
    // True once the secret store confirmed it holds nothing for them (also when it held nothing).
    QFuture<bool> forget(const QString& hostId, const QString& keyFile) const;

    // False once the secret store proved unreachable; until the first answer it is assumed to be.
    bool isAvailable() const { return m_state->available; }

private:
    struct State {
        QString service;
        bool available = true;
    };
    static void noteOutcome(State& state, int error, const QString& detail);

    std::shared_ptr<State> m_state;
};
