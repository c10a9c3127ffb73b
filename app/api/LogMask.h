#pragma once

#include <QJsonValue>
#include <QString>

// Hides credentials in what the backend client writes to the console: the values of "password",
// "token" and "codigoVerificacion", at any depth of objects and lists.
class LogMask {
public:
    static constexpr const char* kMask = "*****";

    static QJsonValue masked(const QJsonValue& value);
    // `value` masked and written as compact JSON text.
    static QString maskedText(const QJsonValue& value);

    static bool isSecretKey(const QString& key);
};
