#pragma once

#include <QString>

#include <memory>

class SshTestServer;

// Throw-away sshd servers of the sign-in journeys, each letting in one way only, with everything
// they use in their own folder (<build>/sshd-extra/<name>): no test user's home is touched.
namespace SignInServers {

// A server that takes the shared test user with one key alone (no password). The key pair is
// made for it: ed25519, its private half encrypted with `passphrase`, owner-only, in `keyFile`.
struct KeyOnly {
    std::unique_ptr<SshTestServer> server;
    QString keyFile;
};
KeyOnly startKeyOnly(const QString& name, const QString& passphrase, QString* error);

// A server that asks through keyboard-interactive (PAM) for the shared test user's password,
// then for a one-time code (HOTP, RFC 4226), in two rounds. Its PAM stack is a service of its own
// (/etc/pam.d/<its name>, removed when this goes), chosen by starting sshd under that name.
class OneTimeCode {
public:
    OneTimeCode(const QString& name, QString* error);
    ~OneTimeCode();
    OneTimeCode(const OneTimeCode&) = delete;
    OneTimeCode& operator=(const OneTimeCode&) = delete;

    SshTestServer* server() const { return m_server.get(); }
    // The code the server takes next (the counter starts at 0 on every start).
    static QString firstCode() { return QStringLiteral("755224"); }

private:
    QString m_pamService;
    std::unique_ptr<SshTestServer> m_server;
};

} // namespace SignInServers
