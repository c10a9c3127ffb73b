#pragma once

#include <cstddef>
#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace server {

// One accepted, non-blocking connection, plain or TLS, as the transport's loop drives it: each
// call does what it can without waiting and says what it would wait for.
class ClientSocket {
public:
    enum class Io {
        Done,      // handshake finished, or some bytes moved
        WantRead,  // try again when the socket is readable
        WantWrite, // try again when the socket is writable
        Closed,    // the peer ended the connection
        Failed,
    };

    // Takes ownership of `fd`; `tls` null means plain HTTP.
    ClientSocket(int fd, SSL_CTX* tls);
    ~ClientSocket();
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;

    int fd() const { return m_fd; }
    bool handshakeDone() const { return m_handshakeDone; }

    Io handshake();
    // True when bytes were already taken off the socket (TLS records) and wait here, so waiting
    // for the socket to become readable could wait for ever.
    bool holdsUnread() const;
    // Appends what can be read now, up to `maxBytes`.
    Io receive(std::string& into, std::size_t maxBytes);
    // Sends from data[offset...], advancing offset.
    Io send(const std::string& data, std::size_t& offset);
    // Ends our side of the conversation (TLS close notify, then the write half of TCP).
    void closeOutput();

private:
    Io tlsResult(int result);

    int m_fd;
    SSL* m_ssl = nullptr;
    bool m_handshakeDone = false;
};

} // namespace server
