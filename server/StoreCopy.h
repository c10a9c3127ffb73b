#pragma once

#include <cstdint>
#include <string>

namespace server {

// Moves a SQLite database into an empty PostgreSQL one: accounts, sessions, pending codes and
// their budgets, hosts and settings, with their ids and their order kept. Host passwords are
// copied as the sealed bytes they are (the same server key opens them afterwards), and the
// stored key fingerprint comes along, so a server given another key refuses to start.
class StoreCopy {
public:
    struct Counts {
        std::int64_t users = 0;
        std::int64_t hosts = 0;
        std::int64_t sessions = 0;
    };

    // Throws std::runtime_error (or a store error) with a readable reason; the target is left as
    // it was when anything fails, because everything is written in one transaction.
    static Counts sqliteToPostgres(const std::string& sqlitePath, const std::string& postgresUrl);
};

} // namespace server
