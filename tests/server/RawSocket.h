#pragma once

#include <QByteArray>
#include <QString>

// A blocking TCP client of our own, for the tests of the server's network side: the point is to
// send what Qt's client never would, from a chosen loopback address.
class RawSocket {
public:
    explicit RawSocket(quint16 port, const char* from = "127.0.0.1");
    ~RawSocket();
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    bool connected() const { return m_connected; }

    // False when the server closed before everything left (it may refuse early).
    bool send(const QByteArray& bytes);
    // Everything until the server closes, or what came when `waitMs` ran out.
    QByteArray readUntilClosed(int waitMs);
    // One whole answer (head and a body of Content-Length bytes), within `waitMs`.
    QByteArray readAnswer(int waitMs);
    bool closedByServer() const { return m_closedByServer; }

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_closedByServer = false;
};

// The status of a raw HTTP/1.1 answer (0 when it is none), and the "msg" of its JSON body.
int statusOf(const QByteArray& answer);
QString msgOf(const QByteArray& answer);
QByteArray normalRequest(const QByteArray& path = "/no-such-route");
// A normal request on a new connection gets its whole answer: the server is up and answering.
int answersNormally(quint16 port, int waitMs = 5000);
