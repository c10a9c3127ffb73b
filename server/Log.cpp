#include "Log.h"

#include "TimeText.h"

#include <chrono>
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
    std::lock_guard guard(lock);
    std::fprintf(stderr, "%s %.*s %.*s\n", stamp.c_str(), static_cast<int>(level.size()), level.data(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

} // namespace server
