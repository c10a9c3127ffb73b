/*
 * Decides which address stands for the client of a request. The constructor parses the trusted
 * blocks once, and resolve then takes the peer address unless the peer is trusted and sent a
 * usable forwarded entry. Blocks are matched by comparing network addresses of the same family.
 */
#include "ClientAddress.h"

#include "FieldCheck.h"
#include "HttpRequest.h"
#include "NetworkAddress.h"

#include <boost/asio/ip/network_v4.hpp>
#include <boost/asio/ip/network_v6.hpp>

#include <stdexcept>

namespace server {

namespace ip = boost::asio::ip;

ClientAddress::ClientAddress(const std::vector<std::string>& trustedProxies)
{
    for (const std::string& text : trustedProxies) {
        m_trusted.push_back(network(text));
    }
    // Loopback is trusted only while the list is empty; once blocks are given, it must be listed
    // to count.
    m_loopbackOnly = m_trusted.empty();
}

ClientAddress::Network ClientAddress::network(const std::string& text)
{
    const auto slash = text.find('/');
    const auto base = NetworkAddress::parse(text.substr(0, slash));
    const std::invalid_argument invalid("--trusted-proxy needs an address or a CIDR block such as 10.0.0.0/8, not \"" +
                                        text + "\"");
    if (!base) {
        throw invalid;
    }
    const ip::address plain = NetworkAddress::unmapped(*base);
    const unsigned widest = plain.is_v4() ? 32 : 128;
    unsigned prefix = widest;
    if (slash != std::string::npos) {
        const std::string bits = text.substr(slash + 1);
        if (bits.empty() || bits.size() > 3 || bits.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(bits) > widest) {
            throw invalid;
        }
        prefix = static_cast<unsigned>(std::stoul(bits));
    }
    return {plain, prefix};
}

// Runs the parser only for its exception, so a value can be checked without building a
// ClientAddress.
void ClientAddress::checkNetwork(const std::string& text)
{
    (void)network(text);
}

bool ClientAddress::contains(const Network& network, const ip::address& address)
{
    const ip::address plain = NetworkAddress::unmapped(address);
    // The families must agree before the conversions below, because to_v4 on an IPv6 address
    // throws.
    if (plain.is_v4() != network.base.is_v4()) {
        return false;
    }
    if (plain.is_v4()) {
        return ip::network_v4(plain.to_v4(), network.prefix).canonical() ==
               ip::network_v4(network.base.to_v4(), network.prefix).canonical();
    }
    return ip::network_v6(plain.to_v6(), network.prefix).canonical() ==
           ip::network_v6(network.base.to_v6(), network.prefix).canonical();
}

bool ClientAddress::trusts(const ip::address& peer) const
{
    if (m_loopbackOnly) {
        return NetworkAddress::isLoopback(peer);
    }
    for (const Network& network : m_trusted) {
        if (contains(network, peer)) {
            return true;
        }
    }
    return false;
}

std::string ClientAddress::resolve(const ip::address& peer, std::string_view forwardedFor) const
{
    const std::string peerText = NetworkAddress::text(peer);
    if (forwardedFor.empty() || !trusts(peer)) {
        return peerText;
    }
    const auto comma = forwardedFor.rfind(',');
    const std::string last = FieldCheck::trimmed(
        std::string(comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1)));
    // A key for a map, not something to trust further: bounded, and never empty.
    if (last.empty() || last.size() > 64) {
        return peerText;
    }
    return last;
}

std::string ClientAddress::of(const HttpRequest& request)
{
    // Nothing is resolved here; the field must already have been filled by the callback in
    // ApiServer.
    return request.clientAddress;
}

} // namespace server
