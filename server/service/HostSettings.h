#pragma once

#include <cstdint>

namespace server {

// Limits of the saved hosts. The cap is set from the command line; the key lifetime keeps this value.
struct HostSettings {
    // Every host of an account is in its list answer, and that answer is kept in memory.
    std::int64_t maxHostsPerAccount = 10000;
    // How long the key of a creation is remembered: far longer than any client waits to repeat.
    std::int64_t requestKeyKeepMs = 24LL * 3600 * 1000;
};

} // namespace server
