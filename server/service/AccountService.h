#pragma once

#include "AccountSettings.h"
#include "AttemptThrottle.h"
#include "MailLimits.h"
#include "Session.h"
#include "WallClock.h"

#include <optional>
#include <string>

namespace server {

class Clock;
class Mailer;
class PasswordHasher;
class ServerKey;
class Store;
class StoreTransaction;

// Registration, sign-in, sessions, verification codes, and the rules they keep: the session's
// lifetime and the renewal grace, the code budget and the sign-in limits, all timed by `clock`.
// Refusals are ServiceRefusals with the Spanish text for the caller; nothing secret ever reaches
// the log from here.
class AccountService {
public:
    AccountService(Store& store, const ServerKey& key, PasswordHasher& hasher, Mailer& mailer, AccountSettings settings,
                   const Clock& clock = WallClock::shared());

    // `client` is the caller's network address: the mails it makes the server send are limited
    // per address and per addressee (MailLimits), here and in resend().
    Session registerAccount(const std::string& nombre, const std::string& correo, const std::string& password,
                            const std::string& client);
    // `client` is the caller's network address: failures are counted per account, per address,
    // and per account and address together (429 while one of them has to wait).
    // An account that is not verified yet gets its record with an empty token: no session starts
    // before the code is given.
    Session signIn(const std::string& correo, const std::string& password, const std::string& client);
    // A fresh token for the session of `token` (refused when that is not a live session). The old
    // token keeps working for a short grace only, so two windows renewing at once both succeed.
    // An unverified account's session is renewed during its first day only.
    Session renew(const std::string& token);
    // Ends the session of `token` and every token renewed from the same sign-in, grace or not.
    void signOut(const std::string& token);
    // The account's vault key as its client wrapped it (the server cannot open it): none for an
    // account made before clients kept one. keepVault keeps `wrapped` when the account has no key
    // yet and answers the one kept, which the caller then uses.
    std::optional<std::string> vaultOf(const std::string& userId);
    std::string keepVault(const UserRecord& user, const std::string& wrapped);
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
    enum class CodeCheck { Verified, NoCode, Expired, TooManyAttempts, WrongCode };
    struct CodeOutcome {
        CodeCheck check = CodeCheck::NoCode;
        // TooManyAttempts: how long the account still has to wait.
        std::int64_t waitMs = 0;
    };

    Session openSession(const UserRecord& user);
    bool live(const SessionRecord& session, std::int64_t nowMs) const;
    std::optional<SessionRecord> sessionUnderLock(StoreTransaction& transaction, const std::string& tokenHash);
    // Counts the attempt against the account's budget, and on a match marks the account verified
    // and consumes the code. While the account waits after a spent budget, nothing is compared.
    CodeOutcome checkCode(const std::string& userId, const std::string& codeHash);
    // Replaces the pending code unless the last one is younger than the cooldown; then it stores
    // nothing and returns the time left.
    std::optional<std::int64_t> issueCode(const std::string& userId, const PendingCode& code);
    void throttleSignIn(const std::string& correo, const std::string& client);
    void signInFailed(const std::string& correo, const std::string& client);
    void mailCode(const UserRecord& user, const std::string& code);
    UserRecord activeAccount(const std::string& correo);

    Store& m_store;
    const ServerKey& m_key;
    PasswordHasher& m_hasher;
    Mailer& m_mailer;
    AccountSettings m_settings;
    const Clock& m_clock;
    AttemptThrottle m_pairFailures{m_store, "pair", perAccountAndAddress};
    AttemptThrottle m_addressFailures{m_store, "address", perAddress};
    AttemptThrottle m_accountFailures{m_store, "account", perAccount};
    MailLimits m_mailLimits{m_store, m_settings.mailsPerAddress, m_settings.mailsPerAddressee};
};

} // namespace server
