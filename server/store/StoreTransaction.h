#pragma once

#include "Records.h"

#include <cstdint>
#include <optional>
#include <string>

namespace server {

// The rows behind the account rules, read and written inside one transaction that a service
// opens (Store::begin) and commits once its rule has decided; going out of scope uncommitted
// rolls everything back. The rules themselves live in the services: these are plain statements.
//
// What makes a read-decide-write sequence safe between concurrent requests (and, on PostgreSQL,
// between server instances):
// - SQLite: the transaction holds the database's write lock from its start, so every one of them
//   runs alone; the lock* calls only read.
// - PostgreSQL: lockAccount takes the account's row lock (FOR UPDATE), lockAttempts the key's row
//   lock (making the row first), and lockAdministration one transaction-wide advisory lock, so
//   transactions that took the same lock run one after the other.
class StoreTransaction {
public:
    virtual ~StoreTransaction() = default;

    virtual void commit() = 0;

    // Accounts.
    // Role changes and switching accounts on/off take turns with each other, so two developers
    // demoting each other at once cannot both see the other still a developer.
    virtual void lockAdministration() = 0;
    virtual std::optional<UserRecord> lockAccount(const std::string& id) = 0;
    virtual bool isActiveDeveloper(const std::string& id) = 0;
    virtual bool anyActiveDeveloper() = 0;
    // Both move the account's version on and return the row as written; nothing when no such account.
    virtual std::optional<UserRecord> updateRole(const std::string& id, const std::string& rol) = 0;
    virtual std::optional<UserRecord> flipActive(const std::string& id) = 0;
    virtual void markVerified(const std::string& id) = 0;

    // Sessions, found by the hash of their token, with their account (hostsVersion included).
    virtual std::optional<SessionRecord> session(const std::string& tokenHash) = 0;
    virtual void insertSession(const SessionRecord& session) = 0;
    // Only ever brings the end closer: an end already sooner stays.
    virtual void endSessionBy(const std::string& tokenHash, std::int64_t expiresAtMs) = 0;
    virtual void deleteExpiredSessions(std::int64_t nowMs) = 0;
    virtual void deleteSessionsOf(const std::string& userId) = 0;
    // Every token descending from one sign-in of the account.
    virtual void deleteSessionLine(const std::string& userId, std::int64_t signedInAtMs) = 0;

    // Verification codes (one pending per account) and the account's budget of wrong ones.
    virtual std::optional<PendingCode> pendingCode(const std::string& userId) = 0;
    virtual void putCode(const std::string& userId, const PendingCode& code) = 0;
    virtual void deleteCode(const std::string& userId) = 0;
    virtual CodeBudgetRecord codeBudget(const std::string& userId) = 0;
    virtual void putCodeBudget(const std::string& userId, const CodeBudgetRecord& budget) = 0;
    virtual void deleteCodeBudget(const std::string& userId) = 0;

    // Failed-attempt counters.
    virtual std::optional<AttemptRecord> lockAttempts(const std::string& key) = 0;
    virtual void putAttempts(const std::string& key, const AttemptRecord& attempts) = 0;
    virtual void deleteQuietAttempts(std::int64_t nowMs) = 0;
};

} // namespace server
