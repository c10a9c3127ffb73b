#include "api/LogMask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

bool LogMask::isSecretKey(const QString& key)
{
    return key == QLatin1String("password") || key == QLatin1String("token")
           || key == QLatin1String("codigoVerificacion");
}

QJsonValue LogMask::masked(const QJsonValue& value)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = isSecretKey(it.key()) ? QJsonValue(QString::fromLatin1(kMask)) : masked(it.value());
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            array[i] = masked(array.at(i));
        return array;
    }
    return value;
}

QString LogMask::maskedText(const QJsonValue& value)
{
    const QJsonValue clean = masked(value);
    if (clean.isObject())
        return QString::fromUtf8(QJsonDocument(clean.toObject()).toJson(QJsonDocument::Compact));
    if (clean.isArray())
        return QString::fromUtf8(QJsonDocument(clean.toArray()).toJson(QJsonDocument::Compact));
    const QByteArray wrapped = QJsonDocument(QJsonArray{clean}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}
