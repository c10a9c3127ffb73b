#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

// Failed attempts per key (an account, a client address, or both), kept in memory. The first
// `freeFailures` cost nothing; each further failure makes the key wait, doubling from `firstLockMs`
// up to `maxLockMs`. A key with no failure for `forgetAfterMs` starts afresh. Attempts refused for
// waiting are not failures: hammering a waiting key does not make it wait longer.
class AttemptThrottle {
public:
    struct Rule {
        int freeFailures = 5;
        std::int64_t firstLockMs = 30 * 1000;
        std::int64_t maxLockMs = 5 * 60 * 1000;
        std::int64_t forgetAfterMs = 15 * 60 * 1000;
    };

    explicit AttemptThrottle(Rule rule, std::size_t maxKeys = 100000);

    // How long the key must still wait before its next attempt is looked at; 0 when it may try.
    std::int64_t waitMs(const std::string& key, std::int64_t nowMs);
    void failed(const std::string& key, std::int64_t nowMs);
    void succeeded(const std::string& key);

    const Rule& rule() const { return m_rule; }
    // Keys remembered now (never more than maxKeys).
    std::size_t keys();

private:
    struct Entry {
        int failures = 0;
        std::int64_t lockedUntilMs = 0;
        std::int64_t lastFailureMs = 0;
    };

    // Keeps memory bounded when many keys fail (a spray over made-up addresses).
    void makeRoom(std::int64_t nowMs);

    Rule m_rule;
    std::size_t m_maxKeys;
    std::mutex m_lock;
    std::unordered_map<std::string, Entry> m_entries;
};

} // namespace server
