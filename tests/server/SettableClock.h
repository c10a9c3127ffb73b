#pragma once

#include "service/Clock.h"

#include <atomic>

// A clock the test sets and moves on, for the services' time rules: days pass without waiting.
class SettableClock : public server::Clock {
public:
    explicit SettableClock(std::int64_t startMs) : m_nowMs(startMs) {}

    std::int64_t nowMs() const override { return m_nowMs.load(); }
    void set(std::int64_t ms) { m_nowMs.store(ms); }
    void advance(std::int64_t ms) { m_nowMs.fetch_add(ms); }

private:
    std::atomic<std::int64_t> m_nowMs;
};
