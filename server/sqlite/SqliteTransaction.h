#pragma once

namespace server {

class SqliteConnection;

// BEGIN IMMEDIATE ... COMMIT, rolled back unless commit() was reached. Taking the write lock at
// the start (not on the first write) keeps two read-then-write transactions from deadlocking.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteConnection& connection);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void commit();

private:
    SqliteConnection& m_connection;
    bool m_open = true;
};

} // namespace server
