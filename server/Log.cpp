#include "Log.h"

#include "TimeText.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace server {

void Log::info(std::string_view text)
{
    write("INFO", text);
}

void Log::warn(std::string_view text)
{
    write("WARN", text);
}

void Log::error(std::string_view text)
{
    write("ERROR", text);
}

void Log::write(std::string_view level, std::string_view text)
{
    // Worker threads log concurrently; one lock keeps lines whole.
    static std::mutex lock;
    const std::string stamp = TimeText::iso8601(TimeText::nowMs());
    // Paths come from outside: a line break in one must not forge a second log line.
    std::string line(text);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    std::lock_guard guard(lock);
    std::fprintf(stderr, "%s %.*s %s\n", stamp.c_str(), static_cast<int>(level.size()), level.data(), line.c_str());
    std::fflush(stderr);
}

} // namespace server
