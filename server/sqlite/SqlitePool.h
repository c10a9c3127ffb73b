#pragma once

#include "SqliteConnection.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace server {

// Connections to one database file, one per concurrently running request. A lease gives a
// connection to the calling thread and puts it back when it goes out of scope.
class SqlitePool {
public:
    class Lease {
    public:
        Lease(SqlitePool& pool, std::unique_ptr<SqliteConnection> connection)
            : m_pool(pool), m_connection(std::move(connection))
        {
        }
        ~Lease() { m_pool.giveBack(std::move(m_connection)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        SqliteConnection& operator*() const { return *m_connection; }
        SqliteConnection* operator->() const { return m_connection.get(); }

    private:
        SqlitePool& m_pool;
        std::unique_ptr<SqliteConnection> m_connection;
    };

    explicit SqlitePool(std::string path) : m_path(std::move(path)) {}

    Lease acquire();

private:
    void giveBack(std::unique_ptr<SqliteConnection> connection);

    std::string m_path;
    std::mutex m_lock;
    std::vector<std::unique_ptr<SqliteConnection>> m_idle;
};

} // namespace server
