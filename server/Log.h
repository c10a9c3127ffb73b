#pragma once

#include <string_view>

namespace server {

// The server's diagnostic log: one timestamped line per event on stderr. Callers hand it only
// texts that are safe to keep (paths, ids, statuses); secrets never reach it, so there is no
// masking here to get wrong.
class Log {
public:
    static void info(std::string_view text);
    static void warn(std::string_view text);
    static void error(std::string_view text);

private:
    static void write(std::string_view level, std::string_view text);
};

} // namespace server
