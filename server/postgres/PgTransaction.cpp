#include "PgTransaction.h"

#include "Log.h"
#include "PgConnection.h"

#include <exception>

namespace server {

PgTransaction::PgTransaction(PgConnection& connection) : m_connection(connection)
{
    m_connection.exec("BEGIN");
}

PgTransaction::~PgTransaction()
{
    if (!m_open) {
        return;
    }
    try {
        m_connection.exec("ROLLBACK");
    } catch (const std::exception& e) {
        // A lost connection rolls back on the server's side; the pool drops it.
        Log::warn(std::string("rollback: ") + e.what());
    }
}

void PgTransaction::commit()
{
    m_open = false;
    m_connection.exec("COMMIT");
}

} // namespace server
