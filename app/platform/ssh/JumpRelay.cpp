#include "platform/ssh/JumpRelay.h"

#include "platform/ssh/SshLog.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kChunk = 64 * 1024;
// How often a quiet relay looks at its stop flag.
constexpr int kStopCheckMs = 200;

bool writeAll(int fd, const char* data, int size)
{
    while (size > 0) {
        const ssize_t written = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= int(written);
    }
    return true;
}

} // namespace

JumpRelay::JumpRelay(SessionPtr session, ChannelPtr channel, int pairEnd)
    : m_session(std::move(session)), m_channel(std::move(channel)), m_pairEnd(pairEnd), m_thread([this] { pump(); })
{
}

JumpRelay::~JumpRelay()
{
    m_stop.store(true);
    ::shutdown(m_pairEnd, SHUT_RDWR);
    m_thread.join();
    ::close(m_pairEnd);
}

void JumpRelay::pump()
{
    ssh_session session = m_session.get();
    ssh_channel channel = m_channel.get();
    char buffer[kChunk];
    while (!m_stop.load()) {
        // What libssh already holds first: poll() below only sees bytes still in the kernel.
        int got = 0;
        while ((got = ssh_channel_read_nonblocking(channel, buffer, kChunk, 0)) > 0) {
            if (!writeAll(m_pairEnd, buffer, got)) {
                got = SSH_ERROR;
                break;
            }
        }
        if (got == SSH_ERROR || ssh_channel_is_eof(channel) || ssh_channel_is_closed(channel)) {
            break;
        }
        pollfd fds[2] = {{ssh_get_fd(session), POLLIN, 0}, {m_pairEnd, POLLIN, 0}};
        if (::poll(fds, 2, kStopCheckMs) < 0 && errno != EINTR) {
            break;
        }
        if (fds[0].revents & (POLLERR | POLLNVAL)) {
            break;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t read = ::recv(m_pairEnd, buffer, kChunk, 0);
            if (read <= 0 || ssh_channel_write(channel, buffer, uint32_t(read)) == SSH_ERROR) {
                break;
            }
        }
    }
    // The next session sees its connection end; the hop goes without waiting on its server.
    ::shutdown(m_pairEnd, SHUT_RDWR);
    ssh_set_blocking(session, 0);
    ssh_channel_close(channel);
    m_channel.reset();
    // libssh 0.10 leaves a descriptor it was given open after ssh_disconnect(); this relay owns it.
    const int sessionFd = ssh_get_fd(session);
    ssh_disconnect(session);
    m_session.reset();
    if (sessionFd >= 0) {
        ::close(sessionFd);
    }
    qCInfo(lcSsh) << "jump relay ended";
}
