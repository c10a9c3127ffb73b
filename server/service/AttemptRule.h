#pragma once

#include <algorithm>
#include <cstdint>

namespace server {

// Failed attempts counted under one key (an account, a client address, or both). The first
// `freeFailures` cost nothing; each further failure makes the key wait, doubling from `firstLockMs`
// up to `maxLockMs`. A key with no failure for `forgetAfterMs` starts afresh.
struct AttemptRule {
    int freeFailures = 5;
    std::int64_t firstLockMs = 30 * 1000;
    std::int64_t maxLockMs = 5 * 60 * 1000;
    std::int64_t forgetAfterMs = 15 * 60 * 1000;

    // The wait that the `failures`-th failure in a row starts; 0 while failures are still free.
    std::int64_t waitAfter(std::int64_t failures) const
    {
        if (failures < freeFailures) {
            return 0;
        }
        std::int64_t wait = firstLockMs;
        for (std::int64_t i = freeFailures; i < failures && wait < maxLockMs; ++i) {
            wait *= 2;
        }
        return std::min(wait, maxLockMs);
    }
};

} // namespace server
