#include "ServerDatabase.h"

#include <sqlite3.h>

#include <string>

ServerDatabase::ServerDatabase(const QString& path)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

ServerDatabase::~ServerDatabase()
{
    sqlite3_close(m_db);
}

qint64 ServerDatabase::count(const char* table) const
{
    if (!m_db) {
        return -1;
    }
    const std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        return -1;
    }
    qint64 rows = -1;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        rows = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return rows;
}
