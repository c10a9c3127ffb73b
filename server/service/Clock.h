#pragma once

#include <cstdint>

namespace server {

// Where the services read the time: the wall clock in the server, a clock the test moves on in
// tests, so rules about days and weeks are tried without waiting for them.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since the epoch.
    virtual std::int64_t nowMs() const = 0;
};

} // namespace server
