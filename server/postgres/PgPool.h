#pragma once

#include "PgConnection.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace server {

// Connections to one PostgreSQL database, at most `maxConnections` open at once: a request that
// finds them all busy waits for one, so many server instances together stay within the
// database's own connection limit. A lease puts its connection back when it goes out of scope;
// a connection that broke (or was left inside a transaction) is closed instead.
class PgPool {
public:
    class Lease {
    public:
        Lease(PgPool& pool, std::unique_ptr<PgConnection> connection)
            : m_pool(pool), m_connection(std::move(connection))
        {
        }
        ~Lease() { m_pool.giveBack(std::move(m_connection)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        PgConnection& operator*() const { return *m_connection; }
        PgConnection* operator->() const { return m_connection.get(); }

    private:
        PgPool& m_pool;
        std::unique_ptr<PgConnection> m_connection;
    };

    PgPool(std::string url, std::string password, std::size_t maxConnections);

    Lease acquire();

private:
    void giveBack(std::unique_ptr<PgConnection> connection);

    std::string m_url;
    std::string m_password;
    std::size_t m_maxConnections;
    std::mutex m_lock;
    std::condition_variable m_returned;
    std::size_t m_open = 0;
    std::vector<std::unique_ptr<PgConnection>> m_idle;
};

} // namespace server
