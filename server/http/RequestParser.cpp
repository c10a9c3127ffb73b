#include "RequestParser.h"

#include <boost/beast/http/error.hpp>

namespace server {

namespace http = boost::beast::http;

RequestParser::RequestParser(const Limits& limits) : m_limits(limits)
{
    header_limit(static_cast<std::uint32_t>(limits.maxHeadBytes));
    body_limit(static_cast<std::uint64_t>(limits.maxBodyBytes));
    // Parse the body as far as it has come, so a body that is too large is known early.
    eager(true);
}

std::size_t RequestParser::feed(std::string_view bytes, boost::beast::error_code& ec)
{
    const bool inHead = !is_header_done();
    if (inHead) {
        const std::size_t headEnd = bytes.find("\r\n\r\n");
        const std::string_view head = bytes.substr(0, headEnd == std::string_view::npos ? bytes.size() : headEnd + 2);
        // Beast counts its limit over what it still has to parse, which lets a head parsed in
        // parts grow past it: the limit is on the whole head, counted here.
        if (m_headBytes + head.size() + (headEnd == std::string_view::npos ? 0 : 2) > m_limits.maxHeadBytes) {
            refuse(431, ec);
            return 0;
        }
        // A folded line (a line break followed by a space or a tab) is obsolete, and two readers
        // could join it differently: refused, where Beast would join it.
        if (head.find("\r\n ") != std::string_view::npos || head.find("\r\n\t") != std::string_view::npos) {
            refuse(400, ec);
            return 0;
        }
    }
    const std::size_t used = put(boost::asio::buffer(bytes.data(), bytes.size()), ec);
    if (inHead) {
        m_headBytes += used;
    }
    return used;
}

int RequestParser::refusal(const boost::beast::error_code& ec) const
{
    if (m_refusal != 0) {
        return m_refusal;
    }
    if (ec == http::error::header_limit) {
        return 431;
    }
    if (ec == http::error::body_limit) {
        return 413;
    }
    return 400;
}

void RequestParser::refuse(int status, boost::beast::error_code& ec)
{
    m_refusal = status;
    ec = http::error::bad_field;
}

void RequestParser::on_request_impl(http::verb, boost::beast::string_view methodText, boost::beast::string_view target,
                                    int, boost::beast::error_code&)
{
    m_request.method = std::string(methodText);
    m_request.path = HttpRequest::decodedPath(std::string_view(target.data(), target.size()));
}

void RequestParser::on_response_impl(int, boost::beast::string_view, int, boost::beast::error_code& ec)
{
    ec = http::error::bad_method;
}

void RequestParser::on_field_impl(http::field name, boost::beast::string_view nameText, boost::beast::string_view value,
                                  boost::beast::error_code& ec)
{
    if (++m_fields > m_limits.maxHeaders) {
        refuse(431, ec);
        return;
    }
    switch (name) {
    case http::field::transfer_encoding:
        // Only sized bodies are read: a chunked body next to a length is the classic way to make
        // two readers of one stream disagree, and the desktop client always sends a size.
        refuse(411, ec);
        return;
    case http::field::content_encoding:
        // A compressed body is checked against the size limit before it is unpacked, and one
        // packed body can unpack to a thousand times its size: nothing of ours compresses.
        if (!boost::beast::iequals(value, "identity")) {
            refuse(415, ec);
        }
        return;
    case http::field::expect:
    case http::field::range:
    case http::field::if_range:
        // Every answer is one whole JSON document at once: no interim 100, no byte ranges.
        return;
    default:
        break;
    }
    m_request.headers.emplace_back(std::string(nameText), std::string(value));
}

void RequestParser::on_header_impl(boost::beast::error_code&) {}

void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>& length, boost::beast::error_code&)
{
    if (length) {
        m_request.body.reserve(static_cast<std::size_t>(*length));
    }
}

std::size_t RequestParser::on_body_impl(boost::beast::string_view body, boost::beast::error_code&)
{
    m_request.body.append(body.data(), body.size());
    return body.size();
}

void RequestParser::on_chunk_header_impl(std::uint64_t, boost::beast::string_view, boost::beast::error_code& ec)
{
    refuse(411, ec);
}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t, boost::beast::string_view, boost::beast::error_code& ec)
{
    refuse(411, ec);
    return 0;
}

void RequestParser::on_finish_impl(boost::beast::error_code&) {}

} // namespace server
