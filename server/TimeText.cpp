/*
 * Reads the system clock and turns epoch times into UTC text. iso8601 has two paths: years of four
 * digits are filled into a fixed template by calendar arithmetic, and times outside that range go
 * through gmtime_r and snprintf. compactMicros reads the clock itself and takes the slower path.
 * No state is shared, so the functions can run on several threads at once.
 */
#include "TimeText.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace server {

std::int64_t TimeText::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string TimeText::iso8601(std::int64_t epochMs)
{
    // Years 0000 to 9999 (every time a record can carry) are written by hand: this runs once per
    // record in every list answer, and formatting through snprintf cost more than reading the row.
    constexpr std::int64_t firstMs = -62167219200000; // 0000-01-01T00:00:00.000Z
    constexpr std::int64_t lastMs = 253402300799999;  // 9999-12-31T23:59:59.999Z
    if (epochMs >= firstMs && epochMs <= lastMs) {
        using namespace std::chrono;
        const sys_time<milliseconds> when{milliseconds(epochMs)};
        // floor rounds down even before 1970, so inDay stays between 0 and 86399999: -1 ms falls
        // on 1969-12-31 with inDay 86399999, written as 23:59:59.999.
        const sys_days day = floor<days>(when);
        const year_month_day date(day);
        const std::int64_t inDay = (when - day).count();
        const auto put = [](char* at, std::int64_t value, int width) {
            // Digits go in from the right, so a short value keeps its leading zeros: 7 with width
            // 3 becomes "007".
            for (int i = width - 1; i >= 0; --i) {
                at[i] = static_cast<char>('0' + value % 10);
                value /= 10;
            }
        };
        std::string text = "0000-00-00T00:00:00.000Z";
        put(&text[0], static_cast<int>(date.year()), 4);
        put(&text[5], static_cast<unsigned>(date.month()), 2);
        put(&text[8], static_cast<unsigned>(date.day()), 2);
        put(&text[11], inDay / 3600000, 2);
        put(&text[14], inDay / 60000 % 60, 2);
        put(&text[17], inDay / 1000 % 60, 2);
        put(&text[20], inDay % 1000, 3);
        return text;
    }
    std::int64_t seconds = epochMs / 1000;
    std::int64_t millis = epochMs % 1000;
    // Division truncates toward zero, so a negative time can leave a negative remainder:
    // -62167219200001 gives -62167219200 s and -1 ms, which becomes 999 ms of the second before.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(millis));
    return text;
}

std::string TimeText::compactMicros()
{
    using namespace std::chrono;
    const std::int64_t micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const std::time_t t = static_cast<std::time_t>(micros / 1000000);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d.%06dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(micros % 1000000));
    return text;
}

} // namespace server
