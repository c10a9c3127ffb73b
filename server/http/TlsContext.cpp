#include "TlsContext.h"

#include <openssl/ssl.h>

#include <stdexcept>

namespace server {

TlsContext::TlsContext(const std::string& certificateFile, const std::string& keyFile)
    : m_context(boost::asio::ssl::context::tls_server)
{
    SSL_CTX* const handle = m_context.native_handle();
    SSL_CTX_set_min_proto_version(handle, TLS1_2_VERSION);
    // Renegotiation is nothing a client of this API needs, and a cheap way to make a server work.
    SSL_CTX_set_options(handle, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    boost::system::error_code ec;
    m_context.use_certificate_chain_file(certificateFile, ec);
    if (ec) {
        throw std::runtime_error("cannot use the TLS certificate " + certificateFile + ": " + ec.message());
    }
    m_context.use_private_key_file(keyFile, boost::asio::ssl::context::pem, ec);
    if (ec || SSL_CTX_check_private_key(handle) != 1) {
        throw std::runtime_error("cannot use the TLS key " + keyFile + ": " +
                                 (ec ? ec.message() : std::string("it does not match the certificate")));
    }
}

} // namespace server
