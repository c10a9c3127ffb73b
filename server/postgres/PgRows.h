#pragma once

#include "PgConnection.h"
#include "PgResult.h"
#include "store/Records.h"

#include <optional>
#include <string>

namespace server {

// How account and session rows are read, shared by the store and its transactions.
class PgRows {
public:
    // The user columns, in the order user() reads them.
    static const std::string userColumns;

    static UserRecord user(const PgResult& rows, int row);
    static std::optional<UserRecord> firstUser(const PgResult& rows);
    static std::optional<SessionRecord> session(PgConnection& db, const std::string& tokenHash);
};

} // namespace server
