/*
 * Runs the reads and writes of one account rule on a single leased connection, inside the
 * transaction its constructor opens. Callers read records, decide, then write; later reads on the
 * same connection see those writes before they are committed. Nothing lasts until commit()
 * succeeds, and destroying the object before that rolls the work back. Statements that need just
 * an id share runFor, while account changes that return the new row go through updateUser. Token
 * and code hashes are bound as blobs, ids and counter keys as text.
 */
#include "SqliteStoreTransaction.h"

#include "SqliteRows.h"

namespace server {

namespace {

constexpr const char* developerRole = "DEV_ROLE";

} // namespace

// The lease must be initialized before the transaction, which borrows its connection. Destruction
// runs in reverse, so a rollback still happens while the connection is leased.
SqliteStoreTransaction::SqliteStoreTransaction(SqlitePool& pool) : m_db(pool.acquire()), m_transaction(*m_db) {}

void SqliteStoreTransaction::commit()
{
    // If COMMIT throws, the transaction still counts as open and its destructor attempts the
    // rollback.
    m_transaction.commit();
}

void SqliteStoreTransaction::runFor(const char* sql, const std::string& id)
{
    auto statement = m_db->query(sql);
    statement->bind(1, id);
    statement->run();
}

// `sql` must take the account id as ?1 and may use ?2 only when `value` is given. Returns the row
// as it stands after the change, or nullopt when no account has that id.
std::optional<UserRecord> SqliteStoreTransaction::updateUser(const char* sql, const std::string& id,
                                                             const std::string* value)
{
    {
        // The inner scope ends the update statement before the same connection reads the row back.
        auto update = m_db->query(sql);
        update->bind(1, id);
        if (value) {
            update->bind(2, *value);
        }
        update->run();
    }
    // Zero changed rows means the id matched nothing; SQLite counts a matched row even if its new
    // values equal the old.
    if (m_db->changes() == 0) {
        return std::nullopt;
    }
    return SqliteRows::userById(*m_db, id);
}

std::optional<UserRecord> SqliteStoreTransaction::lockAccount(const std::string& id)
{
    return SqliteRows::userById(*m_db, id);
}

// A missing account, another role and a switched-off account all answer false alike.
bool SqliteStoreTransaction::isActiveDeveloper(const std::string& id)
{
    auto query = m_db->query("SELECT 1 FROM users WHERE id = ?1 AND rol = ?2 AND estado = 1");
    query->bind(1, id);
    query->bind(2, std::string_view(developerRole));
    return query->step();
}

bool SqliteStoreTransaction::anyActiveDeveloper()
{
    auto query = m_db->query("SELECT 1 FROM users WHERE rol = ?1 AND estado = 1 LIMIT 1");
    query->bind(1, std::string_view(developerRole));
    return query->step();
}

std::optional<UserRecord> SqliteStoreTransaction::updateRole(const std::string& id, const std::string& rol)
{
    return updateUser("UPDATE users SET rol = ?2, version = version + 1 WHERE id = ?1", id, &rol);
}

std::optional<UserRecord> SqliteStoreTransaction::flipActive(const std::string& id)
{
    // 1 - estado turns 1 into 0 and 0 into 1 within the statement, so no earlier read is needed.
    // There is no ?2 here, hence the null value.
    return updateUser("UPDATE users SET estado = 1 - estado, version = version + 1 WHERE id = ?1", id, nullptr);
}

void SqliteStoreTransaction::markVerified(const std::string& id)
{
    runFor("UPDATE users SET verificado = 1, version = version + 1 WHERE id = ?1", id);
}

std::optional<SessionRecord> SqliteStoreTransaction::session(const std::string& tokenHash)
{
    return SqliteRows::session(*m_db, tokenHash);
}

void SqliteStoreTransaction::insertSession(const SessionRecord& session)
{
    auto insert =
        m_db->query("INSERT INTO sessions (token_hash, user_id, expires_at, signed_in_at) VALUES (?1, ?2, ?3, ?4)");
    // SQLite never treats a blob as equal to text, so lookups by token hash must bind a blob too.
    insert->bindBlob(1, session.tokenHash);
    insert->bind(2, session.userId);
    insert->bind(3, session.expiresAtMs);
    insert->bind(4, session.signedInAtMs);
    insert->run();
}

void SqliteStoreTransaction::endSessionBy(const std::string& tokenHash, std::int64_t expiresAtMs)
{
    // The expiry can only move closer: with ?2 = 3000, a session ending at 5000 now ends at 3000,
    // while one ending at 2000 keeps its time.
    auto update = m_db->query("UPDATE sessions SET expires_at = ?2 WHERE token_hash = ?1 AND expires_at > ?2");
    update->bindBlob(1, tokenHash);
    update->bind(2, expiresAtMs);
    update->run();
}

void SqliteStoreTransaction::deleteExpiredSessions(std::int64_t nowMs)
{
    // A session whose expiry equals nowMs is already over and goes too.
    auto prune = m_db->query("DELETE FROM sessions WHERE expires_at <= ?1");
    prune->bind(1, nowMs);
    prune->run();
}

void SqliteStoreTransaction::deleteSessionsOf(const std::string& userId)
{
    runFor("DELETE FROM sessions WHERE user_id = ?1", userId);
}

void SqliteStoreTransaction::deleteSessionLine(const std::string& userId, std::int64_t signedInAtMs)
{
    // Renewals keep the sign-in time they descend from, so this removes a sign-in together with
    // its renewals and leaves the user's sign-ins from other times.
    auto remove = m_db->query("DELETE FROM sessions WHERE user_id = ?1 AND signed_in_at = ?2");
    remove->bind(1, userId);
    remove->bind(2, signedInAtMs);
    remove->run();
}

std::optional<PendingCode> SqliteStoreTransaction::pendingCode(const std::string& userId)
{
    auto query = m_db->query("SELECT code_hash, created_at, expires_at FROM verification_codes WHERE user_id = ?1");
    query->bind(1, userId);
    if (!query->step()) {
        return std::nullopt;
    }
    return PendingCode{query->blob(0), query->integer(1), query->integer(2)};
}

// Keeps at most one code per account: a new code overwrites the previous one, and attempts starts
// at 0 on both the insert and the update path.
void SqliteStoreTransaction::putCode(const std::string& userId, const PendingCode& code)
{
    auto upsert = m_db->query("INSERT INTO verification_codes (user_id, code_hash, created_at, expires_at, attempts) "
                              "VALUES (?1, ?2, ?3, ?4, 0) ON CONFLICT (user_id) DO UPDATE SET "
                              "code_hash = excluded.code_hash, created_at = excluded.created_at, "
                              "expires_at = excluded.expires_at, attempts = 0");
    upsert->bind(1, userId);
    upsert->bindBlob(2, code.codeHash);
    upsert->bind(3, code.createdAtMs);
    upsert->bind(4, code.expiresAtMs);
    upsert->run();
}

void SqliteStoreTransaction::deleteCode(const std::string& userId)
{
    runFor("DELETE FROM verification_codes WHERE user_id = ?1", userId);
}

CodeBudgetRecord SqliteStoreTransaction::codeBudget(const std::string& userId)
{
    auto query = m_db->query("SELECT failures, lockouts, locked_until FROM code_budgets WHERE user_id = ?1");
    query->bind(1, userId);
    if (!query->step()) {
        // An account without a row reads as all zeros, meaning no failures, no lockouts and no
        // wait, so callers need no separate case for it.
        return {};
    }
    return CodeBudgetRecord{query->integer(0), query->integer(1), query->integer(2)};
}

void SqliteStoreTransaction::putCodeBudget(const std::string& userId, const CodeBudgetRecord& budget)
{
    // Writes the counters as absolute values, not increments; the caller computes them from
    // codeBudget() within the same transaction so that no concurrent failure is lost.
    auto upsert = m_db->query("INSERT INTO code_budgets (user_id, failures, lockouts, locked_until) "
                              "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (user_id) DO UPDATE SET "
                              "failures = excluded.failures, lockouts = excluded.lockouts, "
                              "locked_until = excluded.locked_until");
    upsert->bind(1, userId);
    upsert->bind(2, budget.failures);
    upsert->bind(3, budget.lockouts);
    upsert->bind(4, budget.lockedUntilMs);
    upsert->run();
}

void SqliteStoreTransaction::deleteCodeBudget(const std::string& userId)
{
    runFor("DELETE FROM code_budgets WHERE user_id = ?1", userId);
}

std::optional<AttemptRecord> SqliteStoreTransaction::lockAttempts(const std::string& key)
{
    auto query =
        m_db->query("SELECT failures, locked_until, last_failure, forget_at FROM attempt_counters WHERE key = ?1");
    query->bind(1, key);
    if (!query->step()) {
        return std::nullopt;
    }
    // The values follow the field order of AttemptRecord, so the SELECT list and the struct must
    // change together.
    return AttemptRecord{query->integer(0), query->integer(1), query->integer(2), query->integer(3)};
}

void SqliteStoreTransaction::putAttempts(const std::string& key, const AttemptRecord& attempts)
{
    auto upsert = m_db->query("INSERT INTO attempt_counters (key, failures, locked_until, last_failure, forget_at) "
                              "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (key) DO UPDATE SET "
                              "failures = excluded.failures, locked_until = excluded.locked_until, "
                              "last_failure = excluded.last_failure, forget_at = excluded.forget_at");
    upsert->bind(1, key);
    upsert->bind(2, attempts.failures);
    upsert->bind(3, attempts.lockedUntilMs);
    upsert->bind(4, attempts.lastFailureMs);
    upsert->bind(5, attempts.forgetAtMs);
    upsert->run();
}

void SqliteStoreTransaction::deleteQuietAttempts(std::int64_t nowMs)
{
    // Both conditions must hold. At nowMs = 1000, a row with forget_at 900 and locked_until 1500
    // stays because its wait is still running; with locked_until 1000 it goes.
    auto forget = m_db->query("DELETE FROM attempt_counters WHERE forget_at < ?1 AND locked_until <= ?1");
    forget->bind(1, nowMs);
    forget->run();
}

} // namespace server
