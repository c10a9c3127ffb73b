#include "SqliteStore.h"

#include "SqliteError.h"
#include "SqliteMigrations.h"
#include "SqliteTransaction.h"

#include <sodium.h>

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
                                    "estado, created_at, version FROM hosts ";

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

std::optional<UserRecord> SqliteStore::setRole(const std::string& id, const std::string& rol)
{
    return updateUser(id, "UPDATE users SET rol = ?2, version = version + 1 WHERE id = ?1", rol);
}

std::optional<UserRecord> SqliteStore::rename(const std::string& id, const std::string& nombre)
{
    return updateUser(id, "UPDATE users SET nombre = ?2, version = version + 1 WHERE id = ?1", nombre);
}

std::optional<UserRecord> SqliteStore::toggleActive(const std::string& id)
{
    auto db = m_pool.acquire();
    SqliteTransaction transaction(*db);
    {
        auto update = db->query("UPDATE users SET estado = 1 - estado, version = version + 1 WHERE id = ?1");
        update->bind(1, id);
        update->run();
    }
    if (db->changes() == 0) {
        return std::nullopt;
    }
    auto user = selectUser(*db, id);
    if (user && !user->estado) {
        auto end = db->query("DELETE FROM sessions WHERE user_id = ?1");
        end->bind(1, id);
        end->run();
    }
    transaction.commit();
    return user;
}

bool SqliteStore::grantRoleByCorreo(const std::string& correo, const std::string& rol)
{
    auto db = m_pool.acquire();
    SqliteTransaction transaction(*db);
    {
        auto update = db->query("UPDATE users SET rol = ?2, version = version + 1 WHERE correo = ?1");
        update->bind(1, correo);
        update->bind(2, rol);
        update->run();
    }
    const bool found = db->changes() > 0;
    transaction.commit();
    return found;
}

void SqliteStore::addSession(const std::string& tokenHash, const std::string& userId, std::int64_t expiresAtMs,
                             std::int64_t nowMs)
{
    auto db = m_pool.acquire();
    SqliteTransaction transaction(*db);
    {
        // Expired sessions of this account go whenever it gets a new one: the table stays small
        // without a sweeper thread.
        auto prune = db->query("DELETE FROM sessions WHERE user_id = ?1 AND expires_at <= ?2");
        prune->bind(1, userId);
        prune->bind(2, nowMs);
        prune->run();
    }
    {
        auto insert = db->query("INSERT INTO sessions (token_hash, user_id, expires_at) VALUES (?1, ?2, ?3)");
        insert->bindBlob(1, tokenHash);
        insert->bind(2, userId);
        insert->bind(3, expiresAtMs);
        insert->run();
    }
    transaction.commit();
}

std::optional<UserRecord> SqliteStore::userForSession(const std::string& tokenHash, std::int64_t nowMs)
{
    auto db = m_pool.acquire();
    auto query = db->query("SELECT u.id, u.nombre, u.correo, u.password_hash, u.rol, u.estado, u.verificado, "
                           "u.created_at, u.version FROM sessions s JOIN users u ON u.id = s.user_id "
                           "WHERE s.token_hash = ?1 AND s.expires_at > ?2 AND u.estado = 1");
    query->bindBlob(1, tokenHash);
    query->bind(2, nowMs);
    if (!query->step()) {
        return std::nullopt;
    }
    return readUser(*query);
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

CodeCheck SqliteStore::checkCode(const std::string& userId, const std::string& codeHash, std::int64_t nowMs,
                                 int maxAttempts)
{
    auto db = m_pool.acquire();
    // One transaction holds the write lock from reading the attempt count to writing it, so
    // parallel guesses cannot slip past the limit.
    SqliteTransaction transaction(*db);
    std::string storedHash;
    std::int64_t expiresAt = 0;
    std::int64_t attempts = 0;
    {
        auto pending = db->query("SELECT code_hash, expires_at, attempts FROM verification_codes WHERE user_id = ?1");
        pending->bind(1, userId);
        if (!pending->step()) {
            return CodeCheck::NoCode;
        }
        storedHash = pending->blob(0);
        expiresAt = pending->integer(1);
        attempts = pending->integer(2);
    }
    if (attempts >= maxAttempts) {
        return CodeCheck::TooManyAttempts;
    }
    if (expiresAt <= nowMs) {
        return CodeCheck::Expired;
    }
    if (!sameBytes(storedHash, codeHash)) {
        auto count = db->query("UPDATE verification_codes SET attempts = attempts + 1 WHERE user_id = ?1");
        count->bind(1, userId);
        count->run();
        transaction.commit();
        return CodeCheck::WrongCode;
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
    transaction.commit();
    return CodeCheck::Verified;
}

void SqliteStore::createHost(const HostRecord& host)
{
    auto db = m_pool.acquire();
    auto insert = db->query("INSERT INTO hosts (id, owner, nombre, usuario, direccionip, port, password_sealed, img, "
                            "estado, created_at, version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 0)");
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

std::optional<HostRecord> SqliteStore::updateHost(const std::string& id, const HostFields& fields)
{
    auto db = m_pool.acquire();
    SqliteTransaction transaction(*db);
    {
        auto update = db->query("UPDATE hosts SET nombre = ?2, usuario = ?3, direccionip = ?4, port = ?5, "
                                "password_sealed = ?6, img = ?7, version = version + 1 WHERE id = ?1");
        update->bind(1, id);
        update->bind(2, fields.nombre);
        update->bind(3, fields.usuario);
        update->bind(4, fields.direccionip);
        update->bind(5, fields.port);
        update->bindBlob(6, fields.sealedPassword);
        update->bind(7, fields.img);
        update->run();
    }
    if (db->changes() == 0) {
        return std::nullopt;
    }
    auto host = selectHost(*db, id);
    transaction.commit();
    return host;
}

bool SqliteStore::deleteHost(const std::string& id)
{
    auto db = m_pool.acquire();
    auto remove = db->query("DELETE FROM hosts WHERE id = ?1");
    remove->bind(1, id);
    remove->run();
    return db->changes() > 0;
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

} // namespace server
