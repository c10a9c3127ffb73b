#include "SqliteMigrations.h"

#include "SqliteConnection.h"
#include "SqliteError.h"
#include "SqliteTransaction.h"

#include <array>
#include <string>

namespace server {

namespace {

// Append only: a released step is never edited, a change is a new step.
constexpr std::array steps = {
    // 1: accounts, sessions, verification codes, hosts, settings.
    R"sql(
CREATE TABLE users (
    id TEXT PRIMARY KEY,
    nombre TEXT NOT NULL,
    correo TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    rol TEXT NOT NULL DEFAULT '',
    estado INTEGER NOT NULL DEFAULT 1,
    verificado INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    version INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX users_rol ON users (rol, created_at);
CREATE TABLE sessions (
    token_hash BLOB PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    expires_at INTEGER NOT NULL
);
CREATE INDEX sessions_user ON sessions (user_id);
CREATE TABLE verification_codes (
    user_id TEXT PRIMARY KEY REFERENCES users (id) ON DELETE CASCADE,
    code_hash BLOB NOT NULL,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE hosts (
    id TEXT PRIMARY KEY,
    owner TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    nombre TEXT NOT NULL,
    usuario TEXT NOT NULL,
    direccionip TEXT NOT NULL,
    port INTEGER NOT NULL,
    password_sealed BLOB NOT NULL,
    img TEXT NOT NULL,
    estado INTEGER NOT NULL DEFAULT 1,
    created_at INTEGER NOT NULL,
    version INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX hosts_owner ON hosts (owner, created_at);
CREATE TABLE settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
)sql",
    // 2: session lifetimes, an attempt budget per account for codes, host passwords bound to their row.
    R"sql(
ALTER TABLE sessions ADD COLUMN signed_in_at INTEGER NOT NULL DEFAULT 0;
UPDATE sessions SET signed_in_at = CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER);
CREATE INDEX sessions_expiry ON sessions (expires_at);
CREATE TABLE code_budgets (
    user_id TEXT PRIMARY KEY REFERENCES users (id) ON DELETE CASCADE,
    failures INTEGER NOT NULL DEFAULT 0,
    lockouts INTEGER NOT NULL DEFAULT 0,
    locked_until INTEGER NOT NULL DEFAULT 0
);
INSERT INTO code_budgets (user_id, failures) SELECT user_id, attempts FROM verification_codes;
ALTER TABLE hosts ADD COLUMN seal_version INTEGER NOT NULL DEFAULT 1;
)sql",
    // 3: failed sign-in counters, shared by every server process on the database.
    R"sql(
CREATE TABLE attempt_counters (
    key TEXT PRIMARY KEY,
    failures INTEGER NOT NULL,
    locked_until INTEGER NOT NULL,
    last_failure INTEGER NOT NULL,
    forget_at INTEGER NOT NULL
);
CREATE INDEX attempt_counters_forget ON attempt_counters (forget_at);
)sql",
    // 4: a count of changes to each account's hosts, kept by the database for any writer.
    R"sql(
ALTER TABLE users ADD COLUMN hosts_version INTEGER NOT NULL DEFAULT 0;
CREATE TRIGGER hosts_added AFTER INSERT ON hosts BEGIN
    UPDATE users SET hosts_version = hosts_version + 1 WHERE id = NEW.owner;
END;
CREATE TRIGGER hosts_changed AFTER UPDATE ON hosts BEGIN
    UPDATE users SET hosts_version = hosts_version + 1 WHERE id IN (OLD.owner, NEW.owner);
END;
CREATE TRIGGER hosts_removed AFTER DELETE ON hosts BEGIN
    UPDATE users SET hosts_version = hosts_version + 1 WHERE id = OLD.owner;
END;
)sql",
    // 5: the sign-in methods a host uses; NULL (the password alone) for every host saved before.
    R"sql(
ALTER TABLE hosts ADD COLUMN metodos_auth TEXT;
)sql",
    // 6: keys that name a host creation, so a repeated request finds the host its first one made.
    R"sql(
CREATE TABLE request_keys (
    owner TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    request_key TEXT NOT NULL,
    host_id TEXT NOT NULL,
    made INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (owner, request_key)
);
CREATE INDEX request_keys_age ON request_keys (created_at);
)sql",
    // 7: each account's vault key, wrapped on the client with a key from the account password;
    // the server keeps the text it was given and can open none of it.
    R"sql(
CREATE TABLE vault_keys (
    user_id TEXT PRIMARY KEY REFERENCES users (id) ON DELETE CASCADE,
    wrapped TEXT NOT NULL
);
)sql",
    // 8: the jump hosts a host is reached through, as host ids joined by commas; NULL (a direct
    // connection) for every host saved before.
    R"sql(
ALTER TABLE hosts ADD COLUMN saltos TEXT;
)sql",
};

int currentVersion(SqliteConnection& connection)
{
    auto query = connection.query("PRAGMA user_version");
    return query->step() ? static_cast<int>(query->integer(0)) : 0;
}

} // namespace

int SqliteMigrations::latestVersion()
{
    return static_cast<int>(steps.size());
}

void SqliteMigrations::apply(SqliteConnection& connection)
{
    for (;;) {
        SqliteTransaction transaction(connection);
        // Read inside the write lock: two servers starting on one file must not both run a step.
        const int version = currentVersion(connection);
        if (version > latestVersion()) {
            throw SqliteError(0, "database schema version " + std::to_string(version) +
                                     " is newer than this server understands (" + std::to_string(latestVersion()) +
                                     ")");
        }
        if (version == latestVersion()) {
            transaction.commit();
            return;
        }
        connection.exec(steps[static_cast<std::size_t>(version)]);
        // PRAGMA takes no bound parameters; the number comes from our own table above.
        connection.exec(("PRAGMA user_version=" + std::to_string(version + 1)).c_str());
        transaction.commit();
    }
}

} // namespace server
