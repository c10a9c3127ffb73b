#include "ServerDatabase.h"

#include <sqlite3.h>

#include <memory>
#include <string>

namespace {

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

Statement prepared(sqlite3* db, const char* sql, const QList<QVariant>& values)
{
    sqlite3_stmt* raw = nullptr;
    if (!db || sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    Statement statement(raw);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& value = values[i];
        int rc = SQLITE_OK;
        if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob(raw, i + 1, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        } else if (value.typeId() == QMetaType::QString) {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text(raw, i + 1, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_int64(raw, i + 1, value.toLongLong());
        }
        if (rc != SQLITE_OK) {
            return nullptr;
        }
    }
    return statement;
}

} // namespace

ServerDatabase::ServerDatabase(const QString& path, Access access)
{
    const int flags = access == Access::Writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    sqlite3_busy_timeout(m_db, 10000);
}

ServerDatabase::~ServerDatabase()
{
    sqlite3_close(m_db);
}

qint64 ServerDatabase::count(const char* table) const
{
    const std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
    const QVariant rows = value(sql.c_str());
    return rows.isValid() ? rows.toLongLong() : -1;
}

QVariant ServerDatabase::value(const char* sql, const QList<QVariant>& values) const
{
    Statement statement = prepared(m_db, sql, values);
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) {
        return {};
    }
    switch (sqlite3_column_type(statement.get(), 0)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_column_int64(statement.get(), 0)));
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0)),
                                 sqlite3_column_bytes(statement.get(), 0));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement.get(), 0)),
                          sqlite3_column_bytes(statement.get(), 0));
    default:
        return {};
    }
}

qint64 ServerDatabase::run(const char* sql, const QList<QVariant>& values)
{
    Statement statement = prepared(m_db, sql, values);
    if (!statement || sqlite3_step(statement.get()) != SQLITE_DONE) {
        return -1;
    }
    return sqlite3_changes64(m_db);
}
