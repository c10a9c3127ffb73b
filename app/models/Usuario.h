#pragma once

#include "models/IsoDateTime.h"
#include "models/OrderedJson.h"

#include <QJsonObject>
#include <QString>

// The signed-in user, as the backend's account answers carry it.
struct Usuario {
    QString rol;
    bool estado = false;
    QString _id;
    QString nombre;
    bool verificado = false;
    QString correo;
    IsoDateTime fechaCreacion; // required when read
    qint64 __v = 0;

    // Throws RecordError without a valid "fechaCreacion" or with a value of the wrong type.
    static Usuario fromMap(const QJsonObject& map, const QString& path = {});
    static Usuario fromMap(const QJsonValue& value, const QString& path = {});

    OrderedJson toMap() const;
    QString toJson() const;

    bool operator==(const Usuario& other) const = default;
};
