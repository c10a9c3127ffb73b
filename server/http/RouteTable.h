#pragma once

#include "HttpTransport.h"

#include <httplib.h>

#include <string>

namespace server {

// The HTTP library as parser and router only: routes are registered on it as usual, and each
// complete request the transport received is run through it in memory.
class RouteTable : public httplib::Server {
public:
    HttpTransport::Answer handle(std::string request, const std::string& remoteIp, int remotePort);
};

} // namespace server
