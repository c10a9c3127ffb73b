#include "StoreCopy.h"

#include "postgres/PgStore.h"
#include "postgres/PgTransaction.h"
#include "sqlite/SqliteConnection.h"
#include "sqlite/SqliteStore.h"
#include "StoreFactory.h"

#include <filesystem>
#include <stdexcept>

namespace server {

StoreCopy::Counts StoreCopy::sqliteToPostgres(const std::string& sqlitePath, const std::string& postgresUrl)
{
    if (!std::filesystem::is_regular_file(sqlitePath)) {
        throw std::runtime_error("no SQLite database at " + sqlitePath);
    }
    // Opening the stores brings both schemas to the current version first.
    {
        SqliteStore upgrade(sqlitePath);
    }
    PgStore target(postgresUrl, StoreFactory::passwordFromEnvironment(), 1);
    SqliteConnection source(sqlitePath);

    auto lease = target.pool().acquire();
    PgConnection& db = *lease;
    PgTransaction transaction(db);
    // Nobody else may write while the copy runs, and a copy never merges into existing data.
    db.exec("LOCK TABLE users, sessions, verification_codes, code_budgets, hosts, settings IN EXCLUSIVE MODE");
    if (!db.run("SELECT 1 FROM users LIMIT 1").empty() || !db.run("SELECT 1 FROM hosts LIMIT 1").empty()) {
        throw std::runtime_error("the PostgreSQL database already holds accounts or hosts; copy into an empty one");
    }

    Counts counts;
    {
        auto rows = source.query("SELECT rowid, id, nombre, correo, password_hash, rol, estado, verificado, "
                                 "created_at, version FROM users ORDER BY rowid");
        while (rows->step()) {
            db.run("INSERT INTO users (seq, id, nombre, correo, password_hash, rol, estado, verificado, created_at, "
                   "version) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
                   PgParams()
                       .integer(rows->integer(0))
                       .text(rows->text(1))
                       .text(rows->text(2))
                       .text(rows->text(3))
                       .text(rows->text(4))
                       .text(rows->text(5))
                       .integer(rows->integer(6))
                       .integer(rows->integer(7))
                       .integer(rows->integer(8))
                       .integer(rows->integer(9)));
            ++counts.users;
        }
    }
    {
        auto rows = source.query("SELECT token_hash, user_id, expires_at, signed_in_at FROM sessions");
        while (rows->step()) {
            db.run("INSERT INTO sessions (token_hash, user_id, expires_at, signed_in_at) VALUES ($1, $2, $3, $4)",
                   PgParams()
                       .bytes(rows->blob(0))
                       .text(rows->text(1))
                       .integer(rows->integer(2))
                       .integer(rows->integer(3)));
            ++counts.sessions;
        }
    }
    {
        auto rows = source.query("SELECT user_id, code_hash, created_at, expires_at, attempts FROM verification_codes");
        while (rows->step()) {
            db.run("INSERT INTO verification_codes (user_id, code_hash, created_at, expires_at, attempts) "
                   "VALUES ($1, $2, $3, $4, $5)",
                   PgParams()
                       .text(rows->text(0))
                       .bytes(rows->blob(1))
                       .integer(rows->integer(2))
                       .integer(rows->integer(3))
                       .integer(rows->integer(4)));
        }
    }
    {
        auto rows = source.query("SELECT user_id, failures, lockouts, locked_until FROM code_budgets");
        while (rows->step()) {
            db.run("INSERT INTO code_budgets (user_id, failures, lockouts, locked_until) VALUES ($1, $2, $3, $4)",
                   PgParams()
                       .text(rows->text(0))
                       .integer(rows->integer(1))
                       .integer(rows->integer(2))
                       .integer(rows->integer(3)));
        }
    }
    {
        auto rows = source.query("SELECT rowid, id, owner, nombre, usuario, direccionip, port, password_sealed, img, "
                                 "estado, created_at, version, seal_version, metodos_auth FROM hosts ORDER BY rowid");
        while (rows->step()) {
            db.run("INSERT INTO hosts (seq, id, owner, nombre, usuario, direccionip, port, password_sealed, img, "
                   "estado, created_at, version, seal_version, metodos_auth) "
                   "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, NULLIF($14, ''))",
                   PgParams()
                       .integer(rows->integer(0))
                       .text(rows->text(1))
                       .text(rows->text(2))
                       .text(rows->text(3))
                       .text(rows->text(4))
                       .text(rows->text(5))
                       .integer(rows->integer(6))
                       .bytes(rows->blob(7))
                       .text(rows->text(8))
                       .integer(rows->integer(9))
                       .integer(rows->integer(10))
                       .integer(rows->integer(11))
                       .integer(rows->integer(12))
                       .text(rows->text(13)));
            ++counts.hosts;
        }
    }
    {
        // Without them every account that moves would lose the host passwords its clients sealed.
        auto rows = source.query("SELECT user_id, wrapped FROM vault_keys");
        while (rows->step()) {
            db.run("INSERT INTO vault_keys (user_id, wrapped) VALUES ($1, $2)",
                   PgParams().text(rows->text(0)).text(rows->text(1)));
        }
    }
    {
        auto rows = source.query("SELECT key, value FROM settings");
        while (rows->step()) {
            db.run("INSERT INTO settings (key, value) VALUES ($1, $2) ON CONFLICT (key) DO UPDATE SET value = "
                   "excluded.value",
                   PgParams().text(rows->text(0)).text(rows->text(1)));
        }
    }
    // Rows made from now on continue after the copied ones.
    db.exec("SELECT setval(pg_get_serial_sequence('users', 'seq'), COALESCE((SELECT MAX(seq) FROM users), 0) + 1, "
            "false)");
    db.exec("SELECT setval(pg_get_serial_sequence('hosts', 'seq'), COALESCE((SELECT MAX(seq) FROM hosts), 0) + 1, "
            "false)");
    transaction.commit();
    return counts;
}

} // namespace server
