#pragma once

#include "models/Conexiones.h"
#include "models/OrderedJson.h"

#include <QJsonObject>
#include <QList>

// The answer to the host list request: the user's saved hosts in the backend's order.
struct HostResponse {
    qint64 total = 0;             // required, read but not shown
    QList<Conexiones> conexiones; // required

    // Throws RecordError when "total" or "conexiones" is missing, or any host is not readable.
    static HostResponse fromMap(const QJsonObject& map, const QString& path = {});
    static HostResponse fromMap(const QJsonValue& value, const QString& path = {});

    OrderedJson toMap() const;
    QString toJson() const;

    bool operator==(const HostResponse& other) const = default;
};
