#pragma once

#include "models/OrderedJson.h"
#include "models/Usuario.h"

#include <QJsonObject>
#include <QString>

// The answer to the token check, sign-in, registration and verification.
struct AuthResponse {
    Usuario usuario; // required
    QString token;   // required

    // Throws RecordError when "usuario" or "token" is missing or not readable.
    static AuthResponse fromMap(const QJsonObject& map, const QString& path = {});
    static AuthResponse fromMap(const QJsonValue& value, const QString& path = {});

    OrderedJson toMap() const;
    QString toJson() const;

    bool operator==(const AuthResponse& other) const = default;
};
