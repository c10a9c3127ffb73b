#include "AttemptThrottle.h"

#include <algorithm>

namespace server {

AttemptThrottle::AttemptThrottle(Rule rule, std::size_t maxKeys) : m_rule(rule), m_maxKeys(maxKeys) {}

std::int64_t AttemptThrottle::waitMs(const std::string& key, std::int64_t nowMs)
{
    std::lock_guard guard(m_lock);
    const auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        return 0;
    }
    return std::max<std::int64_t>(0, found->second.lockedUntilMs - nowMs);
}

void AttemptThrottle::failed(const std::string& key, std::int64_t nowMs)
{
    std::lock_guard guard(m_lock);
    auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        makeRoom(nowMs);
        found = m_entries.emplace(key, Entry{}).first;
    }
    Entry& entry = found->second;
    if (entry.failures > 0 && nowMs - entry.lastFailureMs > m_rule.forgetAfterMs) {
        entry = Entry{};
    }
    ++entry.failures;
    entry.lastFailureMs = nowMs;
    if (entry.failures >= m_rule.freeFailures) {
        std::int64_t wait = m_rule.firstLockMs;
        for (int i = m_rule.freeFailures; i < entry.failures && wait < m_rule.maxLockMs; ++i) {
            wait *= 2;
        }
        entry.lockedUntilMs = nowMs + std::min(wait, m_rule.maxLockMs);
    }
}

void AttemptThrottle::succeeded(const std::string& key)
{
    std::lock_guard guard(m_lock);
    m_entries.erase(key);
}

std::size_t AttemptThrottle::keys()
{
    std::lock_guard guard(m_lock);
    return m_entries.size();
}

void AttemptThrottle::makeRoom(std::int64_t nowMs)
{
    if (m_entries.size() < m_maxKeys) {
        return;
    }
    std::erase_if(m_entries,
                  [this, nowMs](const auto& item) { return nowMs - item.second.lastFailureMs > m_rule.forgetAfterMs; });
    if (m_entries.size() >= m_maxKeys) {
        // Still full of recent failures: keep only the keys that wait now, the ones that matter.
        std::erase_if(m_entries, [nowMs](const auto& item) { return item.second.lockedUntilMs <= nowMs; });
    }
}

} // namespace server
