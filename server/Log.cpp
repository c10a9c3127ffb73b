#include "Log.h"

#include "SecretMask.h"
#include "TimeText.h"

#include <cerrno>
#include <mutex>
#include <string>
#include <unistd.h>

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
    std::string line = SecretMask::masked(text);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    // One write per line, no stdio: the access log runs once per request.
    std::string whole;
    whole.reserve(stamp.size() + level.size() + line.size() + 3);
    whole.append(stamp).append(" ").append(level).append(" ").append(line).append("\n");
    std::lock_guard guard(lock);
    std::size_t written = 0;
    while (written < whole.size()) {
        const ssize_t n = ::write(STDERR_FILENO, whole.data() + written, whole.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Nowhere to log to (closed or full): the server goes on without its log.
            return;
        }
        written += static_cast<std::size_t>(n);
    }
}

} // namespace server
