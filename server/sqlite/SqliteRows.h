#pragma once

#include "SqliteConnection.h"
#include "store/Records.h"

#include <optional>
#include <string>

namespace server {

class SqliteStatement;

// How account and session rows are read, shared by the store and its transactions.
class SqliteRows {
public:
    // "SELECT <the user columns> FROM users ", for a WHERE clause to follow.
    static const char* const userSelect;
    // The session columns joined with its account; the token is ?1.
    static const char* const sessionSelect;

    static UserRecord user(const SqliteStatement& row);
    static std::optional<UserRecord> userById(SqliteConnection& db, const std::string& id);
    static std::optional<SessionRecord> session(SqliteConnection& db, const std::string& tokenHash);
};

} // namespace server
