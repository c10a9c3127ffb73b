#pragma once

#include "HttpRequest.h"

#include <boost/beast/http/basic_parser.hpp>

#include <cstddef>
#include <string_view>

namespace server {

// Beast's HTTP/1.1 request parser, with the server's own rules on top: a bounded number of
// header lines, header names that are RFC 9110 tokens, no folded lines, sized bodies only (no
// chunks) and no compressed bodies. It fills an HttpRequest as it goes; after a failure,
// refusal() is the status to answer with.
class RequestParser : public boost::beast::http::basic_parser<true> {
public:
    struct Limits {
        std::size_t maxHeadBytes = 16 * 1024; // request line, header lines and the blank line
        std::size_t maxHeaders = 64;
        std::size_t maxBodyBytes = 64 * 1024;
    };

    explicit RequestParser(const Limits& limits);

    // Feeds buffered bytes; returns how many were used (see basic_parser::put). Checks what the
    // parser itself lets through in a head (folded lines) before the head is read.
    std::size_t feed(std::string_view bytes, boost::beast::error_code& ec);

    // The status for the failure `ec` that feed() reported.
    int refusal(const boost::beast::error_code& ec) const;
    HttpRequest& request() { return m_request; }

private:
    void on_request_impl(boost::beast::http::verb method, boost::beast::string_view methodText,
                         boost::beast::string_view target, int version, boost::beast::error_code& ec) override;
    void on_response_impl(int, boost::beast::string_view, int, boost::beast::error_code& ec) override;
    void on_field_impl(boost::beast::http::field name, boost::beast::string_view nameText,
                       boost::beast::string_view value, boost::beast::error_code& ec) override;
    void on_header_impl(boost::beast::error_code& ec) override;
    void on_body_init_impl(const boost::optional<std::uint64_t>& length, boost::beast::error_code& ec) override;
    std::size_t on_body_impl(boost::beast::string_view body, boost::beast::error_code& ec) override;
    void on_chunk_header_impl(std::uint64_t, boost::beast::string_view, boost::beast::error_code& ec) override;
    std::size_t on_chunk_body_impl(std::uint64_t, boost::beast::string_view, boost::beast::error_code& ec) override;
    void on_finish_impl(boost::beast::error_code& ec) override;

    void refuse(int status, boost::beast::error_code& ec);

    Limits m_limits;
    HttpRequest m_request;
    std::size_t m_fields = 0;
    std::size_t m_headBytes = 0;
    int m_refusal = 0;
};

} // namespace server
