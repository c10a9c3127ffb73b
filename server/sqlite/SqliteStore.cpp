/*
 * Keeps accounts, codes, hosts, vault keys, settings, attempt counters and request keys in one
 * SQLite file. Each operation leases a connection from the pool, binds its values to a cached
 * statement and copies the rows into records before the lease ends. Operations of several
 * statements that must agree run in a SqliteTransaction; single statements rely on SQLite's own
 * atomicity. Locals are declared lease first, then transaction, then query, so they end in the
 * reverse order: the statement is reset before its connection returns to the pool.
 */
#include "SqliteStore.h"

#include "SqliteError.h"
#include "SqliteMigrations.h"
#include "SqliteRows.h"
#include "SqliteStoreTransaction.h"
#include "SqliteTransaction.h"
#include "store/AuthMethodsColumn.h"

#include <algorithm>

namespace server {

namespace {

// readHost() reads these columns by position, so the list and its indexes change together; a new
// column goes at the end. The trailing space lets a WHERE clause follow.
constexpr const char* hostColumns = "SELECT id, owner, nombre, usuario, direccionip, port, password_sealed, img, "
                                    "estado, created_at, version, seal_version, metodos_auth, saltos FROM hosts ";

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
    // A NULL column reaches split() as empty text, since text() does not tell the two apart.
    host.fields.metodosAuth = AuthMethodsColumn::split(row.text(12));
    host.fields.saltos = AuthMethodsColumn::split(row.text(13));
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

} // namespace

SqliteStore::SqliteStore(const std::string& path) : m_pool(path)
{
    // The schema is brought up to date before any other method can run. If a step fails, or the
    // file has a newer schema, the exception leaves the constructor and no store exists. Otherwise
    // this first connection goes back to the pool for the next caller.
    auto db = m_pool.acquire();
    SqliteMigrations::apply(*db);
}

bool SqliteStore::createUser(const UserRecord& user, const PendingCode& code)
{
    auto db = m_pool.acquire();
    // The address check and both inserts share one transaction, so an account is never stored
    // without its code. Each block ends its query, which resets the statement before the next step
    // and before commit().
    SqliteTransaction transaction(*db);
    {
        auto taken = db->query("SELECT 1 FROM users WHERE correo = ?1");
        taken->bind(1, user.correo);
        if (taken->step()) {
            // A taken address is an ordinary answer, not an exception. A duplicate id is not
            // looked for here and would surface as a SqliteError from the insert.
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
    return SqliteRows::userById(*db, id);
}

std::optional<UserRecord> SqliteStore::userByCorreo(const std::string& correo)
{
    auto db = m_pool.acquire();
    auto query = db->query(std::string(SqliteRows::userSelect) + "WHERE correo = ?1");
    query->bind(1, correo);
    if (!query->step()) {
        return std::nullopt;
    }
    return SqliteRows::user(*query);
}

std::vector<UserRecord> SqliteStore::usersWithoutRole()
{
    // The users_rol index covers rol and created_at, and SQLite ends each index entry with the
    // rowid, so it can deliver the rows in this order without a sort.
    auto db = m_pool.acquire();
    // Ids are random: records made within the same millisecond keep the order they were made in.
    auto query = db->query(std::string(SqliteRows::userSelect) + "WHERE rol = '' ORDER BY created_at, rowid");
    std::vector<UserRecord> users;
    while (query->step()) {
        users.push_back(SqliteRows::user(*query));
    }
    return users;
}

// Shared body for updates of one account column. The statement passed in must take the id as ?1
// and the new value as ?2. It must also be fixed text, because it is run as given and stays in the
// connection's statement cache.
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
    // changes() counts the rows the UPDATE matched, even when the new value equals the old one, so
    // 0 means there is no such id.
    if (db->changes() == 0) {
        return std::nullopt;
    }
    // Read back before the commit, so no other writer can slip in between: an account renamed at
    // version 4 is returned with version 5.
    auto user = SqliteRows::userById(*db, id);
    transaction.commit();
    return user;
}

std::optional<UserRecord> SqliteStore::rename(const std::string& id, const std::string& nombre)
{
    return updateUser(id, "UPDATE users SET nombre = ?2, version = version + 1 WHERE id = ?1", nombre);
}

// Besides the role this sets estado to 1, so an account that had 0 there is switched on by the
// same call. The address must match the stored text exactly, and as correo is unique at most one
// row changes.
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

void SqliteStore::withdrawCode(const std::string& userId, const std::string& codeHash)
{
    auto db = m_pool.acquire();
    // The hash is part of the condition so that only the code the caller means is removed: if
    // another has replaced it in the account's single row, that one stays. The hash is bound as a
    // blob because SQLite never finds a blob equal to a text.
    auto remove = db->query("DELETE FROM verification_codes WHERE user_id = ?1 AND code_hash = ?2");
    remove->bind(1, userId);
    remove->bindBlob(2, codeHash);
    remove->run();
}

std::unique_ptr<StoreTransaction> SqliteStore::begin()
{
    // The transaction receives the pool itself, which cannot be copied, so it has to end before
    // this store is destroyed.
    return std::make_unique<SqliteStoreTransaction>(m_pool);
}

std::optional<SessionRecord> SqliteStore::session(const std::string& tokenHash)
{
    auto db = m_pool.acquire();
    return SqliteRows::session(*db, tokenHash);
}

void SqliteStore::createHost(const HostRecord& host)
{
    auto db = m_pool.acquire();
    // The version column takes a literal 0, so from there on parameter numbers trail the column
    // positions by one: seal_version is the twelfth column but ?11. NULLIF stores an empty joined
    // list as NULL, the same as in hosts saved before those columns existed. The hosts_added
    // trigger raises the owner's hosts_version within this same statement.
    auto insert =
        db->query("INSERT INTO hosts (id, owner, nombre, usuario, direccionip, port, password_sealed, img, "
                  "estado, created_at, version, seal_version, metodos_auth, saltos) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 0, ?11, NULLIF(?12, ''), NULLIF(?13, ''))");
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
    insert->bind(13, AuthMethodsColumn::joined(host.fields.saltos));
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

// Replaces the editable fields of a host and returns the row as stored. The owner is part of the
// condition, so someone else's host gives nullopt just like an unknown id. Its owner, estado and
// creation time stay as they were.
std::optional<HostRecord> SqliteStore::updateHost(const std::string& id, const std::string& owner,
                                                  const HostFields& fields, KeptFields keep)
{
    auto db = m_pool.acquire();
    SqliteTransaction transaction(*db);
    {
        auto update = db->query("UPDATE hosts SET nombre = ?3, usuario = ?4, direccionip = ?5, port = ?6, "
                                "password_sealed = ?7, img = ?8, seal_version = ?9, metodos_auth = CASE WHEN ?11 = 1 "
                                "THEN metodos_auth ELSE NULLIF(?10, '') END, saltos = CASE WHEN ?13 = 1 THEN saltos "
                                "ELSE NULLIF(?12, '') END, "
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
        // With 1 here the CASE keeps the stored metodos_auth and ignores ?10; with 0 it writes
        // ?10, where empty text clears the column to NULL. ?13 does the same for saltos and ?12.
        update->bind(11, std::int64_t{keep.metodosAuth ? 1 : 0});
        update->bind(12, AuthMethodsColumn::joined(fields.saltos));
        update->bind(13, std::int64_t{keep.saltos ? 1 : 0});
        update->run();
    }
    if (db->changes() == 0) {
        return std::nullopt;
    }
    // The id alone is enough here: the UPDATE has just matched this row with its owner, inside the
    // same transaction.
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
    // changes() belongs to the connection, so it is read while the lease is still held. It leaves
    // out rows changed by triggers, so the hosts_removed update of users does not count. Deleting
    // the same host twice gives true, then false.
    return db->changes() > 0;
}

bool SqliteStore::resealHost(const std::string& id, const std::string& owner, const std::string& oldSealed,
                             const std::string& newSealed)
{
    auto db = m_pool.acquire();
    // A compare-and-swap: the new blob goes in only while the row still holds the old one at seal
    // version 1. If the password was edited or resealed meanwhile, nothing matches, the newer
    // value survives and the result is false. The row's own version is not raised, unlike in
    // updateHost(), though the hosts_changed trigger still raises the owner's hosts_version.
    auto update = db->query("UPDATE hosts SET password_sealed = ?4, seal_version = 2 "
                            "WHERE id = ?1 AND owner = ?2 AND password_sealed = ?3 AND seal_version = 1");
    update->bind(1, id);
    update->bind(2, owner);
    update->bindBlob(3, oldSealed);
    update->bindBlob(4, newSealed);
    update->run();
    return db->changes() > 0;
}

std::optional<AttemptRecord> SqliteStore::attempts(const std::string& key)
{
    auto db = m_pool.acquire();
    auto query =
        db->query("SELECT failures, locked_until, last_failure, forget_at FROM attempt_counters WHERE key = ?1");
    query->bind(1, key);
    if (!query->step()) {
        return std::nullopt;
    }
    // The values fill AttemptRecord by position, so the SELECT list must follow the order of its
    // members. No time is compared here: a counter past its forget_at is returned like any other.
    return AttemptRecord{query->integer(0), query->integer(1), query->integer(2), query->integer(3)};
}

void SqliteStore::deleteAttempts(const std::string& key)
{
    auto db = m_pool.acquire();
    auto remove = db->query("DELETE FROM attempt_counters WHERE key = ?1");
    remove->bind(1, key);
    remove->run();
}

std::optional<std::string> SqliteStore::vaultOf(const std::string& userId)
{
    auto db = m_pool.acquire();
    auto query = db->query("SELECT wrapped FROM vault_keys WHERE user_id = ?1");
    query->bind(1, userId);
    if (!query->step()) {
        return std::nullopt;
    }
    return query->text(0);
}

// The first key stored for an account wins, and the caller gets back whichever one is kept. If A
// is stored and a second request brings B, B is dropped and A is returned.
std::string SqliteStore::keepVault(const std::string& userId, const std::string& wrapped)
{
    auto db = m_pool.acquire();
    auto insert =
        db->query("INSERT INTO vault_keys (user_id, wrapped) VALUES (?1, ?2) ON CONFLICT (user_id) DO NOTHING "
                  "RETURNING wrapped");
    insert->bind(1, userId);
    insert->bind(2, wrapped);
    // RETURNING gives a row only when the insert took place; after a conflict the step yields
    // nothing and the stored key is read below.
    if (insert->step()) {
        return insert->text(0);
    }
    auto kept = db->query("SELECT wrapped FROM vault_keys WHERE user_id = ?1");
    kept->bind(1, userId);
    // The insert and this read are separate statements, so the row may be gone by now, for example
    // with its account; the result is then empty.
    return kept->step() ? kept->text(0) : std::string();
}

std::optional<std::string> SqliteStore::setting(const std::string& key)
{
    auto db = m_pool.acquire();
    auto query = db->query("SELECT value FROM settings WHERE key = ?1");
    query->bind(1, key);
    if (!query->step()) {
        // nullopt means the key was never stored, which a caller can tell from a setting stored as
        // empty text.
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

// Ties a request key to a host id, or finds the id it was tied to before. If a key was bound to h1
// and the request is repeated with h2, the answer is h1; getting back the id passed in means this
// binding holds. Keys are separate for each owner.
RequestKeyBinding SqliteStore::bindRequestKey(const std::string& owner, const std::string& requestKey,
                                              const std::string& hostId, std::int64_t nowMs, std::int64_t oldestMs)
{
    auto db = m_pool.acquire();
    SqliteTransaction transaction(*db);
    {
        // Old keys of every owner go first, so an outdated binding cannot block the insert below.
        // One created exactly at oldestMs is kept, and repeating a request does not renew its age.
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
        // A new binding has made at its default of 0, so this is false until requestKeyMade() has
        // run for the key.
        bound = RequestKeyBinding{query->text(0), query->integer(1) != 0};
    }
    transaction.commit();
    return bound;
}

// Marks that the host named by the key was created; createHost() does not touch this flag. A key
// that is unknown or already forgotten changes nothing.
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
    // COUNT gives one row even for an owner without hosts. Hosts are counted whatever their
    // estado, and the number may be outdated as soon as another request adds or deletes one.
    return query->step() ? query->integer(0) : 0;
}

} // namespace server
