#include "platform/ssh/SshSocket.h"

#include "platform/ssh/SshError.h"
#include "platform/ssh/SshReason.h"
#include "platform/ssh/SshTexts.h"

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a connect waits between looks at the abort flag.
constexpr int kAbortCheckMs = 50;

} // namespace

SshSocket::~SshSocket()
{
    close();
}

void SshSocket::connectTo(const QString& host, quint16 port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int rc = getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found);
    if (rc != 0) {
        throw SshError(SshTexts::hostNotFound(host, SshReason::fromResolver(rc)), SshError::Kind::Network);
    }
    QString lastError;
    int fd = -1;
    for (addrinfo* a = found; a != nullptr && fd < 0 && !isAborted(); a = a->ai_next) {
        fd = connectOne(a->ai_addr, a->ai_addrlen, a->ai_family, &lastError);
    }
    freeaddrinfo(found);
    if (isAborted()) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw SshError(SshTexts::cancelled(), SshError::Kind::Cancelled);
    }
    if (fd < 0) {
        throw SshError(SshTexts::tcpFailed(host, port, lastError), SshError::Kind::Network);
    }
    {
        std::lock_guard lock(m_mutex);
        m_fd = fd;
    }
    // An abort() that ran between the connect and the line above found no socket to shut down.
    if (isAborted()) {
        throw SshError(SshTexts::cancelled(), SshError::Kind::Cancelled);
    }
}

int SshSocket::connectOne(const void* address, unsigned addressLength, int family, QString* error)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = SshReason::fromErrno(errno);
        return -1;
    }
    // Without TCP_NODELAY, SFTP writes crawl at about 1 MB/s on loopback: each request waits on
    // the delayed ACK of the previous one.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    int err = 0;
    if (::connect(fd, static_cast<const sockaddr*>(address), addressLength) != 0) {
        err = errno;
        if (err == EINPROGRESS) {
            err = 0;
            for (;;) {
                pollfd p{fd, POLLOUT, 0};
                const int n = ::poll(&p, 1, kAbortCheckMs);
                if (isAborted()) {
                    err = ECANCELED;
                    break;
                }
                if (n < 0 && errno != EINTR) {
                    err = errno;
                    break;
                }
                if (n > 0) {
                    socklen_t len = sizeof err;
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                    break;
                }
            }
        }
    }
    if (err != 0) {
        *error = SshReason::fromErrno(err);
        ::close(fd);
        return -1;
    }
    // libssh expects a blocking socket; it polls on its own where it needs to.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int SshSocket::duplicateForLibssh() const
{
    std::lock_guard lock(m_mutex);
    return m_fd < 0 ? -1 : ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
}

void SshSocket::abort()
{
    m_aborted.store(true);
    std::lock_guard lock(m_mutex);
    if (m_fd >= 0) {
        ::shutdown(m_fd, SHUT_RDWR);
    }
}

bool SshSocket::shutDownIfSilent(int silentMs)
{
    if (!m_waiting.load() || m_aborted.load() || m_silent.load()) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    if (m_fd < 0) {
        return false;
    }
    // The kernel keeps the time since data last came in on this connection: whatever libssh is
    // waiting for, any byte from the server shows it alive.
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(m_fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        info.tcpi_last_data_recv < unsigned(silentMs)) {
        return false;
    }
    m_silent.store(true);
    ::shutdown(m_fd, SHUT_RDWR);
    return true;
}

void SshSocket::closeDuplicate(int fd)
{
    std::lock_guard lock(m_mutex);
    struct stat ours {};
    struct stat theirs {};
    if (fd < 0 || m_fd < 0 || fd == m_fd || ::fstat(m_fd, &ours) != 0 || ::fstat(fd, &theirs) != 0) {
        return;
    }
    if (ours.st_dev == theirs.st_dev && ours.st_ino == theirs.st_ino) {
        ::close(fd);
    }
}

void SshSocket::close()
{
    std::lock_guard lock(m_mutex);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}
