#pragma once

#include "HttpAnswer.h"

#include <string>

namespace server {

// Answers the server gives on its own, before or instead of a route: the Spanish text of each
// status, and an answer in the routes' {"msg"} shape for the front end to send.
class Refusal {
public:
    static std::string text(int status);
    // An answer that closes the connection: the front end gives up on a connection after a
    // refusal, since what follows in it cannot be trusted to line up.
    static HttpAnswer answer(int status);

    // What every 503 asks a client (or a proxy) to wait before it comes again.
    static constexpr const char* retryAfterSeconds = "2";
};

} // namespace server
