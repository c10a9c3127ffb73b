/*
 * Turns calls for a path and a JSON body into HTTP requests and delivers each outcome through a
 * QFuture. A request is built from one shared settings record, which configureDio fills and the
 * setters adjust, so configureDio has to run before the first request for it to carry an address
 * and a token. The reply is then watched for size, and when it ends one common function either
 * stores the decoded answer in the promise or fails it with an ApiError. Posts made through
 * postOnce take a separate path that may send the request a second time before reaching that same
 * end.
 */
#include "api/restApi.h"

#include "api/ApiError.h"
#include "api/Enviroment.h"
#include "api/LogMask.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHostAddress>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <utility>

namespace {

enum class Method { Get, Post, Put, Delete };

// The state shared by all requests. The manager is held by a QPointer because the application
// object owns it: if it is deleted, the pointer turns null and _dio() makes another instead of
// using a dangling one.
struct Client {
    QPointer<QNetworkAccessManager> manager;
    QString baseUrl;
    QByteArray token = QByteArray(""); // never null: an empty header is still sent
    restApi::TokenSource tokenSource;
    qint64 maxResponseBytes = qint64(256) * 1024 * 1024;
    std::chrono::milliseconds transferTimeout = restApi::kDefaultTransferTimeout;
    // Empty: the system's trust store.
    QList<QSslCertificate> authorities;
};

Client& client()
{
    static Client instance;
    return instance;
}

constexpr int kMaxRedirects = 5;
constexpr qsizetype kMaxLoggedChars = 2000;
// Name of the mark limitSize leaves on a reply it aborts, so that code running after the abort can
// tell it from a timeout.
const char* const kOversizeProperty = "sshdesk_oversize";

// Delete leaves the switch and uses the final return, so every path returns a text.
QString noAnswerText(Method method)
{
    switch (method) {
    case Method::Get:
        return QStringLiteral("Error en el GET");
    case Method::Post:
        return QStringLiteral("Error en el POST");
    case Method::Put:
        return QStringLiteral("Error en el PUT");
    case Method::Delete:
        break;
    }
    return QStringLiteral("Error en el DELETE");
}

const QString kUnknownError = QStringLiteral("Error desconocido");

// A lone JSON value as JSON text (Qt only writes whole documents).
QString scalarJson(const QJsonValue& value)
{
    // The value is written inside a one-element array and the brackets are cut off: 5 becomes [5],
    // then 5.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// The text form of any JSON value: texts as they are, numbers in their shortest decimal form,
// objects and lists as JSON.
QString textForm(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isNull() || value.isUndefined())
        return {};
    return scalarJson(value);
}

// Any JSON value (objects, lists and lone values alike); std::nullopt when the body is not JSON.
std::optional<QJsonValue> parseJson(const QByteArray& body)
{
    // An empty body counts as a null answer, not as a parse failure, so a 204 succeeds.
    if (body.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Null);
    QJsonParseError error;
    // Wrapping the body in brackets lets a lone value pass Qt's document parser: 7 is parsed as
    // [7]. The size check refuses a body such as 1,2, which would become valid JSON only because
    // of the added brackets.
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0);
}

// Statuses of an answer that came: the error codes QNetworkReply maps from 4xx and 5xx. Qt files
// 407 among the proxy errors, but with a status it is an answer like any other.
bool isStatusError(QNetworkReply::NetworkError error, int status)
{
    // ProtocolInvalidOperationError is listed by itself because Qt uses it for status 400, outside
    // the range of the other 4xx codes.
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError) ||
           (error == QNetworkReply::ProxyAuthenticationRequiredError && status == 407);
}

// Where nobody else can listen: the one place a plain http:// address is acceptable.
bool isLoopbackHost(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Picks the failure text for an answer outside 200-299. With the body {"msg": 5}, a post fails
// with "5" but a put with "Error desconocido", because just the post converts values that are not
// texts.
QString translateAnswer(Method method, const QByteArray& body)
{
    if (method == Method::Get)
        return noAnswerText(method);
    const std::optional<QJsonValue> decoded = parseJson(body);
    if (!decoded || !decoded->isObject())
        return kUnknownError;
    const QJsonValue msg = decoded->toObject().value(QStringLiteral("msg"));
    if (msg.isUndefined() || msg.isNull())
        return kUnknownError;
    if (method == Method::Post)
        return textForm(msg);
    return msg.isString() ? msg.toString() : kUnknownError;
}

// Keeps log lines bounded: a text of 2500 characters gives its first 2000 and "... (500 more
// characters)".
QString clipped(const QString& text)
{
    if (text.size() <= kMaxLoggedChars)
        return text;
    return text.left(kMaxLoggedChars) + QStringLiteral("... (%1 more characters)").arg(text.size() - kMaxLoggedChars);
}

// Settles the promise exactly once, with a value or an exception. It reads the body, so the reply
// must still exist; callers release it with deleteLater.
void finish(QNetworkReply* reply, Method method, const std::shared_ptr<QPromise<QJsonValue>>& promise)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool oversize = reply->property(kOversizeProperty).toBool();
    const QNetworkReply::NetworkError error = reply->error();
    const int code = status.toInt();
    // A status alone is not enough: a 200 whose connection breaks halfway has a status and also a
    // network error, and is treated as unanswered instead of passing on a truncated body.
    const bool answered =
        !oversize && status.isValid() && (error == QNetworkReply::NoError || isStatusError(error, code));

    if (answered && code >= 200 && code <= 299) {
        const QByteArray body = reply->readAll();
        // A body that is not JSON is still a success and is delivered as a text.
        const QJsonValue value = parseJson(body).value_or(QJsonValue(QString::fromUtf8(body)));
        if (method == Method::Post)
            qDebug().noquote() << QStringLiteral("Response: ") + clipped(LogMask::maskedText(value));
        promise->addResult(value);
        promise->finish();
        return;
    }

    if (method == Method::Post) {
        qDebug().noquote() << (oversize ? QStringLiteral("The answer of %1 exceeded %2 bytes")
                                              .arg(reply->url().toDisplayString())
                                              .arg(client().maxResponseBytes)
                                        : reply->errorString());
    }
    const QString text = answered ? translateAnswer(method, reply->readAll()) : noAnswerText(method);
    promise->setException(ApiError(text));
    promise->finish();
}

QNetworkRequest makeRequest(const QString& path)
{
    QString base = client().baseUrl;
    if (base.endsWith(QLatin1Char('/')) && path.startsWith(QLatin1Char('/')))
        base.chop(1);
    QNetworkRequest request(QUrl(base + path));
    request.setRawHeader("x-token", client().token);
    // "x-token" goes with every request, redirected ones too: only the backend's own origin
    // (scheme, host and port) may be followed, or the token would be handed to another server.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    // A backend that accepts and then says nothing must not hold a request (and the page
    // waiting on it) for ever: without a byte in this time the request fails as unanswered.
    request.setTransferTimeout(static_cast<int>(client().transferTimeout.count()));
    if (!client().authorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(client().authorities);
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        request.setSslConfiguration(tls);
    }
    // The backend speaks through "x-token" alone: no cookies kept or sent.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

void limitSize(QNetworkReply* reply)
{
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // The total is -1 while the length is unknown, so the received count is checked as well. A
        // declared length over the limit stops the download early.
        if (received > client().maxResponseBytes || total > client().maxResponseBytes) {
            // The mark must be set before abort(), which emits finished() and so runs the handlers
            // that look for it.
            reply->setProperty(kOversizeProperty, true);
            reply->abort();
        }
    });
}

QFuture<QJsonValue> track(QNetworkReply* reply, Method method)
{
    // The promise is shared because QPromise can only be moved, while the finished handler must
    // keep it alive after this function returns.
    auto promise = std::make_shared<QPromise<QJsonValue>>();
    promise->start();
    limitSize(reply);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, method, promise] {
        finish(reply, method, promise);
        reply->deleteLater();
    });
    return promise->future();
}

// No answer in time (the transfer timeout cancels the request) or the answer of a proxy or a
// backend that could not serve it just now: the request may or may not have been carried out.
bool worthRepeating(QNetworkReply* reply)
{
    // An oversize abort also reports OperationCanceledError, the same code as a transfer timeout,
    // so it has to be ruled out first or the huge answer would be requested again.
    if (reply->property(kOversizeProperty).toBool())
        return false;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Once a status has arrived it alone decides: a 200 whose body then stalls is not repeated.
    if (status.isValid()) {
        const int code = status.toInt();
        return code == 502 || code == 503 || code == 504;
    }
    const QNetworkReply::NetworkError error = reply->error();
    return error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError ||
           error == QNetworkReply::RemoteHostClosedError;
}

// Reads Retry-After as whole seconds: 3 waits 3000 ms and 120 is cut to 5000 ms. A missing header,
// a date or a negative number means no wait.
std::chrono::milliseconds repeatWait(QNetworkReply* reply)
{
    bool ok = false;
    const qint64 seconds = reply->rawHeader("Retry-After").trimmed().toLongLong(&ok);
    if (!ok || seconds <= 0)
        return std::chrono::milliseconds(0);
    return std::min<std::chrono::milliseconds>(std::chrono::seconds(seconds), restApi::kMaxRepeatWait);
}

// Sends the post and, while repeats are left, schedules itself again with one fewer. The request
// is captured by copy, so the repeat has the same key, token and address even if configureDio ran
// in between.
void postRepeatable(const QNetworkRequest& request, const QByteArray& payload,
                    const std::shared_ptr<QPromise<QJsonValue>>& promise, int repeatsLeft)
{
    QNetworkReply* reply = restApi::_dio()->post(request, payload);
    limitSize(reply);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, request, payload, promise, repeatsLeft] {
        // Deletion waits for the event loop, so the reply can still be read in the rest of this
        // handler.
        reply->deleteLater();
        if (repeatsLeft > 0 && worthRepeating(reply)) {
            qDebug().noquote() << QStringLiteral("Repeating with the same Idempotency-Key after: ") +
                                      reply->errorString();
            // The manager is the timer's context: if it is destroyed during the wait, the repeat
            // is dropped.
            QTimer::singleShot(repeatWait(reply), restApi::_dio(), [request, payload, promise, repeatsLeft] {
                postRepeatable(request, payload, promise, repeatsLeft - 1);
            });
            return;
        }
        finish(reply, Method::Post, promise);
    });
}

// The caller owns the returned object and must keep it alive until the upload ends.
QHttpMultiPart* formFields(const QJsonObject& body)
{
    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (auto it = body.begin(); it != body.end(); ++it) {
        QHttpPart part;
        QString name = it.key();
        // A raw quote would end the quoted field name early in the part's header.
        name.replace(QLatin1Char('"'), QStringLiteral("%22"));
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(textForm(it.value()).toUtf8());
        multiPart->append(part);
    }
    return multiPart;
}

} // namespace

void restApi::setTokenSource(TokenSource source)
{
    client().tokenSource = std::move(source);
}

// Both the address and the certificate file are checked before any setting is assigned, so when
// one is refused the previous configuration stays in force.
void restApi::configureDio()
{
    const QString base = Enviroment::apiUrl();
    if (!base.isEmpty()) {
        const QUrl url(base, QUrl::StrictMode);
        // The text apiUrl() gives for an absent key has no host, so it is refused here too.
        if (!url.isValid() || url.host().isEmpty())
            throw ApiError(QStringLiteral("La dirección del servidor no es válida (sin host): %1").arg(base));
        // The session token and every password travel in these requests.
        if (url.scheme().compare(QStringLiteral("http"), Qt::CaseInsensitive) == 0 && !isLoopbackHost(url.host()))
            throw ApiError(QStringLiteral("La dirección del servidor %1 usa http:// sin cifrar y no es este equipo: "
                                          "configure API_URL con https://")
                               .arg(base));
    }
    QList<QSslCertificate> authorities;
    const QString caFile = Enviroment::value(QString::fromLatin1(kCaFileKey));
    if (!caFile.isEmpty()) {
        authorities = QSslCertificate::fromPath(caFile, QSsl::Pem);
        if (authorities.isEmpty())
            throw ApiError(QStringLiteral("No se pudo leer el certificado de %1 (%2)")
                               .arg(QString::fromLatin1(kCaFileKey), caFile));
    }
    // A connection kept from before was verified against the old authorities: none is reused.
    if (authorities != client().authorities)
        _dio()->clearConnectionCache();
    _dio();
    client().authorities = authorities;
    client().baseUrl = base;
    // The token is copied now, so a token stored later is sent only after another configureDio().
    QByteArray token = client().tokenSource ? client().tokenSource().toUtf8() : QByteArray();
    client().token = token.isNull() ? QByteArray("") : token;
}

QString restApi::baseUrl()
{
    return client().baseUrl;
}

void restApi::setMaxResponseBytes(qint64 bytes)
{
    // Read at every progress signal, so a change also affects downloads already running.
    client().maxResponseBytes = bytes;
}

void restApi::setTransferTimeout(std::chrono::milliseconds timeout)
{
    // Copied into a request when it is built, so requests already made keep their old timeout.
    client().transferTimeout = timeout;
}

QNetworkAccessManager* restApi::_dio()
{
    if (!client().manager)
        client().manager = new QNetworkAccessManager(QCoreApplication::instance());
    return client().manager;
}

QFuture<QJsonValue> restApi::httpGet(const QString& path)
{
    return track(_dio()->get(makeRequest(path)), Method::Get);
}

QFuture<QJsonValue> restApi::post(const QString& path, const QJsonObject& body)
{
    qDebug().noquote() << QStringLiteral("URL: ") + client().baseUrl + path;
    qDebug().noquote() << QStringLiteral("JSON: ") + LogMask::maskedText(body);
    QNetworkRequest request = makeRequest(path);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return track(_dio()->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)), Method::Post);
}

QFuture<QJsonValue> restApi::postOnce(const QString& path, const QJsonObject& body)
{
    qDebug().noquote() << QStringLiteral("URL: ") + client().baseUrl + path;
    qDebug().noquote() << QStringLiteral("JSON: ") + LogMask::maskedText(body);
    QNetworkRequest request = makeRequest(path);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The key is made once per call, outside the repeating function: both tries share it, while
    // two calls with the same body get different keys.
    request.setRawHeader("Idempotency-Key", QUuid::createUuid().toByteArray(QUuid::WithoutBraces));
    auto promise = std::make_shared<QPromise<QJsonValue>>();
    promise->start();
    postRepeatable(request, QJsonDocument(body).toJson(QJsonDocument::Compact), promise, 1);
    return promise->future();
}

QFuture<QJsonValue> restApi::put(const QString& path, const QJsonObject& body)
{
    QHttpMultiPart* multiPart = formFields(body);
    QNetworkReply* reply = _dio()->put(makeRequest(path), multiPart);
    // Qt does not take ownership of the form, and it must outlive the upload; as a child of the
    // reply it is deleted together with it.
    multiPart->setParent(reply);
    return track(reply, Method::Put);
}

QFuture<QJsonValue> restApi::httpDelete(const QString& path)
{
    return track(_dio()->deleteResource(makeRequest(path)), Method::Delete);
}
