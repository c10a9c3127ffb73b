#include "SqliteStore.h"

#include "SqliteError.h"
#include "SqliteMigrations.h"
#include "SqliteTransaction.h"
#include "store/AuthMethodsColumn.h"

#include <sodium.h>

#include <algorithm>
#include <functional>

namespace server {

namespace {

constexpr const char* userColumns =
    "SELECT id, nombre, correo, password_hash, rol, estado, verificado, created_at, version FROM users ";

UserRecord readUser(const SqliteStatement& row)
{
    UserRecord user;
    user.id = row.text(0);
    user.nombre = row.text(1);
    user.correo = row.text(2);
    user.passwordHash = row.text(3);
    user.rol = row.text(4);
    user.estado = row.integer(5) != 0;
    user.verificado = row.integer(6) != 0;
    user.createdAtMs = row.integer(7);
    user.version = row.integer(8);
    return user;
}

std::optional<UserRecord> selectUser(SqliteConnection& db, const std::string& id)
{
    auto query = db.query(std::string(userColumns) + "WHERE id = ?1");
    query->bind(1, id);
    if (!query->step()) {
        return std::nullopt;
    }
    return readUser(*query);
}

constexpr const char* hostColumns = "SELECT id, owner, nombre, usuario, direccionip, port, password_sealed, img, "
                                    "estado, created_at, version, seal_version, metodos_auth FROM hosts ";

HostRecord readHost(const SqliteStatement& row)
{
    HostRecord host;
    host.id = row.text(0);
    host.owner = row.text(1);
    host.fields.nombre = row.text(2);
    host.fields.usuario = row.text(3);
    host.fields.direccionip = row.text(4);
    host.fields.port = row.integer(5);
    host.fields.sealedPassword = row.blob(6);
    host.fields.img = row.text(7);
    host.estado = row.integer(8) != 0;
    host.createdAtMs = row.integer(9);
    host.version = row.integer(10);
    host.fields.sealVersion = static_cast<int>(row.integer(11));
    host.fields.metodosAuth = AuthMethodsColumn::split(row.text(12));
    return host;
}

std::optional<HostRecord> selectHost(SqliteConnection& db, const std::string& id)
{
    auto query = db.query(std::string(hostColumns) + "WHERE id = ?1");
    query->bind(1, id);
    if (!query->step()) {
        return std::nullopt;
    }
    return readHost(*query);
}

bool sameBytes(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

constexpr const char* developerRole = "DEV_ROLE";

bool isActiveDeveloper(SqliteConnection& db, const std::string& id)
{
    auto query = db.query("SELECT 1 FROM users WHERE id = ?1 AND rol = ?2 AND estado = 1");
    query->bind(1, id);
    query->bind(2, std::string_view(developerRole));
    return query->step();
}

bool anyActiveDeveloper(SqliteConnection& db)
{
    auto query = db.query("SELECT 1 FROM users WHERE rol = ?1 AND estado = 1 LIMIT 1");
    query->bind(1, std::string_view(developerRole));
    return query->step();
}

// An administrator's change to account `id`, made by `update` inside the caller's transaction and
// checked around it: the caller must still be an active developer, the account must exist, and
// an active developer must remain. Only a Done outcome may be committed.
UserChange changeAsDeveloper(SqliteConnection& db, const std::string& id, const std::string& callerId,
                             const std::function<void()>& update)
{
    if (!isActiveDeveloper(db, callerId)) {
        return {AdminChange::CallerNotDeveloper, std::nullopt};
    }
    update();
    if (db.changes() == 0) {
        return {AdminChange::NotFound, std::nullopt};
    }
    if (!anyActiveDeveloper(db)) {
        return {AdminChange::LastDeveloper, std::nullopt};
    }
    return {AdminChange::Done, selectUser(db, id)};
}

void pruneSessions(SqliteConnection& db, std::int64_t nowMs)
{
    auto prune = db.query("DELETE FROM sessions WHERE expires_at <= ?1");
    prune->bind(1, nowMs);
    prune->run();
}

} // namespace

SqliteStore::SqliteStore(const std::string& path) : m_pool(path)
{
    auto db = m_pool.acquire();
    SqliteMigrations::apply(*db);
}

bool SqliteStore::createUser(const UserRecord& user, const PendingCode& code)
{
    auto db = m_pool.acquire();
    SqliteTransaction transaction(*db);
    {
        auto taken = db->query("SELECT 1 FROM users WHERE correo = ?1");
        taken->bind(1, user.correo);
        if (taken->step()) {
            return false;
        }
    }
    {
        auto insert = db->query("INSERT INTO users (id, nombre, correo, password_hash, rol, estado, verificado, "
                                "created_at, version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 0)");
        insert->bind(1, user.id);
        insert->bind(2, user.nombre);
        insert->bind(3, user.correo);
        insert->bind(4, user.passwordHash);
        insert->bind(5, user.rol);
        insert->bind(6, std::int64_t{user.estado ? 1 : 0});
        insert->bind(7, std::int64_t{user.verificado ? 1 : 0});
        insert->bind(8, user.createdAtMs);
        insert->run();
    }
    {
        auto insert = db->query("INSERT INTO verification_codes (user_id, code_hash, created_at, expires_at, "
                                "attempts) VALUES (?1, ?2, ?3, ?4, 0)");
        insert->bind(1, user.id);
        insert->bindBlob(2, code.codeHash);
        insert->bind(3, code.createdAtMs);
        insert->bind(4, code.expiresAtMs);
        insert->run();
    }
    transaction.commit();
    return true;
}

std::optional<UserRecord> SqliteStore::userById(const std::string& id)
{
    auto db = m_pool.acquire();
    return selectUser(*db, id);
}

std::optional<UserRecord> SqliteStore::userByCorreo(const std::string& correo)
{
    auto db = m_pool.acquire();
    auto query = db->query(std::string(userColumns) + "WHERE correo = ?1");
    query->bind(1, correo);
    if (!query->step()) {
        return std::nullopt;
    }
    return readUser(*query);
}

std::vector<UserRecord> SqliteStore::usersWithoutRole()
{
    auto db = m_pool.acquire();
    // Ids are random: records made within the same millisecond keep the order they were made in.
    auto query = db->query(std::string(userColumns) + "WHERE rol = '' ORDER BY created_at, rowid");
    std::vector<UserRecord> users;
    while (query->step()) {
        users.push_back(readUser(*query));
    }
    return users;
}

std::optional<UserRecord> SqliteStore::updateUser(const std::string& id, const char* sql, const std::string& value)
{
    auto db = m_pool.acquire();
    SqliteTransaction transaction(*db);
    {
        auto update = db->query(sql);
        update->bind(1, id);
        update->bind(2, value);
        update->run();
    }
    if (db->changes() == 0) {
        return std::nullopt;
    }
    auto user = selectUser(*db, id);
    transaction.commit();
    return user;
}

UserChange SqliteStore::setRole(const std::string& id, const std::string& rol, const std::string& callerId)
{
    auto db = m_pool.acquire();
    SqliteTransaction transaction(*db);
    UserChange change = changeAsDeveloper(*db, id, callerId, [&] {
        auto update = db->query("UPDATE users SET rol = ?2, version = version + 1 WHERE id = ?1");
        update->bind(1, id);
        update->bind(2, rol);
        update->run();
    });
    if (change.outcome == AdminChange::Done) {
        transaction.commit();
    }
    return change;
}

std::optional<UserRecord> SqliteStore::rename(const std::string& id, const std::string& nombre)
{
    return updateUser(id, "UPDATE users SET nombre = ?2, version = version + 1 WHERE id = ?1", nombre);
}

UserChange SqliteStore::toggleActive(const std::string& id, const std::string& callerId)
{
    auto db = m_pool.acquire();
    SqliteTransaction transaction(*db);
    UserChange change = changeAsDeveloper(*db, id, callerId, [&] {
        auto update = db->query("UPDATE users SET estado = 1 - estado, version = version + 1 WHERE id = ?1");
        update->bind(1, id);
        update->run();
    });
    if (change.outcome != AdminChange::Done) {
        return change;
    }
    // A switched-off account is signed out everywhere at once.
    if (change.user && !change.user->estado) {
        auto end = db->query("DELETE FROM sessions WHERE user_id = ?1");
        end->bind(1, id);
        end->run();
    }
    transaction.commit();
    return change;
}

bool SqliteStore::grantRoleByCorreo(const std::string& correo, const std::string& rol)
{
    auto db = m_pool.acquire();
    SqliteTransaction transaction(*db);
    {
        auto update = db->query("UPDATE users SET rol = ?2, estado = 1, version = version + 1 WHERE correo = ?1");
        update->bind(1, correo);
        update->bind(2, rol);
        update->run();
    }
    const bool found = db->changes() > 0;
    transaction.commit();
    return found;
}

void SqliteStore::addSession(const std::string& tokenHash, const std::string& userId, std::int64_t nowMs,
                             const SessionPolicy& policy)
{
    auto db = m_pool.acquire();
    SqliteTransaction transaction(*db);
    // Expired sessions of every account go whenever one is made: the table stays small without a
    // sweeper thread, and the index on expires_at keeps this cheap.
    pruneSessions(*db, nowMs);
    {
        auto insert =
            db->query("INSERT INTO sessions (token_hash, user_id, expires_at, signed_in_at) VALUES (?1, ?2, ?3, ?4)");
        insert->bindBlob(1, tokenHash);
        insert->bind(2, userId);
        insert->bind(3, nowMs + std::min(policy.ttlMs, policy.lifetimeMs));
        insert->bind(4, nowMs);
        insert->run();
    }
    transaction.commit();
}

std::optional<UserRecord> SqliteStore::renewSession(const std::string& oldTokenHash, const std::string& newTokenHash,
                                                    std::int64_t nowMs, const SessionPolicy& policy)
{
    auto db = m_pool.acquire();
    SqliteTransaction transaction(*db);
    std::optional<UserRecord> user;
    std::int64_t signedInAt = 0;
    std::int64_t oldExpiry = 0;
    {
        auto query = db->query("SELECT u.id, u.nombre, u.correo, u.password_hash, u.rol, u.estado, u.verificado, "
                               "u.created_at, u.version, s.signed_in_at, s.expires_at FROM sessions s "
                               "JOIN users u ON u.id = s.user_id WHERE s.token_hash = ?1 AND s.expires_at > ?2 "
                               "AND s.signed_in_at > ?3 AND u.estado = 1");
        query->bindBlob(1, oldTokenHash);
        query->bind(2, nowMs);
        query->bind(3, nowMs - policy.lifetimeMs);
        if (!query->step()) {
            return std::nullopt;
        }
        user = readUser(*query);
        signedInAt = query->integer(9);
        oldExpiry = query->integer(10);
    }
    pruneSessions(*db, nowMs);
    {
        auto insert =
            db->query("INSERT INTO sessions (token_hash, user_id, expires_at, signed_in_at) VALUES (?1, ?2, ?3, ?4)");
        insert->bindBlob(1, newTokenHash);
        insert->bind(2, user->id);
        insert->bind(3, std::min(nowMs + policy.ttlMs, signedInAt + policy.lifetimeMs));
        insert->bind(4, signedInAt);
        insert->run();
    }
    if (oldExpiry > nowMs + policy.graceMs) {
        auto retire = db->query("UPDATE sessions SET expires_at = ?2 WHERE token_hash = ?1");
        retire->bindBlob(1, oldTokenHash);
        retire->bind(2, nowMs + policy.graceMs);
        retire->run();
    }
    transaction.commit();
    return user;
}

std::optional<UserRecord> SqliteStore::userForSession(const std::string& tokenHash, std::int64_t nowMs,
                                                      const SessionPolicy& policy)
{
    auto db = m_pool.acquire();
    auto query = db->query("SELECT u.id, u.nombre, u.correo, u.password_hash, u.rol, u.estado, u.verificado, "
                           "u.created_at, u.version, u.hosts_version FROM sessions s JOIN users u ON u.id = s.user_id "
                           "WHERE s.token_hash = ?1 AND s.expires_at > ?2 AND s.signed_in_at > ?3 AND u.estado = 1");
    query->bindBlob(1, tokenHash);
    query->bind(2, nowMs);
    query->bind(3, nowMs - policy.lifetimeMs);
    if (!query->step()) {
        return std::nullopt;
    }
    UserRecord user = readUser(*query);
    user.hostsVersion = query->integer(9);
    return user;
}

std::optional<std::int64_t> SqliteStore::issueCode(const std::string& userId, const PendingCode& code,
                                                   std::int64_t cooldownMs)
{
    auto db = m_pool.acquire();
    SqliteTransaction transaction(*db);
    {
        auto last = db->query("SELECT created_at FROM verification_codes WHERE user_id = ?1");
        last->bind(1, userId);
        if (last->step()) {
            const std::int64_t readyAt = last->integer(0) + cooldownMs;
            if (readyAt > code.createdAtMs) {
                return readyAt - code.createdAtMs;
            }
        }
    }
    {
        auto upsert = db->query("INSERT INTO verification_codes (user_id, code_hash, created_at, expires_at, attempts) "
                                "VALUES (?1, ?2, ?3, ?4, 0) ON CONFLICT (user_id) DO UPDATE SET "
                                "code_hash = excluded.code_hash, created_at = excluded.created_at, "
                                "expires_at = excluded.expires_at, attempts = 0");
        upsert->bind(1, userId);
        upsert->bindBlob(2, code.codeHash);
        upsert->bind(3, code.createdAtMs);
        upsert->bind(4, code.expiresAtMs);
        upsert->run();
    }
    transaction.commit();
    return std::nullopt;
}

void SqliteStore::withdrawCode(const std::string& userId, const std::string& codeHash)
{
    auto db = m_pool.acquire();
    auto remove = db->query("DELETE FROM verification_codes WHERE user_id = ?1 AND code_hash = ?2");
    remove->bind(1, userId);
    remove->bindBlob(2, codeHash);
    remove->run();
}

CodeOutcome SqliteStore::checkCode(const std::string& userId, const std::string& codeHash, std::int64_t nowMs,
                                   const CodeBudget& budget)
{
    auto db = m_pool.acquire();
    // One transaction holds the write lock from reading the budget to writing it, so parallel
    // guesses cannot slip past the limit.
    SqliteTransaction transaction(*db);
    std::int64_t failures = 0;
    std::int64_t lockouts = 0;
    {
        auto spent = db->query("SELECT failures, lockouts, locked_until FROM code_budgets WHERE user_id = ?1");
        spent->bind(1, userId);
        if (spent->step()) {
            failures = spent->integer(0);
            lockouts = spent->integer(1);
            const std::int64_t lockedUntil = spent->integer(2);
            if (lockedUntil > nowMs) {
                return {CodeCheck::TooManyAttempts, lockedUntil - nowMs};
            }
        }
    }
    std::string storedHash;
    std::int64_t expiresAt = 0;
    {
        auto pending = db->query("SELECT code_hash, expires_at FROM verification_codes WHERE user_id = ?1");
        pending->bind(1, userId);
        if (!pending->step()) {
            return {CodeCheck::NoCode, 0};
        }
        storedHash = pending->blob(0);
        expiresAt = pending->integer(1);
    }
    if (expiresAt <= nowMs) {
        return {CodeCheck::Expired, 0};
    }
    if (!sameBytes(storedHash, codeHash)) {
        // The budget is spent by this failure: the account waits, longer each time, and starts
        // a fresh budget afterwards. A new code changes none of this.
        ++failures;
        std::int64_t lockedUntil = 0;
        if (failures >= budget.attempts) {
            ++lockouts;
            failures = 0;
            lockedUntil = nowMs + budget.lockFor(lockouts);
        }
        auto count = db->query("INSERT INTO code_budgets (user_id, failures, lockouts, locked_until) "
                               "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (user_id) DO UPDATE SET "
                               "failures = excluded.failures, lockouts = excluded.lockouts, "
                               "locked_until = excluded.locked_until");
        count->bind(1, userId);
        count->bind(2, failures);
        count->bind(3, lockouts);
        count->bind(4, lockedUntil);
        count->run();
        transaction.commit();
        return {CodeCheck::WrongCode, 0};
    }
    {
        auto verify = db->query("UPDATE users SET verificado = 1, version = version + 1 WHERE id = ?1");
        verify->bind(1, userId);
        verify->run();
    }
    {
        auto consume = db->query("DELETE FROM verification_codes WHERE user_id = ?1");
        consume->bind(1, userId);
        consume->run();
    }
    {
        auto forget = db->query("DELETE FROM code_budgets WHERE user_id = ?1");
        forget->bind(1, userId);
        forget->run();
    }
    transaction.commit();
    return {CodeCheck::Verified, 0};
}

void SqliteStore::createHost(const HostRecord& host)
{
    auto db = m_pool.acquire();
    auto insert = db->query("INSERT INTO hosts (id, owner, nombre, usuario, direccionip, port, password_sealed, img, "
                            "estado, created_at, version, seal_version, metodos_auth) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 0, ?11, NULLIF(?12, ''))");
    insert->bind(1, host.id);
    insert->bind(2, host.owner);
    insert->bind(3, host.fields.nombre);
    insert->bind(4, host.fields.usuario);
    insert->bind(5, host.fields.direccionip);
    insert->bind(6, host.fields.port);
    insert->bindBlob(7, host.fields.sealedPassword);
    insert->bind(8, host.fields.img);
    insert->bind(9, std::int64_t{host.estado ? 1 : 0});
    insert->bind(10, host.createdAtMs);
    insert->bind(11, std::int64_t{host.fields.sealVersion});
    insert->bind(12, AuthMethodsColumn::joined(host.fields.metodosAuth));
    insert->run();
}

std::vector<HostRecord> SqliteStore::hostsOf(const std::string& owner)
{
    auto db = m_pool.acquire();
    // Ids are random: records made within the same millisecond keep the order they were made in.
    auto query = db->query(std::string(hostColumns) + "WHERE owner = ?1 ORDER BY created_at, rowid");
    query->bind(1, owner);
    std::vector<HostRecord> hosts;
    while (query->step()) {
        hosts.push_back(readHost(*query));
    }
    return hosts;
}

std::optional<HostRecord> SqliteStore::hostById(const std::string& id)
{
    auto db = m_pool.acquire();
    return selectHost(*db, id);
}

std::optional<HostRecord> SqliteStore::updateHost(const std::string& id, const std::string& owner,
                                                  const HostFields& fields, bool keepMetodosAuth)
{
    auto db = m_pool.acquire();
    SqliteTransaction transaction(*db);
    {
        auto update = db->query("UPDATE hosts SET nombre = ?3, usuario = ?4, direccionip = ?5, port = ?6, "
                                "password_sealed = ?7, img = ?8, seal_version = ?9, metodos_auth = CASE WHEN ?11 = 1 "
                                "THEN metodos_auth ELSE NULLIF(?10, '') END, "
                                "version = version + 1 "
                                "WHERE id = ?1 AND owner = ?2");
        update->bind(1, id);
        update->bind(2, owner);
        update->bind(3, fields.nombre);
        update->bind(4, fields.usuario);
        update->bind(5, fields.direccionip);
        update->bind(6, fields.port);
        update->bindBlob(7, fields.sealedPassword);
        update->bind(8, fields.img);
        update->bind(9, std::int64_t{fields.sealVersion});
        update->bind(10, AuthMethodsColumn::joined(fields.metodosAuth));
        update->bind(11, std::int64_t{keepMetodosAuth ? 1 : 0});
        update->run();
    }
    if (db->changes() == 0) {
        return std::nullopt;
    }
    auto host = selectHost(*db, id);
    transaction.commit();
    return host;
}

bool SqliteStore::deleteHost(const std::string& id, const std::string& owner)
{
    auto db = m_pool.acquire();
    auto remove = db->query("DELETE FROM hosts WHERE id = ?1 AND owner = ?2");
    remove->bind(1, id);
    remove->bind(2, owner);
    remove->run();
    return db->changes() > 0;
}

bool SqliteStore::resealHost(const std::string& id, const std::string& owner, const std::string& oldSealed,
                             const std::string& newSealed)
{
    auto db = m_pool.acquire();
    auto update = db->query("UPDATE hosts SET password_sealed = ?4, seal_version = 2 "
                            "WHERE id = ?1 AND owner = ?2 AND password_sealed = ?3 AND seal_version = 1");
    update->bind(1, id);
    update->bind(2, owner);
    update->bindBlob(3, oldSealed);
    update->bindBlob(4, newSealed);
    update->run();
    return db->changes() > 0;
}

std::int64_t SqliteStore::attemptWait(const std::string& key, std::int64_t nowMs)
{
    auto db = m_pool.acquire();
    auto query = db->query("SELECT locked_until FROM attempt_counters WHERE key = ?1");
    query->bind(1, key);
    if (!query->step()) {
        return 0;
    }
    return std::max<std::int64_t>(0, query->integer(0) - nowMs);
}

void SqliteStore::attemptFailed(const std::string& key, std::int64_t nowMs, const AttemptRule& rule)
{
    auto db = m_pool.acquire();
    SqliteTransaction transaction(*db);
    // Keys quiet for long enough go, so a spray of made-up addresses leaves nothing lasting.
    {
        auto forget = db->query("DELETE FROM attempt_counters WHERE forget_at < ?1 AND locked_until <= ?1");
        forget->bind(1, nowMs);
        forget->run();
    }
    std::int64_t failures = 0;
    {
        auto query = db->query("SELECT failures, last_failure FROM attempt_counters WHERE key = ?1");
        query->bind(1, key);
        if (query->step() && nowMs - query->integer(1) <= rule.forgetAfterMs) {
            failures = query->integer(0);
        }
    }
    ++failures;
    const std::int64_t wait = rule.waitAfter(failures);
    {
        auto upsert = db->query("INSERT INTO attempt_counters (key, failures, locked_until, last_failure, forget_at) "
                                "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (key) DO UPDATE SET "
                                "failures = excluded.failures, locked_until = excluded.locked_until, "
                                "last_failure = excluded.last_failure, forget_at = excluded.forget_at");
        upsert->bind(1, key);
        upsert->bind(2, failures);
        upsert->bind(3, wait > 0 ? nowMs + wait : std::int64_t{0});
        upsert->bind(4, nowMs);
        upsert->bind(5, nowMs + rule.forgetAfterMs);
        upsert->run();
    }
    transaction.commit();
}

void SqliteStore::attemptSucceeded(const std::string& key)
{
    auto db = m_pool.acquire();
    auto remove = db->query("DELETE FROM attempt_counters WHERE key = ?1");
    remove->bind(1, key);
    remove->run();
}

std::optional<std::string> SqliteStore::setting(const std::string& key)
{
    auto db = m_pool.acquire();
    auto query = db->query("SELECT value FROM settings WHERE key = ?1");
    query->bind(1, key);
    if (!query->step()) {
        return std::nullopt;
    }
    return query->text(0);
}

void SqliteStore::putSetting(const std::string& key, const std::string& value)
{
    auto db = m_pool.acquire();
    auto upsert =
        db->query("INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = ?2");
    upsert->bind(1, key);
    upsert->bind(2, value);
    upsert->run();
}

RequestKeyBinding SqliteStore::bindRequestKey(const std::string& owner, const std::string& requestKey,
                                              const std::string& hostId, std::int64_t nowMs, std::int64_t oldestMs)
{
    auto db = m_pool.acquire();
    SqliteTransaction transaction(*db);
    {
        auto forget = db->query("DELETE FROM request_keys WHERE created_at < ?1");
        forget->bind(1, oldestMs);
        forget->run();
    }
    {
        auto bind = db->query("INSERT INTO request_keys (owner, request_key, host_id, created_at) "
                              "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (owner, request_key) DO NOTHING");
        bind->bind(1, owner);
        bind->bind(2, requestKey);
        bind->bind(3, hostId);
        bind->bind(4, nowMs);
        bind->run();
    }
    RequestKeyBinding bound;
    {
        auto query = db->query("SELECT host_id, made FROM request_keys WHERE owner = ?1 AND request_key = ?2");
        query->bind(1, owner);
        query->bind(2, requestKey);
        if (!query->step()) {
            throw SqliteError(0, "request key vanished inside its transaction");
        }
        bound = RequestKeyBinding{query->text(0), query->integer(1) != 0};
    }
    transaction.commit();
    return bound;
}

void SqliteStore::requestKeyMade(const std::string& owner, const std::string& requestKey)
{
    auto db = m_pool.acquire();
    auto update = db->query("UPDATE request_keys SET made = 1 WHERE owner = ?1 AND request_key = ?2");
    update->bind(1, owner);
    update->bind(2, requestKey);
    update->run();
}

std::int64_t SqliteStore::hostCount(const std::string& owner)
{
    auto db = m_pool.acquire();
    auto query = db->query("SELECT COUNT(*) FROM hosts WHERE owner = ?1");
    query->bind(1, owner);
    return query->step() ? query->integer(0) : 0;
}

} // namespace server
