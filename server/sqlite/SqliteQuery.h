#pragma once

#include "SqliteStatement.h"

namespace server {

// A borrowed use of a cached prepared statement: it forwards to the statement and resets it (and
// clears its bindings) when the use ends, so the next caller always starts from a clean state.
class SqliteQuery {
public:
    explicit SqliteQuery(SqliteStatement& statement) : m_statement(&statement) {}
    ~SqliteQuery() { m_statement->reset(); }
    SqliteQuery(const SqliteQuery&) = delete;
    SqliteQuery& operator=(const SqliteQuery&) = delete;

    SqliteStatement* operator->() const { return m_statement; }
    SqliteStatement& operator*() const { return *m_statement; }

private:
    SqliteStatement* m_statement;
};

} // namespace server
