#pragma once

#include <string>

namespace server {

// The part of a client's network address that one party holds, for limits per address: an IPv4
// address whole, an IPv6 address by its first 64 bits (a network gives each line at least a /64,
// so the addresses inside one are as good as free to its owner), an IPv4 address written as
// IPv6 ("::ffff:a.b.c.d") as that IPv4 address. Text that is not an address comes back as it is.
class AddressGroup {
public:
    static std::string of(const std::string& address);
};

} // namespace server
