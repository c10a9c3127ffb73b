/*
 * Performs single read, write and handshake steps on one connection, plain or TLS, and reports
 * both kinds through the same Io results. WantRead and WantWrite tell the caller what to wait for
 * before calling again. The handshake must reach Done before data is exchanged. The object owns
 * the descriptor and closes it when destroyed.
 */
#include "ClientSocket.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace server {

ClientSocket::ClientSocket(int fd, SSL_CTX* tls) : m_fd(fd)
{
    if (tls) {
        m_ssl = SSL_new(tls);
        if (m_ssl) {
            SSL_set_fd(m_ssl, fd);
            SSL_set_accept_state(m_ssl);
        }
    } else {
        m_handshakeDone = true;
    }
}

ClientSocket::~ClientSocket()
{
    if (m_ssl) {
        // SSL_set_fd does not pass on ownership, so freeing the TLS object leaves the descriptor
        // open for the close below.
        SSL_free(m_ssl);
    }
    ::close(m_fd);
}

ClientSocket::Io ClientSocket::tlsResult(int result)
{
    // Must directly follow the failed call on the same thread, since it also looks at OpenSSL's
    // error queue. A read may want a write and the reverse, so callers must follow the result.
    switch (SSL_get_error(m_ssl, result)) {
    case SSL_ERROR_WANT_READ:
        return Io::WantRead;
    case SSL_ERROR_WANT_WRITE:
        return Io::WantWrite;
    case SSL_ERROR_ZERO_RETURN:
        return Io::Closed;
    default:
        // The reasons stay in OpenSSL's per-thread queue otherwise and would be blamed on the
        // next connection handled by this thread.
        ERR_clear_error();
        return Io::Failed;
    }
}

ClientSocket::Io ClientSocket::handshake()
{
    if (m_handshakeDone) {
        return Io::Done;
    }
    // Reached when SSL_new failed in the constructor. Failing here keeps a TLS connection from
    // carrying on in plain text.
    if (!m_ssl) {
        return Io::Failed;
    }
    const int result = SSL_do_handshake(m_ssl);
    if (result == 1) {
        m_handshakeDone = true;
        return Io::Done;
    }
    return tlsResult(result);
}

bool ClientSocket::holdsUnread() const
{
    // OpenSSL may hold bytes already taken off the socket, and waiting for the socket to become
    // readable would miss them.
    return m_ssl && SSL_has_pending(m_ssl) == 1;
}

ClientSocket::Io ClientSocket::receive(std::string& into, std::size_t maxBytes)
{
    char buffer[16384];
    const std::size_t wanted = maxBytes < sizeof buffer ? maxBytes : sizeof buffer;
    // A zero-length recv returns 0, which would be mistaken for the peer closing.
    if (wanted == 0) {
        return Io::WantRead;
    }
    if (m_ssl) {
        std::size_t got = 0;
        const int result = SSL_read_ex(m_ssl, buffer, wanted, &got);
        if (result == 1) {
            into.append(buffer, got);
            return Io::Done;
        }
        return tlsResult(result);
    }
    const ssize_t got = ::recv(m_fd, buffer, wanted, 0);
    if (got > 0) {
        into.append(buffer, static_cast<std::size_t>(got));
        return Io::Done;
    }
    if (got == 0) {
        return Io::Closed;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Io::WantRead : Io::Failed;
}

// Done may mean a partial send: 100 of 250 bytes leaves offset at 100, and the caller repeats
// until offset reaches the size. After a Want result the same data must be offered again.
ClientSocket::Io ClientSocket::send(const std::string& data, std::size_t& offset)
{
    if (offset >= data.size()) {
        return Io::Done;
    }
    if (m_ssl) {
        std::size_t sent = 0;
        const int result = SSL_write_ex(m_ssl, data.data() + offset, data.size() - offset, &sent);
        if (result == 1) {
            offset += sent;
            return Io::Done;
        }
        return tlsResult(result);
    }
    // MSG_NOSIGNAL makes a vanished peer an error return, not a SIGPIPE that would end the
    // process.
    const ssize_t sent = ::send(m_fd, data.data() + offset, data.size() - offset, MSG_NOSIGNAL);
    if (sent >= 0) {
        offset += static_cast<std::size_t>(sent);
        return Io::Done;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Io::WantWrite : Io::Failed;
}

void ClientSocket::closeOutput()
{
    // OpenSSL does not allow a shutdown during the handshake. Only the sending side is closed, so
    // the peer's remaining bytes can still be read.
    if (m_ssl && m_handshakeDone) {
        SSL_shutdown(m_ssl);
        ERR_clear_error();
    }
    ::shutdown(m_fd, SHUT_WR);
}

} // namespace server
