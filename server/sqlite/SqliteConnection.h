#pragma once

#include "SqliteQuery.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;

namespace server {

// One open database connection, used by one thread at a time (the pool hands it out). Prepared
// statements are cached by their SQL text, so a hot route prepares its queries once.
class SqliteConnection {
public:
    explicit SqliteConnection(const std::string& path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Fixed SQL only (schema, pragmas, transaction control): never built from outside input.
    void exec(const char* sql);
    SqliteQuery query(std::string_view sql);
    std::int64_t changes() const;

private:
    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> m_statements;
};

} // namespace server
