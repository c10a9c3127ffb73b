#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

#include <functional>

// A scripted HTTP/1.1 server on 127.0.0.1 for the answers the reference backend never gives
// (a 400 with a numeric "msg", a text page, a dropped connection, redirect chains, huge bodies).
// Happy paths belong against the real backend (BackendProcess).
//
//   HttpStub stub;
//   QVERIFY(stub.listen());
//   stub.enqueue(HttpStub::json(400, R"({"msg":"Correo ya registrado"})"));
//   ... point the client at stub.baseUrl() ...
//   QCOMPARE(stub.requests().at(0).header("x-token"), QByteArray("abc"));
//
// Queued answers are used in order, one per request; with the queue empty the handler answers
// (by default a 404 with an empty JSON object). Every request is recorded. Each answer closes
// its connection. Runs on the thread that created it; the test's event loop drives it.
class HttpStub : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target;                            // path and query as sent, e.g. "/host/abc"
        QList<QPair<QByteArray, QByteArray>> headers; // in order, names as sent
        QByteArray body;

        // The first header of that name (case-insensitive); null when absent.
        QByteArray header(const QByteArray& name) const;
        bool hasHeader(const QByteArray& name) const;
        int headerCount(const QByteArray& name) const;
        // The fields of a multipart/form-data body: name -> text.
        QMap<QString, QString> formFields() const;
    };

    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers;
        bool dropConnection = false; // close without answering at all
        bool neverAnswer = false;    // keep the connection open and say nothing, ever
    };

    using Handler = std::function<Answer(const Request&)>;

    explicit HttpStub(QObject* parent = nullptr);
    ~HttpStub() override;

    // Listens on 127.0.0.1 on a free port.
    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    void enqueue(const Answer& answer);
    void setHandler(Handler handler);

    const QList<Request>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    static Answer json(int status, const QByteArray& body);
    static Answer text(int status, const QByteArray& body);
    static Answer redirect(int status, const QByteArray& location);

Q_SIGNALS:
    void requestReceived();

private:
    void onNewConnection();
    void onReadyRead(class QTcpSocket* socket);
    // A complete request at the start of `buffer`, removed from it; false when more is needed.
    bool takeRequest(QByteArray& buffer, Request& request);
    void answer(class QTcpSocket* socket, const Answer& answer);

    QTcpServer m_server;
    QList<Answer> m_queue;
    Handler m_handler;
    QList<Request> m_requests;
    QHash<class QTcpSocket*, QByteArray> m_buffers;
};
