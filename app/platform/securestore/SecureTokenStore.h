#pragma once

#include <QObject>
#include <QString>

#include <optional>

// Keeps secrets (the session token) in the user's secret store: the Secret Service on Linux,
// through QtKeychain, so they are encrypted at rest for this operating-system user.
//
// When no secret store can be reached (no D-Bus session, no keyring daemon, a locked keyring
// that cannot be unlocked), the store says so once on the console and from then on keeps
// nothing: the caller holds the value in memory for this run only. It never falls back to
// writing a secret in clear.
//
// Reads wait for the store's answer (they happen once, at start-up); writes and removals run in
// the background, in order. Use from the UI thread.
class SecureTokenStore : public QObject {
    Q_OBJECT
public:
    explicit SecureTokenStore(QString service, QObject* parent = nullptr);
    ~SecureTokenStore() override;

    // The stored value, or std::nullopt when there is none or the store cannot be reached.
    std::optional<QString> read(const QString& key);
    // Stores `value` and waits for the store; false when it did not land there.
    bool writeNow(const QString& key, const QString& value);
    void write(const QString& key, const QString& value);
    void remove(const QString& key);

    // False once the secret store proved unreachable.
    bool isProtected() const { return m_protected; }
    // Waits until every background write and removal has been answered; false on timeout.
    bool waitForPending(int timeoutMs = 10000);

Q_SIGNALS:
    void pendingDone();

private:
    void noteFailure(int error, const QString& detail);
    void jobDone();

    QString m_service;
    bool m_protected = true;
    int m_pending = 0;
};
