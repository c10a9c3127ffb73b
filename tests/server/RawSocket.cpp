/*
 * Speaks HTTP over a plain IPv4 socket so that tests control each byte sent and see when the
 * server hangs up. A RawSocket connects in its constructor, after which callers check connected(),
 * send bytes and read with one of two loops, both bounded by a deadline. The free functions build
 * a simple request and pick the status and message out of the raw answer.
 */
#include "RawSocket.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

RawSocket::RawSocket(quint16 port, const char* from)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    // The bind must come first, as it fixes the source address the server will see; local port 0
    // lets the kernel choose a free one.
    m_connected = ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                  ::connect(m_fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
}

RawSocket::~RawSocket()
{
    ::close(m_fd);
}

bool RawSocket::send(const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
        // connection into an error return instead of a SIGPIPE that would end the test process.
        const ssize_t n =
            ::send(m_fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += n;
    }
    return true;
}

QByteArray RawSocket::readUntilClosed(int waitMs)
{
    QByteArray received;
    const QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        pollfd ready{m_fd, POLLIN, 0};
        // A timeout ends the read without setting m_closedByServer, which tells a silent server
        // from one that hung up.
        if (::poll(&ready, 1, static_cast<int>(deadline.remainingTime())) <= 0) {
            break;
        }
        char buffer[4096];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        // Both an orderly close (0) and an error such as a reset (negative) count as closed by the
        // server.
        if (n <= 0) {
            m_closedByServer = true;
            break;
        }
        received.append(buffer, n);
    }
    return received;
}

QByteArray RawSocket::readAnswer(int waitMs)
{
    QByteArray received;
    const QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            const qsizetype at = received.toLower().indexOf("content-length:");
            const qsizetype lineEnd = received.indexOf("\r\n", at);
            // The name with its colon is 15 characters long. For "HTTP/1.1 200 OK", then
            // "Content-Length: 5", at is 17 and lineEnd 34, so " 5" is cut out and 34 + 4 + 5 = 43
            // bytes make the answer whole. Without the header the length counts as 0.
            const qsizetype length = at >= 0 ? received.mid(at + 15, lineEnd - at - 15).trimmed().toLongLong() : 0;
            if (received.size() >= headEnd + 4 + length) {
                return received;
            }
        }
        pollfd ready{m_fd, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(deadline.remainingTime())) <= 0) {
            break;
        }
        char buffer[4096];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            m_closedByServer = true;
            break;
        }
        received.append(buffer, n);
    }
    return received;
}

int statusOf(const QByteArray& answer)
{
    if (!answer.startsWith("HTTP/1.1 ")) {
        return 0;
    }
    // The prefix is 9 characters long, so "HTTP/1.1 404 Not Found" gives 404.
    return answer.mid(9, 3).toInt();
}

QString msgOf(const QByteArray& answer)
{
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    return QJsonDocument::fromJson(answer.mid(headEnd + 4)).object().value(QStringLiteral("msg")).toString();
}

QByteArray normalRequest(const QByteArray& path)
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// Any status other than 0 counts as answering, even an error for the default path; 0 covers a
// failed connection, a failed send and no usable status within `waitMs`.
int answersNormally(quint16 port, int waitMs)
{
    RawSocket client(port);
    if (!client.connected() || !client.send(normalRequest())) {
        return 0;
    }
    return statusOf(client.readAnswer(waitMs));
}
