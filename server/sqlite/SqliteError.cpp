/*
 * Recognises a constraint failure by the primary code in the low byte.
 */
#include "SqliteError.h"

#include <sqlite3.h>

namespace server {

bool SqliteError::constraint() const
{
    return (m_code & 0xff) == SQLITE_CONSTRAINT;
}

} // namespace server
