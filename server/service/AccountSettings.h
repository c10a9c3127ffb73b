#pragma once

#include <cstdint>

namespace server {

// Timing rules of sessions and verification codes, all set from the command line.
struct AccountSettings {
    std::int64_t tokenTtlMs = 7LL * 24 * 3600 * 1000;
    std::int64_t codeTtlMs = 15LL * 60 * 1000;
    std::int64_t resendCooldownMs = 60LL * 1000;
    int maxCodeAttempts = 5;
};

} // namespace server
