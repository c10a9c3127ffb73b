#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>

namespace server {

// What the front end reads of a connection without entering its strand: the bytes it has sent
// (whom to drop when the table is full) and its deadline (the sweep that enforces it).
struct SessionGauge {
    using Clock = std::chrono::steady_clock;
    static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

    std::atomic<std::uint64_t> received{0};
    // Clock ticks since its epoch; kNever while a worker has the request.
    std::atomic<std::int64_t> deadline{kNever};

    void setDeadline(Clock::time_point when) { deadline.store(when.time_since_epoch().count()); }
    bool expired(Clock::time_point now) const { return now.time_since_epoch().count() >= deadline.load(); }
};

} // namespace server
