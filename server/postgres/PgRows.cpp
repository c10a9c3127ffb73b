/*
 * Turns PostgreSQL result rows into account and session records purely by column position, so each
 * SELECT list and the indexes read from it must change together.
 */
#include "PgRows.h"

#include "PgParams.h"

namespace server {

// A column added in the middle shifts the indexes in user(), and the join in session() repeats
// this list by hand.
const std::string PgRows::userColumns =
    "id, nombre, correo, password_hash, rol, estado, verificado, created_at, version";

UserRecord PgRows::user(const PgResult& rows, int row)
{
    UserRecord user;
    user.id = rows.text(row, 0);
    user.nombre = rows.text(row, 1);
    user.correo = rows.text(row, 2);
    user.passwordHash = rows.text(row, 3);
    user.rol = rows.text(row, 4);
    user.estado = rows.integer(row, 5) != 0;
    user.verificado = rows.integer(row, 6) != 0;
    user.createdAtMs = rows.integer(row, 7);
    user.version = rows.integer(row, 8);
    return user;
}

std::optional<UserRecord> PgRows::firstUser(const PgResult& rows)
{
    if (rows.empty()) {
        return std::nullopt;
    }
    return user(rows, 0);
}

// Expiry is not tested here: a lapsed session is still returned, with expiresAtMs for the caller
// to compare.
std::optional<SessionRecord> PgRows::session(PgConnection& db, const std::string& tokenHash)
{
    const PgResult found = db.run(
        "SELECT u.id, u.nombre, u.correo, u.password_hash, u.rol, u.estado, u.verificado, u.created_at, u.version, "
        "u.hosts_version, s.token_hash, s.expires_at, s.signed_in_at FROM sessions s JOIN users u ON u.id = s.user_id "
        "WHERE s.token_hash = $1",
        PgParams().bytes(tokenHash));
    if (found.empty()) {
        return std::nullopt;
    }
    SessionRecord session;
    session.user = user(found, 0);
    // user() stops at column 8, so hosts_version is filled only on this path.
    session.user.hostsVersion = found.integer(0, 9);
    session.tokenHash = found.bytes(0, 10);
    session.userId = session.user.id;
    session.expiresAtMs = found.integer(0, 11);
    session.signedInAtMs = found.integer(0, 12);
    return session;
}

} // namespace server
