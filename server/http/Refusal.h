#pragma once

#include <string>

namespace server {

// Answers the server gives on its own, before or instead of a route: the Spanish text of each
// status, and a whole HTTP answer in the routes' {"msg"} shape for the transport to send.
class Refusal {
public:
    static std::string text(int status);
    // A complete HTTP/1.1 answer with "Connection: close": the transport gives up on the
    // connection after a refusal, since what follows in it cannot be trusted to line up.
    static std::string answer(int status);

    // What every 503 asks a client (or a proxy) to wait before it comes again.
    static constexpr const char* retryAfterSeconds = "2";
};

} // namespace server
