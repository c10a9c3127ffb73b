#pragma once

#include <string_view>

namespace server {

// The server's diagnostic log: one timestamped line per event on stderr. Callers hand it only
// texts that are safe to keep (paths, ids, statuses); the passwords a URL can carry (a database
// or SMTP URL in an error) are masked here all the same, in every line.
class Log {
public:
    static void info(std::string_view text);
    static void warn(std::string_view text);
    static void error(std::string_view text);

private:
    static void write(std::string_view level, std::string_view text);
};

} // namespace server
