#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace server {

// Where one HTTP/1.1 request ends in the bytes received so far, and whether it may be read at
// all. The transport only hands complete requests to a worker, so nothing a client does slowly
// holds a thread; the limits here are what keeps a single request's memory bounded.
class RequestFrame {
public:
    struct Limits {
        std::size_t maxHeadBytes = 16 * 1024; // request line, header lines and the blank line
        std::size_t maxHeaders = 64;
        std::size_t maxBodyBytes = 64 * 1024;
    };

    enum class Kind { NeedMore, Complete, Refused };

    Kind kind = Kind::NeedMore;
    // Refused: the status to answer with.
    int status = 0;
    // Complete: the request's bytes are input[0, length); `request` is what the router reads
    // (without "Expect", which it would answer a second time, nor "Range" and "If-Range").
    std::size_t length = 0;
    std::string request;

    static RequestFrame inspect(std::string_view input, const Limits& limits);
};

} // namespace server
