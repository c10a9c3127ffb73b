#pragma once

namespace server {

class PgConnection;

// Brings a PostgreSQL database to the current schema, one numbered step at a time: the same
// numbers as the SQLite steps, so a version means the same tables on either store.
class PgMigrations {
public:
    static int latestVersion();
    static void apply(PgConnection& connection);
};

} // namespace server
