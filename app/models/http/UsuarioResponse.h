#pragma once

#include "models/OrderedJson.h"
#include "models/UsuarioT.h"

#include <QJsonObject>
#include <QList>

// The answer to the administration's users list, in the backend's order.
struct UsuarioResponse {
    qint64 total = 0;         // required, read but not shown
    QList<UsuarioT> usuarios; // required

    // Throws RecordError when "total" or "usuarios" is missing, or any user is not readable.
    static UsuarioResponse fromMap(const QJsonObject& map, const QString& path = {});
    static UsuarioResponse fromMap(const QJsonValue& value, const QString& path = {});

    OrderedJson toMap() const;
    QString toJson() const;

    bool operator==(const UsuarioResponse& other) const = default;
};
