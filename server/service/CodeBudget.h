#pragma once

#include <algorithm>
#include <cstdint>

namespace server {

// How many wrong codes an account may try before it must wait, and how long. The budget belongs
// to the account, not to one code: asking for a new code does not refill it.
struct CodeBudget {
    int attempts = 5;
    std::int64_t firstLockMs = 5LL * 60 * 1000;
    std::int64_t maxLockMs = 24LL * 3600 * 1000;

    // The wait after the n-th spent budget: doubling from the first wait, never past the longest.
    std::int64_t lockFor(std::int64_t lockouts) const
    {
        std::int64_t wait = firstLockMs;
        for (std::int64_t i = 1; i < lockouts && wait < maxLockMs; ++i) {
            wait *= 2;
        }
        return std::min(wait, maxLockMs);
    }
};

} // namespace server
