/*
 * Looks request headers up by a linear, case-insensitive scan and turns a raw target into the
 * decoded path the routes match on.
 */
#include "HttpRequest.h"

#include <boost/beast/core/string.hpp>

namespace server {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

std::string HttpRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (boost::beast::iequals(key, name)) {
            return value;
        }
    }
    return {};
}

bool HttpRequest::hasHeader(std::string_view name) const
{
    for (const auto& header : headers) {
        if (boost::beast::iequals(header.first, name)) {
            return true;
        }
    }
    return false;
}

// Decodes in a single pass, so "/a%2Fb?x=1" gives "/a/b" and "%2541" gives "%41", not "A". A "%"
// without two hex digits after it is copied as it stands, and a target without "?" is taken whole.
std::string HttpRequest::decodedPath(std::string_view target)
{
    const std::string_view path = target.substr(0, target.find('?'));
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size() && hexValue(path[i + 1]) >= 0 && hexValue(path[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(path[i + 1]) * 16 + hexValue(path[i + 2])));
            i += 2;
        } else {
            out.push_back(path[i]);
        }
    }
    return out;
}

} // namespace server
