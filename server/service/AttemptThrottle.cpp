/*
 * Passes waits, failures and successes to the store under a key prefixed with the scope; the
 * object holds no counts, and only failed() hands over the rule.
 */
#include "AttemptThrottle.h"

#include "store/Store.h"

namespace server {

AttemptThrottle::AttemptThrottle(Store& store, std::string scope, Rule rule)
    : m_store(store), m_scope(std::move(scope)), m_rule(rule)
{
}

std::int64_t AttemptThrottle::waitMs(const std::string& key, std::int64_t nowMs)
{
    return m_store.attemptWait(storedKey(key), nowMs);
}

void AttemptThrottle::failed(const std::string& key, std::int64_t nowMs)
{
    m_store.attemptFailed(storedKey(key), nowMs, m_rule);
}

void AttemptThrottle::succeeded(const std::string& key)
{
    m_store.attemptSucceeded(storedKey(key));
}

} // namespace server
