#pragma once

#include <string>
#include <utility>
#include <vector>

namespace server {

// One whole answer, as the front end writes it: always a JSON body.
struct HttpAnswer {
    int status = 200;
    std::string body;
    // Beyond Content-Type, Content-Length and Connection, which the front end writes itself.
    std::vector<std::pair<std::string, std::string>> headers;
    // The connection ends after this answer.
    bool close = false;
};

} // namespace server
