#pragma once

#include <cstdint>
#include <string>

namespace server {

// Wall-clock time as the records carry it: milliseconds since the epoch, written as ISO 8601 UTC
// with milliseconds and a final "Z" (e.g. "2024-03-05T10:20:30.123Z").
class TimeText {
public:
    static std::int64_t nowMs();
    static std::string iso8601(std::int64_t epochMs);
    // Sortable and safe in file names: "20240305T102030.123456Z".
    static std::string compactMicros();
};

} // namespace server
