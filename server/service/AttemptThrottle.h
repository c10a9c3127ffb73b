#pragma once

#include "AttemptRule.h"

#include <cstdint>
#include <string>

namespace server {

class Store;

// Failed attempts per key (an account, a client address, or both) under one rule, counted in the
// database so that every server instance on it sees the same failures. Attempts refused for
// waiting are not failures: hammering a waiting key does not make it wait longer.
class AttemptThrottle {
public:
    using Rule = AttemptRule;

    // `scope` keeps the keys of different rules apart in the one table.
    AttemptThrottle(Store& store, std::string scope, Rule rule);

    // How long the key must still wait before its next attempt is looked at; 0 when it may try.
    std::int64_t waitMs(const std::string& key, std::int64_t nowMs);
    // Counts one failure (and forgets counters of every key that stayed quiet long enough).
    void failed(const std::string& key, std::int64_t nowMs);
    void succeeded(const std::string& key);

    const Rule& rule() const { return m_rule; }

private:
    std::string storedKey(const std::string& key) const { return m_scope + '\n' + key; }

    Store& m_store;
    std::string m_scope;
    Rule m_rule;
};

} // namespace server
