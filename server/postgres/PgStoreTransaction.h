#pragma once

#include "PgPool.h"
#include "PgTransaction.h"
#include "store/StoreTransaction.h"

namespace server {

// One PostgreSQL connection inside BEGIN ... COMMIT (READ COMMITTED) for the whole of a rule.
// Other instances write the same rows at the same time, so what a rule reads before it decides
// is locked first: the account's row, the counter's row, or the administrators' advisory lock.
class PgStoreTransaction : public StoreTransaction {
public:
    explicit PgStoreTransaction(PgPool& pool);

    // The statement that makes administrator changes take turns, for the store's own use too.
    static const char* const administrationLock;

    void commit() override;

    void lockAdministration() override;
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
    PgPool::Lease m_db;
    PgTransaction m_transaction;
};

} // namespace server
