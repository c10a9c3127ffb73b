#pragma once

#include <boost/asio/ip/address.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace server {

struct HttpRequest;

// The network address a request came from, for per-address limits. Behind a reverse proxy every
// request arrives from the proxy, so from a trusted proxy the address it appended last to
// "X-Forwarded-For" is taken instead; from any other peer the header is ignored, since anyone
// can write it. Without a list of proxies, loopback is the one trusted (a proxy on this machine).
class ClientAddress {
public:
    // `trustedProxies` as CIDR texts ("10.0.0.0/8", "2001:db8::/32", or one address); throws
    // std::invalid_argument naming one that is not.
    explicit ClientAddress(const std::vector<std::string>& trustedProxies = {});

    std::string resolve(const boost::asio::ip::address& peer, std::string_view forwardedFor) const;
    bool trusts(const boost::asio::ip::address& peer) const;

    // The address the front end resolved for a request.
    static std::string of(const HttpRequest& request);
    // Throws std::invalid_argument when `text` is not an address or a CIDR block.
    static void checkNetwork(const std::string& text);

private:
    struct Network {
        boost::asio::ip::address base;
        unsigned prefix = 0;
    };
    static Network network(const std::string& text);
    static bool contains(const Network& network, const boost::asio::ip::address& address);

    std::vector<Network> m_trusted;
    bool m_loopbackOnly = true;
};

} // namespace server
