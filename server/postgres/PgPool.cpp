/*
 * Hands out connections under one mutex: acquire() reuses an idle one or opens a new one, and the
 * lease's destructor calls giveBack(), which wakes one waiter.
 */
#include "PgPool.h"

#include <algorithm>

namespace server {

PgPool::PgPool(std::string url, std::string password, std::size_t maxConnections)
    : m_url(std::move(url)), m_password(std::move(password)), m_maxConnections(std::max<std::size_t>(1, maxConnections))
{
}

PgPool::Lease PgPool::acquire()
{
    {
        std::unique_lock guard(m_lock);
        m_returned.wait(guard, [this] { return !m_idle.empty() || m_open < m_maxConnections; });
        if (!m_idle.empty()) {
            auto connection = std::move(m_idle.back());
            m_idle.pop_back();
            return Lease(*this, std::move(connection));
        }
        // The slot is counted before connecting, so threads arriving meanwhile cannot exceed the
        // limit; a failed connect gives it back below.
        ++m_open;
    }
    // Connecting takes a round trip or more: not while holding the lock.
    try {
        return Lease(*this, std::make_unique<PgConnection>(m_url, m_password));
    } catch (...) {
        std::lock_guard guard(m_lock);
        --m_open;
        m_returned.notify_one();
        throw;
    }
}

void PgPool::giveBack(std::unique_ptr<PgConnection> connection)
{
    const bool keep = connection && connection->healthy();
    if (!keep) {
        // A connection not kept is closed before the lock is taken, so other threads don't wait
        // for it.
        connection.reset();
    }
    std::lock_guard guard(m_lock);
    if (keep) {
        m_idle.push_back(std::move(connection));
    } else {
        --m_open;
    }
    m_returned.notify_one();
}

} // namespace server
