#include "ApiClient.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

QJsonObject ApiReply::json() const
{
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
    request.setTransferTimeout(60000);
    return request;
}

ApiReply ApiClient::wait(QNetworkReply* reply)
{
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ApiReply answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    reply->deleteLater();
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
    return wait(m_network.deleteResource(request(path)));
}
