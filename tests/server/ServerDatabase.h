#pragma once

#include <QString>

struct sqlite3;

// Read-only look into the backend's SQLite file, for checks the API cannot make: that a refused
// request stored nothing, and how stored rows look.
class ServerDatabase {
public:
    explicit ServerDatabase(const QString& path);
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    // Rows of one of the server's tables; -1 on any failure. `table` is a name from the test itself.
    qint64 count(const char* table) const;

private:
    sqlite3* m_db = nullptr;
};
