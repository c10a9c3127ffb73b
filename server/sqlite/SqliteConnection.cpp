#include "SqliteConnection.h"

#include "SqliteError.h"

#include <sqlite3.h>

#include <mutex>

namespace server {

namespace {

// Before the library starts: without allocation statistics, which nothing here reads, SQLite's
// allocations skip a lock that every connection in the process shares. Once the library was
// started by someone else the call is refused, harmlessly.
void configureLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

} // namespace

SqliteConnection::SqliteConnection(const std::string& path)
{
    configureLibrary();
    const int rc =
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqliteError(rc, "cannot open database " + path + ": " + message);
    }
    // Writers wait for each other instead of failing at once; WAL lets readers run beside the
    // one writer; FULL makes an answered write survive a power cut, not only a crash.
    sqlite3_busy_timeout(m_db, 10000);
    try {
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        exec("PRAGMA foreign_keys=ON");
    } catch (...) {
        // The destructor does not run for a constructor that throws: close the handle here, or a
        // file that is not a database (or a read-only one) leaks a connection on every attempt.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

SqliteConnection::~SqliteConnection()
{
    m_statements.clear();
    sqlite3_close(m_db);
}

void SqliteConnection::exec(const char* sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        SqliteError::raise(sqlite3_extended_errcode(m_db), message);
    }
}

SqliteQuery SqliteConnection::query(std::string_view sql)
{
    auto found = m_statements.find(std::string(sql));
    if (found == m_statements.end()) {
        found = m_statements.emplace(std::string(sql), std::make_unique<SqliteStatement>(m_db, sql)).first;
    }
    return SqliteQuery(*found->second);
}

std::int64_t SqliteConnection::changes() const
{
    return sqlite3_changes64(m_db);
}

} // namespace server
