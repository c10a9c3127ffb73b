#pragma once

#include <boost/asio/ip/address.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace server {

// Reading and grouping IP addresses (IPv4 and IPv6), with Asio's address types.
class NetworkAddress {
public:
    // One IP address as text ("[::1]" too); nothing when it is not one (a name is not).
    static std::optional<boost::asio::ip::address> parse(std::string_view text);
    // An IPv4 client of a dual-stack socket is the same client as over IPv4.
    static boost::asio::ip::address unmapped(const boost::asio::ip::address& address);
    static std::string text(const boost::asio::ip::address& address);
    static bool isLoopback(const boost::asio::ip::address& address);
    // What per-address limits count: an IPv4 address, or the /64 an IPv6 address is in (one
    // site gets a whole /64, so counting single IPv6 addresses would count nothing).
    static std::string limitKey(const boost::asio::ip::address& address);
};

} // namespace server
