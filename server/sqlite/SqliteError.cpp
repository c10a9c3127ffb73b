#include "SqliteError.h"

#include "store/StoreUnavailable.h"

#include <sqlite3.h>

namespace server {

bool SqliteError::constraint() const
{
    return (m_code & 0xff) == SQLITE_CONSTRAINT;
}

void SqliteError::raise(int code, const std::string& what)
{
    // Another writer (a process of its own, a backup) held the file for longer than we wait.
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED) {
        throw StoreUnavailable("SQLite: " + what);
    }
    throw SqliteError(code, what);
}

} // namespace server
