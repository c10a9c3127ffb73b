#pragma once

#include "SqlitePool.h"
#include "SqliteTransaction.h"
#include "store/StoreTransaction.h"

namespace server {

// One SQLite connection inside BEGIN IMMEDIATE for the whole of a rule: the write lock is held
// from the first read, so no other writer runs in between and the lock* calls need only read.
class SqliteStoreTransaction : public StoreTransaction {
public:
    explicit SqliteStoreTransaction(SqlitePool& pool);

    void commit() override;

    void lockAdministration() override {}
    std::optional<UserRecord> lockAccount(const std::string& id) override;
    bool isActiveDeveloper(const std::string& id) override;
    bool anyActiveDeveloper() override;
    std::optional<UserRecord> updateRole(const std::string& id, const std::string& rol) override;
    std::optional<UserRecord> flipActive(const std::string& id) override;
    void markVerified(const std::string& id) override;

    std::optional<SessionRecord> session(const std::string& tokenHash) override;
    void insertSession(const SessionRecord& session) override;
    void endSessionBy(const std::string& tokenHash, std::int64_t expiresAtMs) override;
    void deleteExpiredSessions(std::int64_t nowMs) override;
    void deleteSessionsOf(const std::string& userId) override;
    void deleteSessionLine(const std::string& userId, std::int64_t signedInAtMs) override;

    std::optional<PendingCode> pendingCode(const std::string& userId) override;
    void putCode(const std::string& userId, const PendingCode& code) override;
    void deleteCode(const std::string& userId) override;
    CodeBudgetRecord codeBudget(const std::string& userId) override;
    void putCodeBudget(const std::string& userId, const CodeBudgetRecord& budget) override;
    void deleteCodeBudget(const std::string& userId) override;

    std::optional<AttemptRecord> lockAttempts(const std::string& key) override;
    void putAttempts(const std::string& key, const AttemptRecord& attempts) override;
    void deleteQuietAttempts(std::int64_t nowMs) override;

private:
    // Runs one statement on the account `id` with an optional text ?2, then reads the row back.
    std::optional<UserRecord> updateUser(const char* sql, const std::string& id, const std::string* value);
    // Runs one statement binding ?1 to `id` (text).
    void runFor(const char* sql, const std::string& id);

    SqlitePool::Lease m_db;
    SqliteTransaction m_transaction;
};

} // namespace server
