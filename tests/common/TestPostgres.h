#pragma once

#include <QString>

// The PostgreSQL cluster of the CTest fixture `postgres` (tests/fixtures/postgres), for tests that
// run the backend on PostgreSQL. SSHDESK_TEST_POSTGRES names the fixture's folder; a test of the
// server suite registered a second time with the `_pg` suffix gets it set, and BackendProcess then
// gives each backend a database of its own instead of a SQLite file.
class TestPostgres {
public:
    // True when SSHDESK_TEST_POSTGRES is set.
    static bool enabled();
    // A new, empty database; its postgresql:// URL (TCP on loopback, password not in it), or an
    // empty string with `error` filled.
    static QString createDatabase(QString* error);
    // The password for the URLs above (pass it as SSHDESK_DB_PASSWORD).
    static QString password();
    static QString socketFolder();
    static QString port();
    static QString user();
    static QString binFolder();

private:
    static QString fixtureValue(const char* name);
};
