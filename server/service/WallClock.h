#pragma once

#include "Clock.h"

namespace server {

// The real time of the machine.
class WallClock : public Clock {
public:
    std::int64_t nowMs() const override;

    // One for the whole process: it holds no state.
    static const Clock& shared();
};

} // namespace server
