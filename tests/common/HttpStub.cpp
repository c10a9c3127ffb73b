/*
 * Turns raw socket bytes into recorded requests and sends back scripted answers. Each accepted
 * connection gets a buffer in m_buffers, which fills on readyRead until takeRequest() finds a
 * whole request in it. The request is then recorded, an answer is taken from the queue or else
 * from the handler, and answer() writes it and closes. The buffer entry doubles as the sign that a
 * connection is still waiting for its request. Everything runs from socket signals, so the owning
 * thread's event loop must be turning.
 */
#include "HttpStub.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    // Other codes get a filler phrase, for example "HTTP/1.1 418 Status"; clients go by the
    // number.
    default:
        return "Status";
    }
}

} // namespace

QByteArray HttpStub::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool HttpStub::Request::hasHeader(const QByteArray& name) const
{
    return headerCount(name) > 0;
}

// Shows repeats that header() hides: a header sent twice gives 2 here, while header() returns just
// the first value.
int HttpStub::Request::headerCount(const QByteArray& name) const
{
    int count = 0;
    for (const auto& header : headers)
        count += header.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return count;
}

// Cuts the body at each delimiter line. With boundary=abc the delimiter is "--abc" and the end
// mark "--abc--". A body that is not multipart gives an empty map, a part with no delimiter after
// it is dropped, and of two fields with the same name the later one stays.
QMap<QString, QString> HttpStub::Request::formFields() const
{
    QMap<QString, QString> fields;
    const QByteArray type = header("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return fields;
    QByteArray boundary = type.mid(at + 9);
    // The boundary may be sent in quotes, which are not part of the delimiter in the body.
    if (boundary.startsWith('"') && boundary.endsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        const qsizetype start = pos + delimiter.size();
        if (body.mid(start, 2) == "--")
            break;
        const qsizetype next = body.indexOf(delimiter, start);
        if (next < 0)
            break;
        const QByteArray part = body.mid(start + 2, next - start - 2); // skip the CRLF after the delimiter
        const qsizetype split = part.indexOf("\r\n\r\n");
        if (split >= 0) {
            const QByteArray head = part.left(split);
            QByteArray value = part.mid(split + 4);
            // The line break before the next delimiter belongs to the delimiter. Just one is
            // removed, so a value that itself ends in a line break keeps it.
            if (value.endsWith("\r\n"))
                value.chop(2);
            const qsizetype nameAt = head.indexOf("name=\"");
            if (nameAt >= 0) {
                const qsizetype nameEnd = head.indexOf('"', nameAt + 6);
                fields.insert(QString::fromUtf8(head.mid(nameAt + 6, nameEnd - nameAt - 6)), QString::fromUtf8(value));
            }
        }
        pos = next;
    }
    return fields;
}

HttpStub::HttpStub(QObject* parent) : QObject(parent)
{
    m_handler = [](const Request&) { return json(404, "{}"); };
    connect(&m_server, &QTcpServer::newConnection, this, &HttpStub::onNewConnection);
}

HttpStub::~HttpStub()
{
    // The connections belong to the server member, which outlives the members their handlers
    // touch; end them first.
    m_server.close();
    // QTcpServer makes accepted sockets its children, so this also finds connections that were
    // never fetched with nextPendingConnection().
    const QList<QTcpSocket*> sockets = m_server.findChildren<QTcpSocket*>();
    for (QTcpSocket* socket : sockets) {
        // Deleting an open socket can still emit disconnected; cutting the link first keeps the
        // lambda from onNewConnection() from running during the teardown.
        socket->disconnect(this);
        delete socket;
    }
}

bool HttpStub::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

// Useful only after listen() has succeeded, since port() is 0 until then.
QString HttpStub::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void HttpStub::enqueue(const Answer& answer)
{
    m_queue.append(answer);
}

// The function must not be empty: calling it for a request would throw std::bad_function_call.
void HttpStub::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

HttpStub::Answer HttpStub::json(int status, const QByteArray& body)
{
    Answer answer;
    answer.status = status;
    answer.body = body;
    return answer;
}

// The body goes out as HTML, for clients that must cope with something other than JSON.
HttpStub::Answer HttpStub::text(int status, const QByteArray& body)
{
    Answer answer;
    answer.status = status;
    answer.body = body;
    answer.contentType = "text/html; charset=utf-8";
    return answer;
}

HttpStub::Answer HttpStub::redirect(int status, const QByteArray& location)
{
    Answer answer;
    answer.status = status;
    answer.contentType = "text/plain";
    answer.headers.append({"Location", location});
    return answer;
}

void HttpStub::onNewConnection()
{
    // One signal may stand for several waiting connections, so the loop runs until none is left.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The key is a pointer, so it has to go before the socket is deleted; a later socket
            // could get the same address.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void HttpStub::onReadyRead(QTcpSocket* socket)
{
    // No entry means this connection already had its request, and further bytes are ignored.
    if (!m_buffers.contains(socket))
        return;
    QByteArray& buffer = m_buffers[socket];
    buffer.append(socket->readAll());
    Request request;
    // The bytes stay in the buffer, and the next readyRead parses again from the start.
    if (!takeRequest(buffer, request))
        return;
    // Ends the life of the `buffer` reference, so nothing below may use it; the request holds its
    // own data.
    m_buffers.remove(socket); // one request per connection
    m_requests.append(request);
    const Answer reply = m_queue.isEmpty() ? m_handler(request) : m_queue.takeFirst();
    // Emitted before the answer is written: a directly connected slot already sees the request in
    // requests(), but the client has no reply yet.
    Q_EMIT requestReceived();
    answer(socket, reply);
}

// Leaves the buffer unchanged; the caller throws it away after success. On false the request may
// be half filled and must not be used.
bool HttpStub::takeRequest(QByteArray& buffer, Request& request)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    // "GET /host/abc HTTP/1.1" gives the method "GET" and the target "/host/abc". value() yields
    // an empty array for a missing part instead of failing.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    request.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const qsizetype bodyStart = headEnd + 4;
    if (request.header("transfer-encoding").toLower() == "chunked") {
        QByteArray body;
        qsizetype pos = bodyStart;
        while (true) {
            const qsizetype lineEnd = buffer.indexOf("\r\n", pos);
            if (lineEnd < 0)
                return false;
            bool ok = false;
            // The size is hexadecimal and may be followed by extensions after a semicolon:
            // "1a;x=1" means 26 bytes.
            const qsizetype size = buffer.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok)
                return false;
            // A chunk of size zero ends the body, once one more line break has arrived after its
            // size line.
            if (size == 0) {
                if (buffer.indexOf("\r\n", lineEnd + 2) < 0)
                    return false;
                request.body = body;
                return true;
            }
            if (buffer.size() < lineEnd + 2 + size + 2)
                return false;
            body.append(buffer.mid(lineEnd + 2, size));
            // Steps over the size line's break, the data and the break after it. For
            // "5\r\nhello\r\n" at position 100, lineEnd is 101 and the next chunk starts at 110.
            pos = lineEnd + 2 + size + 2;
        }
    }
    // Without the header this is 0, so a plain GET is complete as soon as its headers are.
    const qsizetype length = request.header("content-length").toLongLong();
    if (buffer.size() < bodyStart + length)
        return false;
    request.body = buffer.mid(bodyStart, length);
    return true;
}

void HttpStub::answer(QTcpSocket* socket, const Answer& answer)
{
    // Checked first, so it wins when both flags are set. abort() closes at once without sending
    // anything.
    if (answer.dropConnection) {
        socket->abort();
        return;
    }
    // The socket stays open until the client leaves or the stub is destroyed.
    if (answer.neverAnswer)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    head += "Content-Type: " + answer.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    head += "Connection: close\r\n";
    // These are added to the fixed headers above and do not replace them; a Content-Type given
    // here would be sent as a second one.
    for (const auto& [name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    socket->write(head);
    socket->write(answer.body);
    socket->disconnectFromHost(); // after everything written has gone out
}
