#pragma once

#include "Records.h"
#include "StoreTransaction.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace server {

// Storage for the services. Each operation here is atomic on its own: a caller never sees, and a
// failure never leaves, half of one; steps that a rule decides between run in a transaction.
// SQLite (one machine) and PostgreSQL (several stateless server instances sharing one database)
// implement it.
class Store {
public:
    virtual ~Store() = default;

    // A transaction for the steps of one account rule (see StoreTransaction for how each store
    // keeps concurrent ones apart).
    virtual std::unique_ptr<StoreTransaction> begin() = 0;

    // Accounts. createUser stores the account together with its first code; false when the
    // e-mail address is already taken (nothing is stored then).
    virtual bool createUser(const UserRecord& user, const PendingCode& code) = 0;
    virtual std::optional<UserRecord> userById(const std::string& id) = 0;
    virtual std::optional<UserRecord> userByCorreo(const std::string& correo) = 0;
    virtual std::vector<UserRecord> usersWithoutRole() = 0;
    virtual std::optional<UserRecord> rename(const std::string& id, const std::string& nombre) = 0;
    // Gives the role and switches the account on: how an operator restores an administrator.
    virtual bool grantRoleByCorreo(const std::string& correo, const std::string& rol) = 0;

    // The session of a token, with its account (hostsVersion included), read on its own: every
    // request asks, and none of them writes.
    virtual std::optional<SessionRecord> session(const std::string& tokenHash) = 0;

    // Drops the pending code again if it is still this one (its mail could not be sent).
    virtual void withdrawCode(const std::string& userId, const std::string& codeHash) = 0;

    // Hosts.
    virtual void createHost(const HostRecord& host) = 0;
    virtual std::vector<HostRecord> hostsOf(const std::string& owner) = 0;
    virtual std::optional<HostRecord> hostById(const std::string& id) = 0;
    // Both act only on a host of `owner`: the ownership check and the write are one statement.
    // `keep` leaves the stored sign-in methods or jump chain as they are (the change came from a
    // client that knows nothing of them) instead of writing those of `fields`.
    virtual std::optional<HostRecord> updateHost(const std::string& id, const std::string& owner,
                                                 const HostFields& fields, KeptFields keep) = 0;
    virtual bool deleteHost(const std::string& id, const std::string& owner) = 0;
    // Replaces a password sealed the older way, unless the row changed in the meantime.
    virtual bool resealHost(const std::string& id, const std::string& owner, const std::string& oldSealed,
                            const std::string& newSealed) = 0;

    // The account's wrapped vault key, as the client gave it. keepVault stores `wrapped` only when
    // the account has none yet and answers the one kept, so two machines that both make a key for
    // one account end up using the same.
    virtual std::optional<std::string> vaultOf(const std::string& userId) = 0;
    virtual std::string keepVault(const std::string& userId, const std::string& wrapped) = 0;

    // Failed-attempt counters. They live here, not in a server's memory, so that every instance
    // sharing the database counts the same failures and makes the same key wait.
    virtual std::optional<AttemptRecord> attempts(const std::string& key) = 0;
    virtual void deleteAttempts(const std::string& key) = 0;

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
