#pragma once

#include <memory>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace server {

// The server's TLS settings: its certificate chain and private key (PEM files), TLS 1.2 or newer.
class TlsContext {
public:
    // Throws std::runtime_error naming the file and OpenSSL's reason.
    TlsContext(const std::string& certificateFile, const std::string& keyFile);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    SSL_CTX* handle() const { return m_context; }

private:
    SSL_CTX* m_context = nullptr;
};

} // namespace server
