#include "NetworkAddress.h"

#include <boost/asio/ip/network_v6.hpp>

namespace server {

namespace ip = boost::asio::ip;

std::optional<ip::address> NetworkAddress::parse(std::string_view text)
{
    if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
        text = text.substr(1, text.size() - 2);
    }
    boost::system::error_code ec;
    const ip::address address = ip::make_address(std::string(text), ec);
    if (ec) {
        return std::nullopt;
    }
    return address;
}

ip::address NetworkAddress::unmapped(const ip::address& address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return ip::make_address_v4(ip::v4_mapped, address.to_v6());
    }
    return address;
}

std::string NetworkAddress::text(const ip::address& address)
{
    return unmapped(address).to_string();
}

bool NetworkAddress::isLoopback(const ip::address& address)
{
    const ip::address plain = unmapped(address);
    return plain.is_v4() ? (plain.to_v4().to_uint() >> 24) == 127 : plain.is_loopback();
}

std::string NetworkAddress::limitKey(const ip::address& address)
{
    const ip::address plain = unmapped(address);
    if (plain.is_v4()) {
        return plain.to_string();
    }
    return ip::network_v6(plain.to_v6(), 64).canonical().to_string();
}

} // namespace server
