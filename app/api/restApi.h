#pragma once

#include <QFuture>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

// The one gateway to the backend service. One QNetworkAccessManager for the whole process, the
// base address from Enviroment::apiUrl(), and exactly one default header, "x-token", set by
// configureDio() from the stored session token.
//
// Every request returns a QFuture of the decoded answer (objects, lists, texts, numbers,
// booleans; null for an empty body; a text for an answer that is not JSON). A failed request
// fails the future with ApiError, whose text() is what the user reads:
//
//   restApi::post(QStringLiteral("/auth/login"), body)
//       .then(this, [this](const QJsonValue& answer) {
//           const AuthResponse auth = AuthResponse::fromMap(answer); // may throw RecordError
//           ...
//       })
//       .onFailed(this, [](const AppError& error) {
//           NotificationsService::showSnackbarError(error.text());
//       });
//
// Handle `const AppError&` to catch both ApiError and a RecordError thrown while reading the
// answer; a continuation that throws fails the next future in the chain. Pass a context object
// (`this`) to then/onFailed so the code runs on the UI thread and is dropped with its owner.
// Call everything from the UI thread.
//
// Failure texts: httpGet always "Error en el GET". For post, put and httpDelete, an answer with a
// status outside 200-299 gives the body's "msg" (post: its text form, whatever its type; put and
// httpDelete: only a text) or "Error desconocido" when there is none or the body is not a JSON
// object; no answer at all (refused, unreachable, too many redirects, no base address) gives
// "Error en el POST" / "Error en el PUT" / "Error en el DELETE". An answer with any status
// outside 200-299 (407 included) counts as an answer.
//
// Transport safety: a plain http:// base address is refused unless its host is this machine
// (loopback); https:// certificates are verified against the system's trust store, or only
// against the authorities in the PEM file named by "API_CA_FILE" in the configuration; redirects
// are followed only within the base address's origin; a request that receives nothing for
// kDefaultTransferTimeout fails as unanswered.
class restApi {
public:
    static constexpr const char* kCaFileKey = "API_CA_FILE";
    static constexpr std::chrono::milliseconds kDefaultTransferTimeout{30000};

    // Where configureDio reads the stored token; installed once at start-up. Without one the
    // header is the empty text.
    using TokenSource = std::function<QString()>;
    static void setTokenSource(TokenSource source);

    // Takes the base address from Enviroment::apiUrl() and replaces the default header by
    // "x-token" = the stored token (or ""). Throws ApiError when the address is not empty but has
    // no host part, is plain http:// to a host other than this machine, or when "API_CA_FILE"
    // names a file without a certificate; an empty address is accepted and every request then fails.
    static void configureDio();

    static QFuture<QJsonValue> httpGet(const QString& path);
    // Sends `body` as JSON. Writes "URL: ", "JSON: " and "Response: " lines (or the failure)
    // to the debug log, with "password", "token" and "codigoVerificacion" masked.
    static QFuture<QJsonValue> post(const QString& path, const QJsonObject& body);
    // A post that makes something (a host): it carries an "Idempotency-Key" made for this call, and
    // when the first try gets no answer in time (the transfer timeout) or a 502, 503 or 504 from
    // a proxy or a busy backend, it is sent once more with the same key, after the answer's
    // Retry-After (at most kMaxRepeatWait). The backend stores nothing for a key it has seen and
    // answers the first request's result, so the repeat cannot make a second one.
    static QFuture<QJsonValue> postOnce(const QString& path, const QJsonObject& body);
    static constexpr std::chrono::milliseconds kMaxRepeatWait{5000};
    // Sends `body` as multipart form fields, numbers as their decimal text.
    static QFuture<QJsonValue> put(const QString& path, const QJsonObject& body);
    static QFuture<QJsonValue> httpDelete(const QString& path);

    static QString baseUrl();

    // Answers larger than this are dropped (the request fails as if no answer came) so a broken
    // or hostile server cannot exhaust memory. 256 MiB unless changed.
    static void setMaxResponseBytes(qint64 bytes);
    // How long a request may receive nothing before it fails; 0 waits for ever.
    static void setTransferTimeout(std::chrono::milliseconds timeout);

    // The process-wide HTTP client, made on first use.
    static QNetworkAccessManager* _dio();
};
