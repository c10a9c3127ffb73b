#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>

class QNetworkReply;
class QNetworkRequest;

// The answer of one request: status 0 means no HTTP answer at all.
struct ApiReply {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    QJsonObject json() const;
    // The "msg" of a refusal when the body is a JSON object carrying a text "msg"; otherwise empty.
    QString msg() const;
    // The value of the answer's header `name` (any case); empty when absent.
    QByteArray header(const QByteArray& name) const;
};

// Talks to the backend the way the desktop client does (Qt's network stack, "x-token" on every
// request, JSON for POST, multipart form fields for PUT), one blocking call at a time.
class ApiClient {
public:
    using Fields = QList<QPair<QString, QString>>;

    explicit ApiClient(QString baseUrl);

    void setToken(const QString& token) { m_token = token.toUtf8(); }
    // An extra header on every request from now on (an empty value removes it).
    void setHeader(const QByteArray& name, const QByteArray& value)
    {
        if (value.isEmpty()) {
            m_headers.remove(name);
        } else {
            m_headers.insert(name, value);
        }
    }

    ApiReply get(const QString& path);
    ApiReply post(const QString& path, const QJsonObject& body);
    ApiReply postRaw(const QString& path, const QByteArray& body,
                     const QByteArray& contentType = QByteArrayLiteral("application/json"));
    ApiReply put(const QString& path, const Fields& fields);
    ApiReply putRaw(const QString& path, const QByteArray& body, const QByteArray& contentType);
    ApiReply remove(const QString& path);

    // Start a request without waiting, for callers that fire many at once.
    QNetworkReply* startPost(const QString& path, const QJsonObject& body);
    QNetworkReply* startRemove(const QString& path);
    static ApiReply wait(QNetworkReply* reply);

private:
    QNetworkRequest request(const QString& path) const;

    QNetworkAccessManager m_network;
    QString m_base;
    QByteArray m_token;
    QMap<QByteArray, QByteArray> m_headers;
};
