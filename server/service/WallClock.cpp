/*
 * Passes TimeText's milliseconds through the Clock interface, with one shared instance.
 */
#include "WallClock.h"

#include "TimeText.h"

namespace server {

std::int64_t WallClock::nowMs() const
{
    return TimeText::nowMs();
}

const Clock& WallClock::shared()
{
    static const WallClock clock;
    return clock;
}

} // namespace server
