/*
 * Sends HTTP requests to the backend and turns each finished reply into a plain ApiReply. Requests
 * are built by request(), which adds the token and the extra headers, and the blocking calls end
 * in wait(), which runs an event loop until the reply is done. startPost() and startRemove() stop
 * before that step, so their caller passes the replies to wait() later. Secrets are noted in both
 * directions: from JSON bodies before they are sent, and from the token field of answers.
 */
#include "ApiClient.h"

#include "SecretLedger.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Account passwords, codes and tokens pass through here: note them for the search of the
// server's files (host passwords are searched by their own test, and may be stored in other
// fields on purpose).
void noteSecretsSent(const QString& path, const QJsonObject& body)
{
    // A field that is missing or not text becomes an empty string, which remember() drops as too
    // short.
    if (path == QStringLiteral("/usuarios") || path == QStringLiteral("/auth/login")) {
        SecretLedger::remember(body.value(QStringLiteral("password")).toString());
    }
    const QString code = body.value(QStringLiteral("codigoVerificacion")).toString();
    static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
    if (sixDigits.match(code).hasMatch()) {
        SecretLedger::remember(code);
    }
}

} // namespace

QJsonObject ApiReply::json() const
{
    // A body that is not a JSON object gives an empty object, so looking up a field in it yields
    // an undefined value rather than an error.
    return QJsonDocument::fromJson(body).object();
}

QString ApiReply::msg() const
{
    const QJsonValue value = json().value(QStringLiteral("msg"));
    return value.isString() ? value.toString() : QString();
}

ApiClient::ApiClient(QString baseUrl) : m_base(std::move(baseUrl)) {}

QNetworkRequest ApiClient::request(const QString& path) const
{
    QNetworkRequest request(QUrl(m_base + path));
    request.setRawHeader("x-token", m_token);
    // These come after the token, so an extra header named x-token replaces it.
    for (auto header = m_headers.cbegin(); header != m_headers.cend(); ++header) {
        request.setRawHeader(header.key(), header.value());
    }
    // A transfer that stalls for 60 seconds is aborted and still emits finished(), which lets the
    // loop in wait() end.
    request.setTransferTimeout(60000);
    return request;
}

QByteArray ApiReply::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

ApiReply ApiClient::wait(QNetworkReply* reply)
{
    // A reply that is already done has emitted finished() before, so a loop started now would wait
    // for a signal that does not come again.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ApiReply answer;
    // Without an HTTP answer the attribute is an invalid QVariant, and toInt() makes it 0.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.headers = reply->rawHeaderPairs();
    // Status, body and headers are copied out by now; the caller must not use the reply after
    // wait().
    reply->deleteLater();
    SecretLedger::remember(answer.json().value(QStringLiteral("token")).toString());
    return answer;
}

ApiReply ApiClient::get(const QString& path)
{
    return wait(m_network.get(request(path)));
}

ApiReply ApiClient::post(const QString& path, const QJsonObject& body)
{
    return wait(startPost(path, body));
}

QNetworkReply* ApiClient::startPost(const QString& path, const QJsonObject& body)
{
    noteSecretsSent(path, body);
    QNetworkRequest post = request(path);
    post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return m_network.post(post, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

ApiReply ApiClient::postRaw(const QString& path, const QByteArray& body, const QByteArray& contentType)
{
    QNetworkRequest post = request(path);
    post.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return wait(m_network.post(post, body));
}

ApiReply ApiClient::put(const QString& path, const Fields& fields)
{
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& [name, value] : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        form->append(part);
    }
    QNetworkReply* reply = m_network.put(request(path), form);
    // The upload reads from the form while it runs, so the form must live as long as the reply; as
    // its child it is deleted with it.
    form->setParent(reply);
    return wait(reply);
}

ApiReply ApiClient::putRaw(const QString& path, const QByteArray& body, const QByteArray& contentType)
{
    QNetworkRequest put = request(path);
    put.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return wait(m_network.put(put, body));
}

ApiReply ApiClient::remove(const QString& path)
{
    return wait(startRemove(path));
}

QNetworkReply* ApiClient::startRemove(const QString& path)
{
    return m_network.deleteResource(request(path));
}
