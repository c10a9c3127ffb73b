#pragma once

#include "AccountSettings.h"
#include "AttemptThrottle.h"
#include "MailLimits.h"
#include "Session.h"

#include <optional>
#include <string>

namespace server {

class Mailer;
class PasswordHasher;
class ServerKey;
class Store;

// Registration, sign-in, token checks, verification codes. Refusals are ApiErrors carrying the
// status and the Spanish text for the caller; nothing secret ever reaches the log from here.
class AccountService {
public:
    AccountService(Store& store, const ServerKey& key, PasswordHasher& hasher, Mailer& mailer,
                   AccountSettings settings);

    // `client` is the caller's network address: the mails it makes the server send are limited
    // per address and per addressee (MailLimits), here and in resend().
    Session registerAccount(const std::string& nombre, const std::string& correo, const std::string& password,
                            const std::string& client);
    // `client` is the caller's network address: failures are counted per account, per address,
    // and per account and address together (429 while one of them has to wait).
    Session signIn(const std::string& correo, const std::string& password, const std::string& client);
    // A fresh token for the session of `token` (401 when that is not a live session). The old
    // token keeps working for a short grace only, so two windows renewing at once both succeed.
    Session renew(const std::string& token);
    // Checks the code for the address; without an address, for the account of the request's token.
    Session verify(const std::optional<std::string>& correo, const std::string& code,
                   const std::optional<UserRecord>& signedIn);
    void resend(const std::string& correo, const std::string& client);

    std::optional<UserRecord> userForToken(const std::string& token);

    // Addresses are compared and stored trimmed and in lower case.
    static std::string normalisedCorreo(const std::string& correo);
    static bool plausibleCorreo(const std::string& correo);

    // Sign-in limits, counted in the database (shared by every server instance on it).
    static constexpr AttemptThrottle::Rule perAccountAndAddress{5, 30 * 1000, 5 * 60 * 1000, 15 * 60 * 1000};
    static constexpr AttemptThrottle::Rule perAddress{20, 60 * 1000, 15 * 60 * 1000, 60 * 60 * 1000};
    static constexpr AttemptThrottle::Rule perAccount{50, 60 * 1000, 5 * 60 * 1000, 60 * 60 * 1000};

private:
    Session openSession(const UserRecord& user);
    SessionPolicy sessionPolicy() const;
    void throttleSignIn(const std::string& correo, const std::string& client);
    void signInFailed(const std::string& correo, const std::string& client);
    void mailCode(const UserRecord& user, const std::string& code);
    UserRecord activeAccount(const std::string& correo);

    Store& m_store;
    const ServerKey& m_key;
    PasswordHasher& m_hasher;
    Mailer& m_mailer;
    AccountSettings m_settings;
    AttemptThrottle m_pairFailures{m_store, "pair", perAccountAndAddress};
    AttemptThrottle m_addressFailures{m_store, "address", perAddress};
    AttemptThrottle m_accountFailures{m_store, "account", perAccount};
    MailLimits m_mailLimits{m_store, m_settings.mailsPerAddress, m_settings.mailsPerAddressee};
};

} // namespace server
