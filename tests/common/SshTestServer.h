#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// The OpenSSH server that SSH tests talk to, and the server-side look-ups they need.
//
// shared() is the server of the ctest fixture `sshd` (tests/fixtures/sshd/sshd-fixture.sh,
// started by the test `sshd_fixture_start`): any test registered with FIXTURES sshd finds it
// running. SSH_TEST_HOST, SSH_TEST_PORT, SSH_TEST_USER, SSH_TEST_PASSWORD and SSH_TEST_USER2,
// SSH_TEST_PASSWORD2 point the tests at another server instead; then canInspect() is false and
// tests that read the server's log or files skip themselves.
//
// startPrivate() runs a one-off sshd of a test's own (another host key, a pinned algorithm),
// which needs root like the fixture does. It is stopped when the object goes away.
class SshTestServer {
public:
    struct Options {
        QStringList configLines; // e.g. "Ciphers aes128-cbc"; these win over the defaults
        QString keyTypes = QStringLiteral("ed25519 rsa ecdsa"); // see sshd-fixture.sh --keys
        quint16 port = 0;                                       // 0: any free port
        bool freshKeys = false;                                 // new host keys instead of the folder's old ones
    };

    static const SshTestServer& shared();
    // name picks the folder (<build>/sshd-extra/<name>); a second start with the same name
    // replaces the first. On failure returns null and sets *error.
    static std::unique_ptr<SshTestServer> startPrivate(const QString& name, const Options& options, QString* error);
    // Makes `folder` hold `publicKeyFile` as its only authorised key, both open to reading by
    // anyone (sshd reads them as the test user; the users' own homes stay untouched). Returns the
    // authorized_keys path, or empty when a step failed.
    static QString authorizeIn(const QString& folder, const QString& publicKeyFile);
    // Options that let in the keys of `authorizedKeys` and nothing else: no password, no
    // keyboard-interactive.
    static Options keyOnly(const QString& authorizedKeys);

    ~SshTestServer();
    SshTestServer(const SshTestServer&) = delete;
    SshTestServer& operator=(const SshTestServer&) = delete;

    bool isUsable() const { return m_port != 0; }
    QString problem() const { return m_problem; } // why not usable

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    QString user2() const { return m_user2; }
    QString password2() const { return m_password2; }

    // --- server-side inspection, for servers started by the fixture script on this machine ---
    bool canInspect() const { return !m_folder.isEmpty(); }
    QString folder() const { return m_folder; }
    // The SHA-256 fingerprint of its ed25519 host key, as OpenSSH prints it ("SHA256:...").
    QString hostKeyFingerprint() const;
    // The SHA-256 fingerprint of the public key in `publicKeyPath`, as OpenSSH prints it; empty
    // when ssh-keygen does not answer.
    static QString fingerprintOf(const QString& publicKeyPath);
    QString logPath() const;
    qint64 logSize() const;
    QByteArray logSince(qint64 offset) const;
    // Processes sshd forked for connections: one per connection still open on the server.
    int connectionProcessCount() const;
    // The same once it has stopped changing (connections closed just before take a moment to
    // end on the server): the baseline for "this test left no connection behind".
    int settledConnectionProcessCount() const;
    // Waits until at most `count` connections are open on the server; true at once for a server
    // the tests cannot look into.
    bool connectionsBackTo(int count, int timeoutMs = 15000) const;
    // Home folder of a user of this machine (the test accounts live here too).
    static QString homeOf(const QString& user);
    // Makes user the owner of path (recursively), for files a test prepares as root.
    static bool giveTo(const QString& path, const QString& user);

    static QString fixtureScript();
    static QString fixtureFolder();

private:
    SshTestServer() = default;
    void stop();

    QString m_host;
    quint16 m_port = 0;
    QString m_user, m_password, m_user2, m_password2;
    QString m_folder;
    QString m_problem;
    bool m_owned = false;
};
