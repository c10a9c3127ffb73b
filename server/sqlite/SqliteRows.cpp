/*
 * Turns rows of users and sessions into records by column position. Both SELECT texts list the
 * same nine user columns first, so user() reads positions 0 to 8 of either, and session() reads on
 * from 9. A lookup that finds no row returns nullopt.
 */
#include "SqliteRows.h"

#include "SqliteStatement.h"

namespace server {

const char* const SqliteRows::userSelect =
    "SELECT id, nombre, correo, password_hash, rol, estado, verificado, created_at, version FROM users ";

const char* const SqliteRows::sessionSelect =
    "SELECT u.id, u.nombre, u.correo, u.password_hash, u.rol, u.estado, u.verificado, u.created_at, u.version, "
    "u.hosts_version, s.token_hash, s.expires_at, s.signed_in_at FROM sessions s JOIN users u ON u.id = s.user_id "
    "WHERE s.token_hash = ?1";

UserRecord SqliteRows::user(const SqliteStatement& row)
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

std::optional<UserRecord> SqliteRows::userById(SqliteConnection& db, const std::string& id)
{
    auto query = db.query(std::string(userSelect) + "WHERE id = ?1");
    query->bind(1, id);
    if (!query->step()) {
        return std::nullopt;
    }
    return user(*query);
}

// Expiry is not checked here: an expired row comes back too, with its expiresAtMs.
std::optional<SessionRecord> SqliteRows::session(SqliteConnection& db, const std::string& tokenHash)
{
    auto query = db.query(sessionSelect);
    query->bindBlob(1, tokenHash);
    if (!query->step()) {
        return std::nullopt;
    }
    SessionRecord session;
    session.user = user(*query);
    // Only the session query selects hosts_version, so userById() leaves this member as a new
    // UserRecord has it.
    session.user.hostsVersion = query->integer(9);
    session.tokenHash = query->blob(10);
    session.userId = session.user.id;
    session.expiresAtMs = query->integer(11);
    session.signedInAtMs = query->integer(12);
    return session;
}

} // namespace server
