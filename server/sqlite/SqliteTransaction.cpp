#include "SqliteTransaction.h"

#include "Log.h"
#include "SqliteConnection.h"

#include <exception>

namespace server {

SqliteTransaction::SqliteTransaction(SqliteConnection& connection) : m_connection(connection)
{
    m_connection.exec("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    if (!m_open) {
        return;
    }
    try {
        m_connection.exec("ROLLBACK");
    } catch (const std::exception& e) {
        // SQLite may already have rolled back on its own (e.g. after SQLITE_FULL).
        Log::warn(std::string("rollback: ") + e.what());
    }
}

void SqliteTransaction::commit()
{
    m_connection.exec("COMMIT");
    m_open = false;
}

} // namespace server
