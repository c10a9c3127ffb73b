#pragma once

namespace server {

class SqliteConnection;

// Brings a database file up to the schema this build expects, one numbered step at a time
// (PRAGMA user_version), each step in its own transaction. A file from a newer build is refused
// rather than guessed at.
class SqliteMigrations {
public:
    static void apply(SqliteConnection& connection);
    static int latestVersion();
};

} // namespace server
