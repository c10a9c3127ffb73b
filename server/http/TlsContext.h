#pragma once

#include <boost/asio/ssl/context.hpp>

#include <string>

namespace server {

// The server's TLS settings: its certificate chain and private key (PEM files), TLS 1.2 or newer.
class TlsContext {
public:
    // Throws std::runtime_error naming the file and OpenSSL's reason.
    TlsContext(const std::string& certificateFile, const std::string& keyFile);

    boost::asio::ssl::context& context() { return m_context; }

private:
    boost::asio::ssl::context m_context;
};

} // namespace server
