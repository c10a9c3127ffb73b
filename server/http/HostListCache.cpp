#include "HostListCache.h"

namespace server {

std::shared_ptr<const std::string> HostListCache::find(const std::string& owner, std::int64_t version) const
{
    const std::lock_guard guard(m_lock);
    const auto found = m_entries.find(owner);
    if (found == m_entries.end() || found->second.version != version) {
        return nullptr;
    }
    return found->second.text;
}

void HostListCache::keep(const std::string& owner, std::int64_t version, std::string text)
{
    auto shared = std::make_shared<const std::string>(std::move(text));
    const std::lock_guard guard(m_lock);
    if (m_entries.size() >= m_maxAccounts && m_entries.find(owner) == m_entries.end()) {
        // Bounded memory: past the limit one answer goes, whichever; it is only made again.
        m_entries.erase(m_entries.begin());
    }
    m_entries[owner] = Entry{version, std::move(shared)};
}

} // namespace server
