/*
 * Gives tests direct SQL access to the server's database, either a SQLite file or a PostgreSQL
 * one, chosen by the path's prefix in the constructor. value() and run() go to libpq when m_pg is
 * set and to SQLite otherwise, and both accept the same SQL with `?` placeholders and a list of
 * values. Failures do not throw: they come back as an invalid QVariant, -1 or an empty text, so
 * callers have to check for these.
 */
#include "ServerDatabase.h"

#include "TestPostgres.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Compiles the SQL and binds the values in order. Returns null when the database is not open, the
// SQL is refused or a value cannot be bound, for example when there are more values than
// placeholders.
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
            // SQLite numbers parameters from 1. SQLITE_TRANSIENT makes it copy the bytes, which is
            // needed because the local array is gone before the statement runs.
            rc = sqlite3_bind_blob(raw, i + 1, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        } else if (value.typeId() == QMetaType::QString) {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text(raw, i + 1, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        } else {
            // Any other type is bound as a 64-bit integer, so a fractional number would lose its
            // fraction.
            rc = sqlite3_bind_int64(raw, i + 1, value.toLongLong());
        }
        if (rc != SQLITE_OK) {
            return nullptr;
        }
    }
    return statement;
}

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgResultHandle = std::unique_ptr<PGresult, ResultDeleter>;

// The tests' SQL uses SQLite's `?`; PostgreSQL numbers its placeholders.
std::string numberedPlaceholders(const char* sql)
{
    std::string out;
    int next = 0;
    // A question mark inside a quoted text is left alone: "a = ? AND b = '?'" becomes "a = $1 AND
    // b = '?'". A doubled quote flips the flag twice and so changes nothing.
    bool quoted = false;
    for (const char* c = sql; *c; ++c) {
        if (*c == '\'') {
            quoted = !quoted;
        }
        if (*c == '?' && !quoted) {
            out += '$' + std::to_string(++next);
        } else {
            out += *c;
        }
    }
    return out;
}

// Runs the SQL with its values sent apart from it. Byte arrays go in binary format (1), so zero
// bytes survive; texts and integers go as text (0), and the server works out the parameter types.
PgResultHandle pgExec(PGconn* db, const char* sql, const QList<QVariant>& values)
{
    std::vector<QByteArray> data;
    std::vector<const char*> pointers;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const QVariant& value : values) {
        if (value.typeId() == QMetaType::QByteArray) {
            data.push_back(value.toByteArray());
            formats.push_back(1);
        } else if (value.typeId() == QMetaType::QString) {
            data.push_back(value.toString().toUtf8());
            formats.push_back(0);
        } else {
            data.push_back(QByteArray::number(value.toLongLong()));
            formats.push_back(0);
        }
    }
    // The pointers refer to the arrays in `data`, which must stay alive and unchanged until the
    // call below returns.
    for (const QByteArray& item : data) {
        pointers.push_back(item.constData());
        lengths.push_back(static_cast<int>(item.size()));
    }
    const std::string numbered = numberedPlaceholders(sql);
    return PgResultHandle(PQexecParams(db, numbered.c_str(), static_cast<int>(values.size()), nullptr, pointers.data(),
                                       lengths.data(), formats.data(), 0));
}

} // namespace

ServerDatabase::ServerDatabase(const QString& path, Access access)
{
    if (path.startsWith(QStringLiteral("postgresql://"))) {
        const QByteArray url = path.toUtf8();
        const QByteArray password = TestPostgres::password().toUtf8();
        const char* keys[] = {"dbname", "password", nullptr};
        const char* values[] = {url.constData(), password.constData(), nullptr};
        // The final 1 lets libpq read "dbname" as a whole connection URL. The password follows it
        // in the list and so takes precedence over one in the URL.
        m_pg = PQconnectdbParams(keys, values, 1);
        if (PQstatus(m_pg) != CONNECTION_OK) {
            qWarning("cannot open %s: %s", url.constData(), PQerrorMessage(m_pg));
            // A failed connection still returns an object that has to be released; setting the
            // pointer to null then marks the database as not open.
            PQfinish(m_pg);
            m_pg = nullptr;
            return;
        }
        if (access == Access::ReadOnly) {
            // Makes later transactions on this connection read-only by default, so a writing
            // statement is refused by the server. The temporary handle frees the result.
            PgResultHandle(PQexec(m_pg, "SET default_transaction_read_only = on"));
        }
        return;
    }
    // Neither mode includes SQLITE_OPEN_CREATE, so a wrong path fails and does not leave a new
    // empty database behind.
    const int flags = access == Access::Writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    // Waits up to 10 seconds for a lock, since the server may be writing to the same file.
    sqlite3_busy_timeout(m_db, 10000);
}

ServerDatabase::~ServerDatabase()
{
    sqlite3_close(m_db);
    PQfinish(m_pg);
}

// First column of the first row. A failed query, no rows and an SQL NULL all give an invalid
// QVariant and cannot be told apart by the caller.
QVariant ServerDatabase::pgValue(const char* sql, const QList<QVariant>& values) const
{
    const PgResultHandle result = pgExec(m_pg, sql, values);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) == 0 ||
        PQgetisnull(result.get(), 0, 0)) {
        return {};
    }
    const char* text = PQgetvalue(result.get(), 0, 0);
    // Fixed type numbers of PostgreSQL's built-in types. Results arrive as text, so the type
    // decides the conversion: "42" in an integer column becomes the number 42, as it would from
    // SQLite.
    constexpr Oid int8Oid = 20;
    constexpr Oid int2Oid = 21;
    constexpr Oid int4Oid = 23;
    constexpr Oid byteaOid = 17;
    const Oid type = PQftype(result.get(), 0);
    if (type == int8Oid || type == int2Oid || type == int4Oid) {
        return QVariant(QByteArray(text).toLongLong());
    }
    if (type == byteaOid) {
        size_t length = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
        // Copies the decoded bytes, because libpq's buffer is freed on the next line.
        QByteArray out(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
        PQfreemem(bytes);
        return out;
    }
    return QString::fromUtf8(text, PQgetlength(result.get(), 0, 0));
}

// One line per row of each table in the public schema, for a plain text search. A SQLite database
// gives an empty result, as its file can be searched directly.
QByteArray ServerDatabase::allRowsAsText() const
{
    if (!m_pg) {
        return {};
    }
    const PgResultHandle tables =
        PgResultHandle(PQexec(m_pg, "SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY tablename"));
    if (PQresultStatus(tables.get()) != PGRES_TUPLES_OK) {
        return {};
    }
    QByteArray all;
    for (int i = 0; i < PQntuples(tables.get()); ++i) {
        // Quoting keeps names with capitals or special characters valid. Casting the row alias to
        // text then prints all columns at once, such as (7,ana), without knowing them.
        char* quoted = PQescapeIdentifier(m_pg, PQgetvalue(tables.get(), i, 0), strlen(PQgetvalue(tables.get(), i, 0)));
        const std::string sql = std::string("SELECT t::text FROM ") + quoted + " t";
        PQfreemem(quoted);
        const PgResultHandle rows(PQexec(m_pg, sql.c_str()));
        for (int row = 0; row < PQntuples(rows.get()); ++row) {
            all += PQgetvalue(rows.get(), row, 0);
            all += '\n';
        }
    }
    return all;
}

qint64 ServerDatabase::pgRun(const char* sql, const QList<QVariant>& values)
{
    const PgResultHandle result = pgExec(m_pg, sql, values);
    // Statements that return rows, such as a SELECT or one with RETURNING, have another status and
    // give -1 even when they succeed.
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
        return -1;
    }
    return QByteArray(PQcmdTuples(result.get())).toLongLong();
}

// The table name is pasted into the SQL, as a placeholder cannot stand for one. -1 means the query
// failed, which keeps it apart from an empty table's 0.
qint64 ServerDatabase::count(const char* table) const
{
    const std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
    const QVariant rows = value(sql.c_str());
    return rows.isValid() ? rows.toLongLong() : -1;
}

QVariant ServerDatabase::value(const char* sql, const QList<QVariant>& values) const
{
    if (m_pg) {
        return pgValue(sql, values);
    }
    Statement statement = prepared(m_db, sql, values);
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) {
        return {};
    }
    // Goes by the type of the stored value, not the column's declaration. NULL and floating-point
    // values fall to the default and come back invalid.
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
    if (m_pg) {
        return pgRun(sql, values);
    }
    Statement statement = prepared(m_db, sql, values);
    // Expects the statement to finish in one step, so one that yields a row counts as failed. On
    // success the result is the number of rows changed.
    if (!statement || sqlite3_step(statement.get()) != SQLITE_DONE) {
        return -1;
    }
    return sqlite3_changes64(m_db);
}
