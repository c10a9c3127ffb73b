/*
 * Runs the SQL steps of one rule over a single pooled connection held inside one transaction, for
 * accounts, sessions, verification codes, code budgets and attempt counters. A caller opens it,
 * takes the lock its rule needs, reads, decides, writes and commits last; leaving without the
 * commit rolls the writes back and frees the locks. Reads of sessions, codes and budgets lock
 * nothing themselves, so a rule that decides from them locks the account row first.
 */
#include "PgStoreTransaction.h"

#include "PgParams.h"
#include "PgRows.h"

namespace server {

namespace {

// Bound by both developer checks below, so they cannot disagree on which rol counts.
constexpr const char* developerRole = "DEV_ROLE";

} // namespace

// Under READ COMMITTED two instances could each see the other's developer still active; this
// lock (any fixed number) makes such changes take turns.
const char* const PgStoreTransaction::administrationLock = "SELECT pg_advisory_xact_lock(7415002)";

// The lease is declared before the transaction in the class, so BEGIN runs on a connection already
// held. Destruction goes the other way round: any ROLLBACK is sent before the connection returns
// to the pool.
PgStoreTransaction::PgStoreTransaction(PgPool& pool) : m_db(pool.acquire()), m_transaction(*m_db) {}

void PgStoreTransaction::commit()
{
    // The transaction counts as closed before COMMIT is sent, so the destructor sends no ROLLBACK
    // even when COMMIT throws.
    m_transaction.commit();
}

// The lock lasts until commit or rollback and has no unlock call. Take it before the developer
// checks: each READ COMMITTED statement has its own snapshot, so a check made after the wait sees
// what the previous holder committed.
void PgStoreTransaction::lockAdministration()
{
    m_db->run(administrationLock);
}

// Waits for any other holder of the row, then returns its newest committed values. With an unknown
// id the result is empty and nothing is locked.
std::optional<UserRecord> PgStoreTransaction::lockAccount(const std::string& id)
{
    return PgRows::firstUser(
        m_db->run("SELECT " + PgRows::userColumns + " FROM users WHERE id = $1 FOR UPDATE", PgParams().text(id)));
}

// Takes no lock, so the answer stays true until commit only while lockAdministration is held.
bool PgStoreTransaction::isActiveDeveloper(const std::string& id)
{
    return !m_db->run("SELECT 1 FROM users WHERE id = $1 AND rol = $2 AND estado = 1",
                      PgParams().text(id).text(developerRole))
                .empty();
}

// Sees this transaction's own uncommitted changes too, so a rule can change a role first, ask
// whether a developer remains, and roll back if none does.
bool PgStoreTransaction::anyActiveDeveloper()
{
    return !m_db->run("SELECT 1 FROM users WHERE rol = $1 AND estado = 1 LIMIT 1", PgParams().text(developerRole))
                .empty();
}

// RETURNING yields the row as changed, with the raised version, without a second read; an unknown
// id gives an empty result.
std::optional<UserRecord> PgStoreTransaction::updateRole(const std::string& id, const std::string& rol)
{
    return PgRows::firstUser(
        m_db->run("UPDATE users SET rol = $2, version = version + 1 WHERE id = $1 RETURNING " + PgRows::userColumns,
                  PgParams().text(id).text(rol)));
}

// The database computes the new value from the current row, 1 to 0 or 0 to 1, so no earlier read
// can make it stale.
std::optional<UserRecord> PgStoreTransaction::flipActive(const std::string& id)
{
    return PgRows::firstUser(m_db->run(
        "UPDATE users SET estado = 1 - estado, version = version + 1 WHERE id = $1 RETURNING " + PgRows::userColumns,
        PgParams().text(id)));
}

// AccountService::verify repeats these two changes on its own copy of the user; keep them in step.
void PgStoreTransaction::markVerified(const std::string& id)
{
    m_db->run("UPDATE users SET verificado = 1, version = version + 1 WHERE id = $1", PgParams().text(id));
}

std::optional<SessionRecord> PgStoreTransaction::session(const std::string& tokenHash)
{
    return PgRows::session(*m_db, tokenHash);
}

// session.user is not stored. signed_in_at is shared by all sessions renewed from one sign-in,
// which is how deleteSessionLine finds them.
void PgStoreTransaction::insertSession(const SessionRecord& session)
{
    m_db->run("INSERT INTO sessions (token_hash, user_id, expires_at, signed_in_at) VALUES ($1, $2, $3, $4)",
              PgParams()
                  .bytes(session.tokenHash)
                  .text(session.userId)
                  .integer(session.expiresAtMs)
                  .integer(session.signedInAtMs));
}

// Can only shorten a session: one ending at 5000 becomes 3000 when asked for 3000, but stays at
// 5000 when asked for 8000.
void PgStoreTransaction::endSessionBy(const std::string& tokenHash, std::int64_t expiresAtMs)
{
    m_db->run("UPDATE sessions SET expires_at = $2 WHERE token_hash = $1 AND expires_at > $2",
              PgParams().bytes(tokenHash).integer(expiresAtMs));
}

// A session ending exactly at nowMs goes too, matching AccountService::live, which needs a later
// end.
void PgStoreTransaction::deleteExpiredSessions(std::int64_t nowMs)
{
    m_db->run("DELETE FROM sessions WHERE expires_at <= $1", PgParams().integer(nowMs));
}

void PgStoreTransaction::deleteSessionsOf(const std::string& userId)
{
    m_db->run("DELETE FROM sessions WHERE user_id = $1", PgParams().text(userId));
}

void PgStoreTransaction::deleteSessionLine(const std::string& userId, std::int64_t signedInAtMs)
{
    m_db->run("DELETE FROM sessions WHERE user_id = $1 AND signed_in_at = $2",
              PgParams().text(userId).integer(signedInAtMs));
}

std::optional<PendingCode> PgStoreTransaction::pendingCode(const std::string& userId)
{
    const PgResult found = m_db->run(
        "SELECT code_hash, created_at, expires_at FROM verification_codes WHERE user_id = $1", PgParams().text(userId));
    if (found.empty()) {
        return std::nullopt;
    }
    // The fields are filled by position, so the SELECT list must keep this order.
    return PendingCode{found.bytes(0, 0), found.integer(0, 1), found.integer(0, 2)};
}

// An account has at most one code: a new one overwrites the old, which stops matching from then
// on.
void PgStoreTransaction::putCode(const std::string& userId, const PendingCode& code)
{
    m_db->run("INSERT INTO verification_codes (user_id, code_hash, created_at, expires_at, attempts) "
              "VALUES ($1, $2, $3, $4, 0) ON CONFLICT (user_id) DO UPDATE SET code_hash = excluded.code_hash, "
              "created_at = excluded.created_at, expires_at = excluded.expires_at, attempts = 0",
              PgParams().text(userId).bytes(code.codeHash).integer(code.createdAtMs).integer(code.expiresAtMs));
}

void PgStoreTransaction::deleteCode(const std::string& userId)
{
    m_db->run("DELETE FROM verification_codes WHERE user_id = $1", PgParams().text(userId));
}

CodeBudgetRecord PgStoreTransaction::codeBudget(const std::string& userId)
{
    const PgResult found = m_db->run("SELECT failures, lockouts, locked_until FROM code_budgets WHERE user_id = $1",
                                     PgParams().text(userId));
    if (found.empty()) {
        // No row means no failures recorded yet, so the caller gets a default record instead of an
        // error.
        return {};
    }
    return CodeBudgetRecord{found.integer(0, 0), found.integer(0, 1), found.integer(0, 2)};
}

// Writes totals, not increments. Without the account lock held since codeBudget, two guesses that
// both read 2 failures would both write 3.
void PgStoreTransaction::putCodeBudget(const std::string& userId, const CodeBudgetRecord& budget)
{
    m_db->run("INSERT INTO code_budgets (user_id, failures, lockouts, locked_until) VALUES ($1, $2, $3, $4) "
              "ON CONFLICT (user_id) DO UPDATE SET failures = excluded.failures, lockouts = excluded.lockouts, "
              "locked_until = excluded.locked_until",
              PgParams().text(userId).integer(budget.failures).integer(budget.lockouts).integer(budget.lockedUntilMs));
}

// Past lockouts go with the row, so the next lock is counted as a first one again.
void PgStoreTransaction::deleteCodeBudget(const std::string& userId)
{
    m_db->run("DELETE FROM code_budgets WHERE user_id = $1", PgParams().text(userId));
}

std::optional<AttemptRecord> PgStoreTransaction::lockAttempts(const std::string& key)
{
    // FOR UPDATE locks only a row that exists, so an empty one is made first: failures of one key
    // sent to several instances at once then count one after the other. Its last failure at 0
    // makes it count as quiet.
    m_db->run("INSERT INTO attempt_counters (key, failures, locked_until, last_failure, forget_at) "
              "VALUES ($1, 0, 0, 0, 0) ON CONFLICT (key) DO NOTHING",
              PgParams().text(key));
    const PgResult found =
        m_db->run("SELECT failures, locked_until, last_failure, forget_at FROM attempt_counters WHERE key = $1 "
                  "FOR UPDATE",
                  PgParams().text(key));
    if (found.empty()) {
        return std::nullopt;
    }
    return AttemptRecord{found.integer(0, 0), found.integer(0, 1), found.integer(0, 2), found.integer(0, 3)};
}

// Overwrites the whole counter, so the values should come from a record read under lockAttempts in
// this same transaction.
void PgStoreTransaction::putAttempts(const std::string& key, const AttemptRecord& attempts)
{
    m_db->run("INSERT INTO attempt_counters (key, failures, locked_until, last_failure, forget_at) "
              "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (key) DO UPDATE SET failures = excluded.failures, "
              "locked_until = excluded.locked_until, last_failure = excluded.last_failure, "
              "forget_at = excluded.forget_at",
              PgParams()
                  .text(key)
                  .integer(attempts.failures)
                  .integer(attempts.lockedUntilMs)
                  .integer(attempts.lastFailureMs)
                  .integer(attempts.forgetAtMs));
}

// A counter still locked is kept even when its forget time has passed. A row that lockAttempts
// made and nobody filled has 0 in both columns and goes at the next call.
void PgStoreTransaction::deleteQuietAttempts(std::int64_t nowMs)
{
    m_db->run("DELETE FROM attempt_counters WHERE forget_at < $1 AND locked_until <= $1", PgParams().integer(nowMs));
}

} // namespace server
