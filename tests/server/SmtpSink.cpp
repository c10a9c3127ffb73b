/*
 * Takes SMTP connections on loopback and turns each finished mail into a Message in m_messages. A
 * connection has its own buffer and state, and the readyRead handler works through the buffer,
 * switching between command lines and message text. Bytes are only handled while the event loop
 * runs, so a test that blocks its thread gets no mail.
 */
#include "SmtpSink.h"

#include <QTcpSocket>

#include <memory>

SmtpSink::SmtpSink(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            serve(socket);
        }
    });
}

bool SmtpSink::listen()
{
    // Port 0 lets the system pick a free port; port() tells which one once this has returned true.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void SmtpSink::serve(QTcpSocket* socket)
{
    struct Conversation {
        QByteArray buffer;
        bool inData = false;
        Message message;
    };
    // Held by the readyRead lambda, so a half-received line or mail survives from one call to the
    // next.
    auto state = std::make_shared<Conversation>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, state] {
        state->buffer += socket->readAll();
        for (;;) {
            if (state->inData) {
                // TCP may deliver this end mark in pieces; until it is complete, the text stays in
                // the buffer.
                const qsizetype end = state->buffer.indexOf("\r\n.\r\n");
                if (end < 0) {
                    return;
                }
                // The last line keeps its line end and the dot line goes: for "Hi\r\n.\r\n", end
                // is 2, data is "Hi\r\n" and 7 bytes leave the buffer.
                state->message.data = state->buffer.left(end + 2);
                state->buffer.remove(0, end + 5);
                state->inData = false;
                m_messages.append(state->message);
                state->message = Message{};
                socket->write("250 queued\r\n");
                continue;
            }
            const qsizetype lineEnd = state->buffer.indexOf("\r\n");
            if (lineEnd < 0) {
                return;
            }
            const QByteArray line = state->buffer.left(lineEnd);
            state->buffer.remove(0, lineEnd + 2);
            const QByteArray verb = line.left(4).toUpper();
            if (verb == "EHLO" || verb == "HELO") {
                socket->write("250-sink\r\n250 8BITMIME\r\n");
            } else if (verb == "MAIL") {
                state->message.from = line.mid(line.indexOf(':') + 1).trimmed();
                socket->write("250 ok\r\n");
            } else if (verb == "RCPT") {
                state->message.recipients.append(line.mid(line.indexOf(':') + 1).trimmed());
                socket->write("250 ok\r\n");
            } else if (verb == "DATA") {
                state->inData = true;
                socket->write("354 go on\r\n");
            } else if (verb == "QUIT") {
                socket->write("221 bye\r\n");
                socket->disconnectFromHost();
                return;
            } else {
                socket->write("250 ok\r\n");
            }
        }
    });
    socket->write("220 sink ESMTP\r\n");
}
