#include "ClientAddress.h"

#include "FieldCheck.h"

#include <httplib.h>

namespace server {

bool ClientAddress::isLoopback(const std::string& address)
{
    return address == "::1" || address.rfind("127.", 0) == 0 || address.rfind("::ffff:127.", 0) == 0;
}

std::string ClientAddress::of(const httplib::Request& request)
{
    if (!isLoopback(request.remote_addr) || !request.has_header("X-Forwarded-For")) {
        return request.remote_addr;
    }
    const std::string forwarded = request.get_header_value("X-Forwarded-For");
    const auto comma = forwarded.rfind(',');
    std::string last = FieldCheck::trimmed(comma == std::string::npos ? forwarded : forwarded.substr(comma + 1));
    // A key for a map, not something to trust further: bounded, and never empty.
    if (last.empty() || last.size() > 64) {
        return request.remote_addr;
    }
    return last;
}

} // namespace server
