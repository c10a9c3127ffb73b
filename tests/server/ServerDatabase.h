#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

struct sqlite3;
struct pg_conn;

// A look into the backend's SQLite file, for checks the API cannot make: that a refused request
// stored nothing, and how stored rows look. Opened writable only by tests that stand in for time
// passing (a lock that ran out, a session signed in long ago) or for someone who got write access
// to the file; the server keeps running beside it, as SQLite allows. Given a postgresql:// URL
// (BackendProcess::databasePath() on PostgreSQL) it opens that database instead, with the same
// SQL: `?` placeholders become $1, $2, ... and the fixture's password is used (TestPostgres).
class ServerDatabase {
public:
    enum class Access { ReadOnly, Writable };

    explicit ServerDatabase(const QString& path, Access access = Access::ReadOnly);
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    bool isOpen() const { return m_db != nullptr || m_pg != nullptr; }
    // Rows of one of the server's tables; -1 on any failure. `table` is a name from the test itself.
    qint64 count(const char* table) const;
    // The first column of the first row (null QVariant when there is none or on failure); values
    // are bound in order: qint64/int, QString as text, QByteArray as a blob.
    QVariant value(const char* sql, const QList<QVariant>& values = {}) const;
    // PostgreSQL only: every row of every table of the server as text (bytea in hex), for searches
    // of what is stored, as the SQLite file's bytes are searched. Empty on SQLite or failure.
    QByteArray allRowsAsText() const;
    // Runs a statement; the number of changed rows, or -1 on failure.
    qint64 run(const char* sql, const QList<QVariant>& values = {});

private:
    QVariant pgValue(const char* sql, const QList<QVariant>& values) const;
    qint64 pgRun(const char* sql, const QList<QVariant>& values);

    sqlite3* m_db = nullptr;
    pg_conn* m_pg = nullptr;
};
