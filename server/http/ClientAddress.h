#pragma once

#include <string>

namespace httplib {
struct Request;
}

namespace server {

// The network address a request came from, for per-address limits. Behind a reverse proxy on
// this machine every request arrives from loopback, so from a loopback peer the address the
// proxy appended last to "X-Forwarded-For" is taken instead; from any other peer the header is
// ignored, since anyone can write it.
class ClientAddress {
public:
    static std::string of(const httplib::Request& request);
    static bool isLoopback(const std::string& address);
};

} // namespace server
