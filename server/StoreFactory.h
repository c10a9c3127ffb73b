#pragma once

#include "store/Store.h"

#include <cstddef>
#include <memory>
#include <string>

namespace server {

// Chooses the store from the --db value: a postgresql:// (or postgres://) URL opens the shared
// PostgreSQL store, anything else is a SQLite file. The database password may come from the
// environment variable SSHDESK_DB_PASSWORD instead of the URL, which keeps it out of `ps`.
class StoreFactory {
public:
    static constexpr const char* passwordVariable = "SSHDESK_DB_PASSWORD";

    static bool isPostgres(const std::string& db);
    // `connections`: the most PostgreSQL connections this process opens (unused for SQLite).
    static std::unique_ptr<Store> open(const std::string& db, std::size_t connections);
    // The value for logs and messages: a password in the URL is replaced by "***".
    static std::string describe(const std::string& db);
    static std::string passwordFromEnvironment();
};

} // namespace server
