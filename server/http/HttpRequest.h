#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// One request as the routes read it: what the front end received, checked against its limits,
// and the groups of the route pattern that took it.
struct HttpRequest {
    std::string method;
    // The target's path, percent-decoded, without the query string (a query is nobody's to keep).
    std::string path;
    // matches[0] is the whole path, then one entry per group of the route's pattern.
    std::vector<std::string> matches;
    // In arrival order; names as sent.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The TCP peer, and the client the routes count limits against (the peer, or the address a
    // trusted proxy named).
    std::string peerAddress;
    int peerPort = 0;
    std::string clientAddress;

    // The first value of a header, by name in any case; empty when absent.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;

    // "%XX" read as a byte ("+" stays a plus: this is a path, not a form).
    static std::string decodedPath(std::string_view target);
};

} // namespace server
