/*
 * Builds one OpenSSL server context from a certificate chain and a key, and owns it until
 * destruction. Setup runs in a fixed order, protocol limits, certificate, then key, and a failing
 * step throws with the reason taken from OpenSSL's error queue.
 */
#include "TlsContext.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <stdexcept>

namespace server {

namespace {

std::string lastError()
{
    // Takes the oldest queued error and drops the rest, so a later failure on this thread does not
    // report a stale reason.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return "unknown error";
    }
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

} // namespace

TlsContext::TlsContext(const std::string& certificateFile, const std::string& keyFile)
    : m_context(SSL_CTX_new(TLS_server_method()))
{
    if (!m_context) {
        throw std::runtime_error("TLS could not start: " + lastError());
    }
    SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION);
    // Renegotiation is nothing a client of this API needs, and a cheap way to make a server work.
    SSL_CTX_set_options(m_context, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    // SSL_write may accept only part of the data, and a retry may pass the same bytes from a
    // different address.
    SSL_CTX_set_mode(m_context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_use_certificate_chain_file(m_context, certificateFile.c_str()) != 1) {
        const std::string reason = lastError();
        // A constructor that throws gets no destructor call, so the context has to be freed by
        // hand here and below.
        SSL_CTX_free(m_context);
        throw std::runtime_error("cannot use the TLS certificate " + certificateFile + ": " + reason);
    }
    // The key is compared with the certificate loaded above, so the certificate must come first.
    if (SSL_CTX_use_PrivateKey_file(m_context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(m_context) != 1) {
        const std::string reason = lastError();
        SSL_CTX_free(m_context);
        throw std::runtime_error("cannot use the TLS key " + keyFile + ": " + reason);
    }
}

TlsContext::~TlsContext()
{
    SSL_CTX_free(m_context);
}

} // namespace server
