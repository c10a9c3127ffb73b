#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

// A mail drop that speaks just enough SMTP (no TLS, no auth) for the backend's SMTP client to hand
// over a message on loopback. It serves on the caller's event loop.
class SmtpSink : public QObject {
    Q_OBJECT

public:
    struct Message {
        QByteArray from;
        QList<QByteArray> recipients;
        QByteArray data;
    };

    explicit SmtpSink(QObject* parent = nullptr);

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    const QList<Message>& messages() const { return m_messages; }

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QList<Message> m_messages;
};
