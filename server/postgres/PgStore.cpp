/*
 * Keeps accounts, codes, hosts, attempt counters, vault keys, settings and request keys in
 * PostgreSQL. Apart from begin(), which hands the pool itself to the new transaction object, each
 * method leases one connection, runs its statements and gives the connection back on return. No
 * method calls another store method while holding its lease: with a pool of one connection, the
 * second acquire would wait for the first for ever. Most writes are a single conditional statement
 * whose row count or returned row tells the outcome, so no separate check can go stale between
 * reading and writing.
 */
#include "PgStore.h"

#include "PgError.h"
#include "PgMigrations.h"
#include "PgRows.h"
#include "PgStoreTransaction.h"
#include "PgTransaction.h"
#include "store/AuthMethodsColumn.h"

#include <algorithm>

namespace server {

namespace {

// Shared by the SELECTs and the RETURNING clause, and read by index in readHost(): append new
// columns at the end, or renumber there.
const std::string hostColumns = "id, owner, nombre, usuario, direccionip, port, password_sealed, img, estado, "
                                "created_at, version, seal_version, metodos_auth, saltos";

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
    // The two list columns hold a whole list as one text value; joined() writes it and split()
    // takes it apart again.
    host.fields.metodosAuth = AuthMethodsColumn::split(rows.text(row, 12));
    host.fields.saltos = AuthMethodsColumn::split(rows.text(row, 13));
    return host;
}

// Also serves UPDATE ... RETURNING, where an empty result means that no row matched the condition.
std::optional<HostRecord> firstHost(const PgResult& rows)
{
    if (rows.empty()) {
        return std::nullopt;
    }
    return readHost(rows, 0);
}

} // namespace

// The schema is brought up to date before the constructor returns, so no other method can meet old
// tables. A failed connection or migration step leaves as an exception and no store exists. The
// lease ends with the constructor, which matters when the pool holds a single connection.
PgStore::PgStore(const std::string& url, const std::string& password, std::size_t maxConnections)
    : m_pool(url, password, maxConnections)
{
    auto db = m_pool.acquire();
    PgMigrations::apply(*db);
}

// Writes the account and its first verification code together, so an account never appears without
// its code. Returns false when the address is already taken. Only a clash on correo is absorbed
// this way; any other constraint violation is thrown as PgError. The version starts at 0 whatever
// the record says.
bool PgStore::createUser(const UserRecord& user, const PendingCode& code)
{
    auto db = m_pool.acquire();
    // Declared after the lease so that it is destroyed first, while the connection is still held;
    // the pool closes a connection that comes back inside a transaction.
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
    // Zero changes means ON CONFLICT skipped the insert. Nothing has been written, so leaving
    // without a commit loses nothing.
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
    return PgRows::firstUser(
        db->run("SELECT " + PgRows::userColumns + " FROM users WHERE id = $1", PgParams().text(id)));
}

std::optional<UserRecord> PgStore::userByCorreo(const std::string& correo)
{
    auto db = m_pool.acquire();
    return PgRows::firstUser(
        db->run("SELECT " + PgRows::userColumns + " FROM users WHERE correo = $1", PgParams().text(correo)));
}

// Matches the empty string only. Oldest accounts come first, and seq settles the order of those
// created in the same millisecond.
std::vector<UserRecord> PgStore::usersWithoutRole()
{
    auto db = m_pool.acquire();
    const PgResult rows =
        db->run("SELECT " + PgRows::userColumns + " FROM users WHERE rol = '' ORDER BY created_at, seq");
    std::vector<UserRecord> users;
    users.reserve(static_cast<std::size_t>(rows.rows()));
    for (int i = 0; i < rows.rows(); ++i) {
        users.push_back(PgRows::user(rows, i));
    }
    return users;
}

// RETURNING gives the row as it stands after the update, so a rename at version 3 returns the new
// name with version 4. An unknown id gives nullopt.
std::optional<UserRecord> PgStore::rename(const std::string& id, const std::string& nombre)
{
    auto db = m_pool.acquire();
    return PgRows::firstUser(
        db->run("UPDATE users SET nombre = $2, version = version + 1 WHERE id = $1 RETURNING " + PgRows::userColumns,
                PgParams().text(id).text(nombre)));
}

// Sets the role and switches estado on in the same update, so an account that was off becomes
// active as well. Returns false when no account has the address; correo is compared exactly, so
// the caller passes it already normalised, as grantDeveloper in main.cpp does.
bool PgStore::grantRoleByCorreo(const std::string& correo, const std::string& rol)
{
    auto db = m_pool.acquire();
    PgTransaction transaction(*db);
    // Must stay inside the transaction and ahead of the update.
    db->run(PgStoreTransaction::administrationLock);
    const bool found = db->run("UPDATE users SET rol = $2, estado = 1, version = version + 1 WHERE correo = $1",
                               PgParams().text(correo).text(rol))
                           .changes() > 0;
    transaction.commit();
    return found;
}

// The hash is part of the condition so that a newer code, stored for the same account in the
// meantime, is left alone. Finding nothing to delete is not an error.
void PgStore::withdrawCode(const std::string& userId, const std::string& codeHash)
{
    auto db = m_pool.acquire();
    db->run("DELETE FROM verification_codes WHERE user_id = $1 AND code_hash = $2",
            PgParams().text(userId).bytes(codeHash));
}

std::unique_ptr<StoreTransaction> PgStore::begin()
{
    return std::make_unique<PgStoreTransaction>(m_pool);
}

// Passes on the connection already leased rather than letting the lookup take a second one.
std::optional<SessionRecord> PgStore::session(const std::string& tokenHash)
{
    auto db = m_pool.acquire();
    return PgRows::session(*db, tokenHash);
}

// An empty list is stored as NULL through NULLIF, the same form updateHost() writes. The version
// starts at 0 and is not taken from the record.
void PgStore::createHost(const HostRecord& host)
{
    auto db = m_pool.acquire();
    db->run("INSERT INTO hosts (id, owner, nombre, usuario, direccionip, port, password_sealed, img, estado, "
            "created_at, version, seal_version, metodos_auth, saltos) "
            "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, 0, $11, NULLIF($12, ''), NULLIF($13, ''))",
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
                .text(AuthMethodsColumn::joined(host.fields.metodosAuth))
                .text(AuthMethodsColumn::joined(host.fields.saltos)));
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

// Looks up by id alone, unlike the update and delete below, so the owner has to be compared by the
// caller where it matters.
std::optional<HostRecord> PgStore::hostById(const std::string& id)
{
    auto db = m_pool.acquire();
    return firstHost(db->run("SELECT " + hostColumns + " FROM hosts WHERE id = $1", PgParams().text(id)));
}

// Replaces the fields of a host only if it belongs to this owner; nullopt covers both an unknown
// id and another owner's host. Each list has a keep flag: with keep.metodosAuth set, $11 is 1 and
// the column keeps its value, whatever $10 holds. With the flag clear, $10 is written, and an
// empty list becomes NULL. Parameters are numbered by the order of the chain below, so a new one
// belongs at its end.
std::optional<HostRecord> PgStore::updateHost(const std::string& id, const std::string& owner, const HostFields& fields,
                                              KeptFields keep)
{
    auto db = m_pool.acquire();
    // One statement checks the owner, writes and reads back: atomic without a transaction.
    return firstHost(db->run("UPDATE hosts SET nombre = $3, usuario = $4, direccionip = $5, port = $6, "
                             "password_sealed = $7, img = $8, seal_version = $9, metodos_auth = CASE WHEN $11::INTEGER "
                             "= 1 THEN metodos_auth ELSE NULLIF($10, '') END, saltos = CASE WHEN $13::INTEGER = 1 "
                             "THEN saltos ELSE NULLIF($12, '') END, "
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
                                 .integer(keep.metodosAuth ? 1 : 0)
                                 .text(AuthMethodsColumn::joined(fields.saltos))
                                 .integer(keep.saltos ? 1 : 0)));
}

// False means nothing was deleted, whether the id is unknown or the host has another owner.
bool PgStore::deleteHost(const std::string& id, const std::string& owner)
{
    auto db = m_pool.acquire();
    return db->run("DELETE FROM hosts WHERE id = $1 AND owner = $2", PgParams().text(id).text(owner)).changes() > 0;
}

// Moves a stored password from seal version 1 to 2 as a compare-and-swap. The row changes only
// while it still holds oldSealed at version 1, so if the user saved a new password after oldSealed
// was read, no row matches, the new password stays and the result is false. The host's own version
// is not raised.
bool PgStore::resealHost(const std::string& id, const std::string& owner, const std::string& oldSealed,
                         const std::string& newSealed)
{
    auto db = m_pool.acquire();
    return db->run("UPDATE hosts SET password_sealed = $4, seal_version = 2 "
                   "WHERE id = $1 AND owner = $2 AND password_sealed = $3 AND seal_version = 1",
                   PgParams().text(id).text(owner).bytes(oldSealed).bytes(newSealed))
               .changes() > 0;
}

std::optional<AttemptRecord> PgStore::attempts(const std::string& key)
{
    auto db = m_pool.acquire();
    const PgResult found =
        db->run("SELECT failures, locked_until, last_failure, forget_at FROM attempt_counters WHERE key = $1",
                PgParams().text(key));
    if (found.empty()) {
        return std::nullopt;
    }
    // Filled by position, so the order of the SELECT list above must follow that of the record's
    // members.
    return AttemptRecord{found.integer(0, 0), found.integer(0, 1), found.integer(0, 2), found.integer(0, 3)};
}

void PgStore::deleteAttempts(const std::string& key)
{
    auto db = m_pool.acquire();
    db->run("DELETE FROM attempt_counters WHERE key = $1", PgParams().text(key));
}

std::optional<std::string> PgStore::vaultOf(const std::string& userId)
{
    auto db = m_pool.acquire();
    const PgResult found = db->run("SELECT wrapped FROM vault_keys WHERE user_id = $1", PgParams().text(userId));
    if (found.empty()) {
        return std::nullopt;
    }
    return found.text(0, 0);
}

// The first key written for an account wins: a later call with another value gets the earlier one
// back and must use that instead of its own.
std::string PgStore::keepVault(const std::string& userId, const std::string& wrapped)
{
    auto db = m_pool.acquire();
    // One statement: the row kept, whether this call or an earlier one wrote it.
    const PgResult kept =
        db->run("WITH added AS (INSERT INTO vault_keys (user_id, wrapped) VALUES ($1, $2) "
                "ON CONFLICT (user_id) DO NOTHING RETURNING wrapped) "
                "SELECT wrapped FROM added UNION ALL SELECT wrapped FROM vault_keys WHERE user_id = $1",
                PgParams().text(userId).text(wrapped));
    return kept.empty() ? std::string() : kept.text(0, 0);
}

// nullopt means the key was never stored, which the start-up check in main.cpp takes as the first
// use of a database.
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

// Ties a client's request key to one host id, so that a repeated request finds the host of the
// first. If the key is bound to host A and a retry offers host B, the retry gets A back; the
// caller must go on with the returned id, not with the one it passed. The made flag in the result
// tells whether requestKeyMade() has been called for the key.
RequestKeyBinding PgStore::bindRequestKey(const std::string& owner, const std::string& requestKey,
                                          const std::string& hostId, std::int64_t nowMs, std::int64_t oldestMs)
{
    auto db = m_pool.acquire();
    // Runs before the insert so that an expired binding of this very key cannot block a new one. A
    // key created exactly at oldestMs is kept. There is no surrounding transaction, so each
    // statement here commits by itself.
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

// Matches on the owner as well, since two accounts may use the same request key. An unknown key
// changes nothing and raises no error.
void PgStore::requestKeyMade(const std::string& owner, const std::string& requestKey)
{
    auto db = m_pool.acquire();
    db->run("UPDATE request_keys SET made = 1 WHERE owner = $1 AND request_key = $2",
            PgParams().text(owner).text(requestKey));
}

// COUNT without GROUP BY yields one row even when nothing matches, so row 0 can be read without an
// empty check; an owner without hosts gives 0.
std::int64_t PgStore::hostCount(const std::string& owner)
{
    auto db = m_pool.acquire();
    return db->run("SELECT COUNT(*) FROM hosts WHERE owner = $1", PgParams().text(owner)).integer(0, 0);
}

} // namespace server
