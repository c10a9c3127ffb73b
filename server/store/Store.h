#pragma once

#include "Records.h"

#include <optional>
#include <string>
#include <vector>

namespace server {

// Everything the routes need from storage. Each operation is atomic on its own: a caller never
// sees, and a failure never leaves, half of one. SQLite (one machine) and PostgreSQL (several
// stateless server instances sharing one database) implement it.
class Store {
public:
    virtual ~Store() = default;

    // Accounts. createUser stores the account together with its first code; false when the
    // e-mail address is already taken (nothing is stored then).
    virtual bool createUser(const UserRecord& user, const PendingCode& code) = 0;
    virtual std::optional<UserRecord> userById(const std::string& id) = 0;
    virtual std::optional<UserRecord> userByCorreo(const std::string& correo) = 0;
    virtual std::vector<UserRecord> usersWithoutRole() = 0;
    // Role changes and switching on/off are made on behalf of `callerId`, who must still be an
    // active developer when the change is written, and they never leave the database without an
    // active developer (two developers demoting each other at once cannot both succeed).
    virtual UserChange setRole(const std::string& id, const std::string& rol, const std::string& callerId) = 0;
    virtual std::optional<UserRecord> rename(const std::string& id, const std::string& nombre) = 0;
    // Flips "estado"; switching an account off also ends all of its sessions.
    virtual UserChange toggleActive(const std::string& id, const std::string& callerId) = 0;
    // Gives the role and switches the account on: how an operator restores an administrator.
    virtual bool grantRoleByCorreo(const std::string& correo, const std::string& rol) = 0;

    // Sessions, found by the hash of their token. Only sessions of active accounts count. Every
    // new session also deletes the expired ones of all accounts.
    virtual void addSession(const std::string& tokenHash, const std::string& userId, std::int64_t nowMs,
                            const SessionPolicy& policy) = 0;
    // A new session descending from a live one; the old one then ends after the grace period.
    // Nothing when the old token is unknown, expired, past its lifetime or its account is off.
    virtual std::optional<UserRecord> renewSession(const std::string& oldTokenHash, const std::string& newTokenHash,
                                                   std::int64_t nowMs, const SessionPolicy& policy) = 0;
    virtual std::optional<UserRecord> userForSession(const std::string& tokenHash, std::int64_t nowMs,
                                                     const SessionPolicy& policy) = 0;

    // Verification codes, one pending code per account. issueCode replaces the pending code unless
    // the last one is younger than the cooldown; then it stores nothing and returns the time left.
    virtual std::optional<std::int64_t> issueCode(const std::string& userId, const PendingCode& code,
                                                  std::int64_t cooldownMs) = 0;
    // Drops the code again if it is still the pending one (its mail could not be sent).
    virtual void withdrawCode(const std::string& userId, const std::string& codeHash) = 0;
    // Counts the attempt against the account's budget, and on a match marks the account verified
    // and consumes the code. While the account waits after a spent budget, nothing is compared.
    virtual CodeOutcome checkCode(const std::string& userId, const std::string& codeHash, std::int64_t nowMs,
                                  const CodeBudget& budget) = 0;

    // Hosts.
    virtual void createHost(const HostRecord& host) = 0;
    virtual std::vector<HostRecord> hostsOf(const std::string& owner) = 0;
    virtual std::optional<HostRecord> hostById(const std::string& id) = 0;
    // Both act only on a host of `owner`: the ownership check and the write are one statement.
    // `keepMetodosAuth` leaves the stored sign-in methods as they are (the change came from a
    // client that knows nothing of them) instead of writing those of `fields`.
    virtual std::optional<HostRecord> updateHost(const std::string& id, const std::string& owner,
                                                 const HostFields& fields, bool keepMetodosAuth) = 0;
    virtual bool deleteHost(const std::string& id, const std::string& owner) = 0;
    // Replaces a password sealed the older way, unless the row changed in the meantime.
    virtual bool resealHost(const std::string& id, const std::string& owner, const std::string& oldSealed,
                            const std::string& newSealed) = 0;

    // Failed-attempt counters. They live here, not in a server's memory, so that every instance
    // sharing the database counts the same failures and makes the same key wait.
    // How long `key` must still wait before its next attempt is looked at; 0 when it may try.
    virtual std::int64_t attemptWait(const std::string& key, std::int64_t nowMs) = 0;
    // Counts one failure (and forgets counters of every key that stayed quiet long enough).
    virtual void attemptFailed(const std::string& key, std::int64_t nowMs, const AttemptRule& rule) = 0;
    virtual void attemptSucceeded(const std::string& key) = 0;

    // Small server settings that must outlive a restart.
    virtual std::optional<std::string> setting(const std::string& key) = 0;
    virtual void putSetting(const std::string& key, const std::string& value) = 0;

    // Repeated creations. A client names each creation with a key of its own; the first request
    // with it binds the key to the id of the host it makes, and every repeat finds that id.
    // Binds `requestKey` of `owner` to `hostId` unless the key is already bound, and returns what
    // it is bound to (`hostId` when it was free). Keys bound before `oldestMs` are forgotten first.
    virtual RequestKeyBinding bindRequestKey(const std::string& owner, const std::string& requestKey,
                                             const std::string& hostId, std::int64_t nowMs, std::int64_t oldestMs) = 0;
    // The host of the key was made: a repeat that no longer finds it knows it was deleted since.
    virtual void requestKeyMade(const std::string& owner, const std::string& requestKey) = 0;
    virtual std::int64_t hostCount(const std::string& owner) = 0;
};

} // namespace server
