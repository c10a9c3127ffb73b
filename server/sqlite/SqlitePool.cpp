#include "SqlitePool.h"

namespace server {

SqlitePool::Lease SqlitePool::acquire()
{
    {
        std::lock_guard guard(m_lock);
        if (!m_idle.empty()) {
            auto connection = std::move(m_idle.back());
            m_idle.pop_back();
            return Lease(*this, std::move(connection));
        }
    }
    // Opening happens outside the lock: it touches the file system and may wait on SQLite.
    return Lease(*this, std::make_unique<SqliteConnection>(m_path));
}

void SqlitePool::giveBack(std::unique_ptr<SqliteConnection> connection)
{
    if (!connection) {
        return;
    }
    std::lock_guard guard(m_lock);
    m_idle.push_back(std::move(connection));
}

} // namespace server
