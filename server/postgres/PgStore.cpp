#include "PgStore.h"

#include "PgError.h"
#include "PgMigrations.h"
#include "PgTransaction.h"
#include "store/AuthMethodsColumn.h"

#include <sodium.h>

#include <algorithm>
#include <functional>

namespace server {

namespace {

const std::string userColumns = "id, nombre, correo, password_hash, rol, estado, verificado, created_at, version";

UserRecord readUser(const PgResult& rows, int row, int first = 0)
{
    UserRecord user;
    user.id = rows.text(row, first + 0);
    user.nombre = rows.text(row, first + 1);
    user.correo = rows.text(row, first + 2);
    user.passwordHash = rows.text(row, first + 3);
    user.rol = rows.text(row, first + 4);
    user.estado = rows.integer(row, first + 5) != 0;
    user.verificado = rows.integer(row, first + 6) != 0;
    user.createdAtMs = rows.integer(row, first + 7);
    user.version = rows.integer(row, first + 8);
    return user;
}

std::optional<UserRecord> firstUser(const PgResult& rows)
{
    if (rows.empty()) {
        return std::nullopt;
    }
    return readUser(rows, 0);
}

const std::string hostColumns = "id, owner, nombre, usuario, direccionip, port, password_sealed, img, estado, "
                                "created_at, version, seal_version, metodos_auth";

HostRecord readHost(const PgResult& rows, int row)
{
    HostRecord host;
    host.id = rows.text(row, 0);
    host.owner = rows.text(row, 1);
    host.fields.nombre = rows.text(row, 2);
    host.fields.usuario = rows.text(row, 3);
    host.fields.direccionip = rows.text(row, 4);
    host.fields.port = rows.integer(row, 5);
    host.fields.sealedPassword = rows.bytes(row, 6);
    host.fields.img = rows.text(row, 7);
    host.estado = rows.integer(row, 8) != 0;
    host.createdAtMs = rows.integer(row, 9);
    host.version = rows.integer(row, 10);
    host.fields.sealVersion = static_cast<int>(rows.integer(row, 11));
    host.fields.metodosAuth = AuthMethodsColumn::split(rows.text(row, 12));
    return host;
}

std::optional<HostRecord> firstHost(const PgResult& rows)
{
    if (rows.empty()) {
        return std::nullopt;
    }
    return readHost(rows, 0);
}

bool sameBytes(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

constexpr const char* developerRole = "DEV_ROLE";

// Administrator changes must never leave the database without an active developer. Instances
// check that inside their own transactions, which under READ COMMITTED could each see the other's
// developer still active; this lock (any fixed number) makes such changes take turns.
constexpr const char* adminLock = "SELECT pg_advisory_xact_lock(7415002)";

UserChange changeAsDeveloper(PgConnection& db, const std::string& id, const std::string& callerId,
                             const std::function<std::int64_t()>& update)
{
    db.run(adminLock);
    if (db.run("SELECT 1 FROM users WHERE id = $1 AND rol = $2 AND estado = 1",
               PgParams().text(callerId).text(developerRole))
            .empty()) {
        return {AdminChange::CallerNotDeveloper, std::nullopt};
    }
    if (update() == 0) {
        return {AdminChange::NotFound, std::nullopt};
    }
    if (db.run("SELECT 1 FROM users WHERE rol = $1 AND estado = 1 LIMIT 1", PgParams().text(developerRole)).empty()) {
        return {AdminChange::LastDeveloper, std::nullopt};
    }
    return {AdminChange::Done,
            firstUser(db.run("SELECT " + userColumns + " FROM users WHERE id = $1", PgParams().text(id)))};
}

void pruneSessions(PgConnection& db, std::int64_t nowMs)
{
    db.run("DELETE FROM sessions WHERE expires_at <= $1", PgParams().integer(nowMs));
}

// Takes the account's row lock for the rest of the transaction: code checks and new codes for
// one account then run one after the other on every instance, as they do in SQLite's single
// writer. False when there is no such account.
bool lockAccount(PgConnection& db, const std::string& userId)
{
    return !db.run("SELECT 1 FROM users WHERE id = $1 FOR UPDATE", PgParams().text(userId)).empty();
}

} // namespace

PgStore::PgStore(const std::string& url, const std::string& password, std::size_t maxConnections)
    : m_pool(url, password, maxConnections)
{
    auto db = m_pool.acquire();
    PgMigrations::apply(*db);
}

bool PgStore::createUser(const UserRecord& user, const PendingCode& code)
{
    auto db = m_pool.acquire();
    PgTransaction transaction(*db);
    const PgResult inserted =
        db->run("INSERT INTO users (id, nombre, correo, password_hash, rol, estado, verificado, created_at, version) "
                "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, 0) ON CONFLICT (correo) DO NOTHING",
                PgParams()
                    .text(user.id)
                    .text(user.nombre)
                    .text(user.correo)
                    .text(user.passwordHash)
                    .text(user.rol)
                    .integer(user.estado ? 1 : 0)
                    .integer(user.verificado ? 1 : 0)
                    .integer(user.createdAtMs));
    if (inserted.changes() == 0) {
        return false;
    }
    db->run("INSERT INTO verification_codes (user_id, code_hash, created_at, expires_at, attempts) "
            "VALUES ($1, $2, $3, $4, 0)",
            PgParams().text(user.id).bytes(code.codeHash).integer(code.createdAtMs).integer(code.expiresAtMs));
    transaction.commit();
    return true;
}

std::optional<UserRecord> PgStore::userById(const std::string& id)
{
    auto db = m_pool.acquire();
    return firstUser(db->run("SELECT " + userColumns + " FROM users WHERE id = $1", PgParams().text(id)));
}

std::optional<UserRecord> PgStore::userByCorreo(const std::string& correo)
{
    auto db = m_pool.acquire();
    return firstUser(db->run("SELECT " + userColumns + " FROM users WHERE correo = $1", PgParams().text(correo)));
}

std::vector<UserRecord> PgStore::usersWithoutRole()
{
    auto db = m_pool.acquire();
    const PgResult rows = db->run("SELECT " + userColumns + " FROM users WHERE rol = '' ORDER BY created_at, seq");
    std::vector<UserRecord> users;
    users.reserve(static_cast<std::size_t>(rows.rows()));
    for (int i = 0; i < rows.rows(); ++i) {
        users.push_back(readUser(rows, i));
    }
    return users;
}

UserChange PgStore::setRole(const std::string& id, const std::string& rol, const std::string& callerId)
{
    auto db = m_pool.acquire();
    PgTransaction transaction(*db);
    UserChange change = changeAsDeveloper(*db, id, callerId, [&] {
        return db->run("UPDATE users SET rol = $2, version = version + 1 WHERE id = $1", PgParams().text(id).text(rol))
            .changes();
    });
    if (change.outcome == AdminChange::Done) {
        transaction.commit();
    }
    return change;
}

std::optional<UserRecord> PgStore::rename(const std::string& id, const std::string& nombre)
{
    auto db = m_pool.acquire();
    return firstUser(
        db->run("UPDATE users SET nombre = $2, version = version + 1 WHERE id = $1 RETURNING " + userColumns,
                PgParams().text(id).text(nombre)));
}

UserChange PgStore::toggleActive(const std::string& id, const std::string& callerId)
{
    auto db = m_pool.acquire();
    PgTransaction transaction(*db);
    UserChange change = changeAsDeveloper(*db, id, callerId, [&] {
        return db->run("UPDATE users SET estado = 1 - estado, version = version + 1 WHERE id = $1", PgParams().text(id))
            .changes();
    });
    if (change.outcome != AdminChange::Done) {
        return change;
    }
    // A switched-off account is signed out everywhere at once, on every instance.
    if (change.user && !change.user->estado) {
        db->run("DELETE FROM sessions WHERE user_id = $1", PgParams().text(id));
    }
    transaction.commit();
    return change;
}

bool PgStore::grantRoleByCorreo(const std::string& correo, const std::string& rol)
{
    auto db = m_pool.acquire();
    PgTransaction transaction(*db);
    db->run(adminLock);
    const bool found = db->run("UPDATE users SET rol = $2, estado = 1, version = version + 1 WHERE correo = $1",
                               PgParams().text(correo).text(rol))
                           .changes() > 0;
    transaction.commit();
    return found;
}

void PgStore::addSession(const std::string& tokenHash, const std::string& userId, std::int64_t nowMs,
                         const SessionPolicy& policy)
{
    auto db = m_pool.acquire();
    PgTransaction transaction(*db);
    // Expired sessions of every account go whenever one is made: no sweeper needed on any instance.
    pruneSessions(*db, nowMs);
    db->run("INSERT INTO sessions (token_hash, user_id, expires_at, signed_in_at) VALUES ($1, $2, $3, $4)",
            PgParams()
                .bytes(tokenHash)
                .text(userId)
                .integer(nowMs + std::min(policy.ttlMs, policy.lifetimeMs))
                .integer(nowMs));
    transaction.commit();
}

std::optional<UserRecord> PgStore::renewSession(const std::string& oldTokenHash, const std::string& newTokenHash,
                                                std::int64_t nowMs, const SessionPolicy& policy)
{
    auto db = m_pool.acquire();
    PgTransaction transaction(*db);
    const PgResult found = db->run(
        "SELECT u.id, u.nombre, u.correo, u.password_hash, u.rol, u.estado, u.verificado, u.created_at, u.version, "
        "s.signed_in_at, s.expires_at FROM sessions s JOIN users u ON u.id = s.user_id "
        "WHERE s.token_hash = $1 AND s.expires_at > $2 AND s.signed_in_at > $3 AND u.estado = 1",
        PgParams().bytes(oldTokenHash).integer(nowMs).integer(nowMs - policy.lifetimeMs));
    if (found.empty()) {
        return std::nullopt;
    }
    UserRecord user = readUser(found, 0);
    const std::int64_t signedInAt = found.integer(0, 9);
    const std::int64_t oldExpiry = found.integer(0, 10);
    pruneSessions(*db, nowMs);
    db->run("INSERT INTO sessions (token_hash, user_id, expires_at, signed_in_at) VALUES ($1, $2, $3, $4)",
            PgParams()
                .bytes(newTokenHash)
                .text(user.id)
                .integer(std::min(nowMs + policy.ttlMs, signedInAt + policy.lifetimeMs))
                .integer(signedInAt));
    if (oldExpiry > nowMs + policy.graceMs) {
        db->run("UPDATE sessions SET expires_at = $2 WHERE token_hash = $1 AND expires_at > $2",
                PgParams().bytes(oldTokenHash).integer(nowMs + policy.graceMs));
    }
    transaction.commit();
    return user;
}

std::optional<UserRecord> PgStore::userForSession(const std::string& tokenHash, std::int64_t nowMs,
                                                  const SessionPolicy& policy)
{
    auto db = m_pool.acquire();
    const PgResult found = db->run(
        "SELECT u.id, u.nombre, u.correo, u.password_hash, u.rol, u.estado, u.verificado, u.created_at, u.version, "
        "u.hosts_version FROM sessions s JOIN users u ON u.id = s.user_id "
        "WHERE s.token_hash = $1 AND s.expires_at > $2 AND s.signed_in_at > $3 AND u.estado = 1",
        PgParams().bytes(tokenHash).integer(nowMs).integer(nowMs - policy.lifetimeMs));
    if (found.empty()) {
        return std::nullopt;
    }
    UserRecord user = readUser(found, 0);
    user.hostsVersion = found.integer(0, 9);
    return user;
}

std::optional<std::int64_t> PgStore::issueCode(const std::string& userId, const PendingCode& code,
                                               std::int64_t cooldownMs)
{
    auto db = m_pool.acquire();
    PgTransaction transaction(*db);
    lockAccount(*db, userId);
    const PgResult last =
        db->run("SELECT created_at FROM verification_codes WHERE user_id = $1", PgParams().text(userId));
    if (!last.empty()) {
        const std::int64_t readyAt = last.integer(0, 0) + cooldownMs;
        if (readyAt > code.createdAtMs) {
            return readyAt - code.createdAtMs;
        }
    }
    db->run("INSERT INTO verification_codes (user_id, code_hash, created_at, expires_at, attempts) "
            "VALUES ($1, $2, $3, $4, 0) ON CONFLICT (user_id) DO UPDATE SET code_hash = excluded.code_hash, "
            "created_at = excluded.created_at, expires_at = excluded.expires_at, attempts = 0",
            PgParams().text(userId).bytes(code.codeHash).integer(code.createdAtMs).integer(code.expiresAtMs));
    transaction.commit();
    return std::nullopt;
}

void PgStore::withdrawCode(const std::string& userId, const std::string& codeHash)
{
    auto db = m_pool.acquire();
    db->run("DELETE FROM verification_codes WHERE user_id = $1 AND code_hash = $2",
            PgParams().text(userId).bytes(codeHash));
}

CodeOutcome PgStore::checkCode(const std::string& userId, const std::string& codeHash, std::int64_t nowMs,
                               const CodeBudget& budget)
{
    auto db = m_pool.acquire();
    // The account's row lock is held from reading the budget to writing it, so parallel guesses
    // sent to different instances cannot slip past the limit.
    PgTransaction transaction(*db);
    if (!lockAccount(*db, userId)) {
        return {CodeCheck::NoCode, 0};
    }
    std::int64_t failures = 0;
    std::int64_t lockouts = 0;
    {
        const PgResult spent = db->run("SELECT failures, lockouts, locked_until FROM code_budgets WHERE user_id = $1",
                                       PgParams().text(userId));
        if (!spent.empty()) {
            failures = spent.integer(0, 0);
            lockouts = spent.integer(0, 1);
            const std::int64_t lockedUntil = spent.integer(0, 2);
            if (lockedUntil > nowMs) {
                return {CodeCheck::TooManyAttempts, lockedUntil - nowMs};
            }
        }
    }
    const PgResult pending =
        db->run("SELECT code_hash, expires_at FROM verification_codes WHERE user_id = $1", PgParams().text(userId));
    if (pending.empty()) {
        return {CodeCheck::NoCode, 0};
    }
    if (pending.integer(0, 1) <= nowMs) {
        return {CodeCheck::Expired, 0};
    }
    if (!sameBytes(pending.bytes(0, 0), codeHash)) {
        // The budget is spent by this failure: the account waits, longer each time, and starts
        // a fresh budget afterwards. A new code changes none of this.
        ++failures;
        std::int64_t lockedUntil = 0;
        if (failures >= budget.attempts) {
            ++lockouts;
            failures = 0;
            lockedUntil = nowMs + budget.lockFor(lockouts);
        }
        db->run("INSERT INTO code_budgets (user_id, failures, lockouts, locked_until) VALUES ($1, $2, $3, $4) "
                "ON CONFLICT (user_id) DO UPDATE SET failures = excluded.failures, lockouts = excluded.lockouts, "
                "locked_until = excluded.locked_until",
                PgParams().text(userId).integer(failures).integer(lockouts).integer(lockedUntil));
        transaction.commit();
        return {CodeCheck::WrongCode, 0};
    }
    db->run("UPDATE users SET verificado = 1, version = version + 1 WHERE id = $1", PgParams().text(userId));
    db->run("DELETE FROM verification_codes WHERE user_id = $1", PgParams().text(userId));
    db->run("DELETE FROM code_budgets WHERE user_id = $1", PgParams().text(userId));
    transaction.commit();
    return {CodeCheck::Verified, 0};
}

void PgStore::createHost(const HostRecord& host)
{
    auto db = m_pool.acquire();
    db->run("INSERT INTO hosts (id, owner, nombre, usuario, direccionip, port, password_sealed, img, estado, "
            "created_at, version, seal_version, metodos_auth) "
            "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, 0, $11, NULLIF($12, ''))",
            PgParams()
                .text(host.id)
                .text(host.owner)
                .text(host.fields.nombre)
                .text(host.fields.usuario)
                .text(host.fields.direccionip)
                .integer(host.fields.port)
                .bytes(host.fields.sealedPassword)
                .text(host.fields.img)
                .integer(host.estado ? 1 : 0)
                .integer(host.createdAtMs)
                .integer(host.fields.sealVersion)
                .text(AuthMethodsColumn::joined(host.fields.metodosAuth)));
}

std::vector<HostRecord> PgStore::hostsOf(const std::string& owner)
{
    auto db = m_pool.acquire();
    const PgResult rows = db->run("SELECT " + hostColumns + " FROM hosts WHERE owner = $1 ORDER BY created_at, seq",
                                  PgParams().text(owner));
    std::vector<HostRecord> hosts;
    hosts.reserve(static_cast<std::size_t>(rows.rows()));
    for (int i = 0; i < rows.rows(); ++i) {
        hosts.push_back(readHost(rows, i));
    }
    return hosts;
}

std::optional<HostRecord> PgStore::hostById(const std::string& id)
{
    auto db = m_pool.acquire();
    return firstHost(db->run("SELECT " + hostColumns + " FROM hosts WHERE id = $1", PgParams().text(id)));
}

std::optional<HostRecord> PgStore::updateHost(const std::string& id, const std::string& owner, const HostFields& fields,
                                              bool keepMetodosAuth)
{
    auto db = m_pool.acquire();
    // One statement checks the owner, writes and reads back: atomic without a transaction.
    return firstHost(db->run("UPDATE hosts SET nombre = $3, usuario = $4, direccionip = $5, port = $6, "
                             "password_sealed = $7, img = $8, seal_version = $9, metodos_auth = CASE WHEN $11::INTEGER "
                             "= 1 THEN metodos_auth ELSE NULLIF($10, '') END, "
                             "version = version + 1 "
                             "WHERE id = $1 AND owner = $2 RETURNING " +
                                 hostColumns,
                             PgParams()
                                 .text(id)
                                 .text(owner)
                                 .text(fields.nombre)
                                 .text(fields.usuario)
                                 .text(fields.direccionip)
                                 .integer(fields.port)
                                 .bytes(fields.sealedPassword)
                                 .text(fields.img)
                                 .integer(fields.sealVersion)
                                 .text(AuthMethodsColumn::joined(fields.metodosAuth))
                                 .integer(keepMetodosAuth ? 1 : 0)));
}

bool PgStore::deleteHost(const std::string& id, const std::string& owner)
{
    auto db = m_pool.acquire();
    return db->run("DELETE FROM hosts WHERE id = $1 AND owner = $2", PgParams().text(id).text(owner)).changes() > 0;
}

bool PgStore::resealHost(const std::string& id, const std::string& owner, const std::string& oldSealed,
                         const std::string& newSealed)
{
    auto db = m_pool.acquire();
    return db->run("UPDATE hosts SET password_sealed = $4, seal_version = 2 "
                   "WHERE id = $1 AND owner = $2 AND password_sealed = $3 AND seal_version = 1",
                   PgParams().text(id).text(owner).bytes(oldSealed).bytes(newSealed))
               .changes() > 0;
}

std::int64_t PgStore::attemptWait(const std::string& key, std::int64_t nowMs)
{
    auto db = m_pool.acquire();
    const PgResult found = db->run("SELECT locked_until FROM attempt_counters WHERE key = $1", PgParams().text(key));
    return found.empty() ? 0 : std::max<std::int64_t>(0, found.integer(0, 0) - nowMs);
}

void PgStore::attemptFailed(const std::string& key, std::int64_t nowMs, const AttemptRule& rule)
{
    auto db = m_pool.acquire();
    PgTransaction transaction(*db);
    // Keys quiet for long enough go, so a spray of made-up addresses leaves nothing lasting.
    db->run("DELETE FROM attempt_counters WHERE forget_at < $1 AND locked_until <= $1", PgParams().integer(nowMs));
    // The row exists from here on, and FOR UPDATE makes failures of one key sent to several
    // instances at once count one after the other.
    db->run("INSERT INTO attempt_counters (key, failures, locked_until, last_failure, forget_at) "
            "VALUES ($1, 0, 0, $2, $2) ON CONFLICT (key) DO NOTHING",
            PgParams().text(key).integer(nowMs));
    const PgResult row =
        db->run("SELECT failures, last_failure FROM attempt_counters WHERE key = $1 FOR UPDATE", PgParams().text(key));
    std::int64_t failures = 0;
    if (!row.empty() && nowMs - row.integer(0, 1) <= rule.forgetAfterMs) {
        failures = row.integer(0, 0);
    }
    ++failures;
    const std::int64_t wait = rule.waitAfter(failures);
    db->run("UPDATE attempt_counters SET failures = $2, locked_until = $3, last_failure = $4, forget_at = $5 "
            "WHERE key = $1",
            PgParams()
                .text(key)
                .integer(failures)
                .integer(wait > 0 ? nowMs + wait : 0)
                .integer(nowMs)
                .integer(nowMs + rule.forgetAfterMs));
    transaction.commit();
}

void PgStore::attemptSucceeded(const std::string& key)
{
    auto db = m_pool.acquire();
    db->run("DELETE FROM attempt_counters WHERE key = $1", PgParams().text(key));
}

std::optional<std::string> PgStore::setting(const std::string& key)
{
    auto db = m_pool.acquire();
    const PgResult found = db->run("SELECT value FROM settings WHERE key = $1", PgParams().text(key));
    if (found.empty()) {
        return std::nullopt;
    }
    return found.text(0, 0);
}

void PgStore::putSetting(const std::string& key, const std::string& value)
{
    auto db = m_pool.acquire();
    db->run("INSERT INTO settings (key, value) VALUES ($1, $2) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
            PgParams().text(key).text(value));
}

RequestKeyBinding PgStore::bindRequestKey(const std::string& owner, const std::string& requestKey,
                                          const std::string& hostId, std::int64_t nowMs, std::int64_t oldestMs)
{
    auto db = m_pool.acquire();
    db->run("DELETE FROM request_keys WHERE created_at < $1", PgParams().integer(oldestMs));
    // An instance binding the same key at this moment makes this insert wait for its commit and
    // then do nothing; the select after it (a statement of its own) then sees that instance's row.
    db->run("INSERT INTO request_keys (owner, request_key, host_id, created_at) VALUES ($1, $2, $3, $4) "
            "ON CONFLICT (owner, request_key) DO NOTHING",
            PgParams().text(owner).text(requestKey).text(hostId).integer(nowMs));
    const PgResult bound = db->run("SELECT host_id, made FROM request_keys WHERE owner = $1 AND request_key = $2",
                                   PgParams().text(owner).text(requestKey));
    if (bound.empty()) {
        // Only a key older than the oldest kept is ever forgotten, and this one was just written.
        throw PgError("XX000", "request key vanished after it was bound");
    }
    return RequestKeyBinding{bound.text(0, 0), bound.integer(0, 1) != 0};
}

void PgStore::requestKeyMade(const std::string& owner, const std::string& requestKey)
{
    auto db = m_pool.acquire();
    db->run("UPDATE request_keys SET made = 1 WHERE owner = $1 AND request_key = $2",
            PgParams().text(owner).text(requestKey));
}

std::int64_t PgStore::hostCount(const std::string& owner)
{
    auto db = m_pool.acquire();
    return db->run("SELECT COUNT(*) FROM hosts WHERE owner = $1", PgParams().text(owner)).integer(0, 0);
}

} // namespace server
