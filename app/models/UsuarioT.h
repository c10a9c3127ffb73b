#pragma once

#include "models/IsoDateTime.h"
#include "models/OrderedJson.h"

#include <QJsonObject>
#include <QString>

// One account in the administration list. Unlike Usuario it has no "verificado", and a missing
// "estado" means active. "estado" and "nombre" are changed in place by the list's owner.
struct UsuarioT {
    QString rol;
    bool estado = true;
    QString _id;
    QString nombre;
    QString correo;
    IsoDateTime fechaCreacion; // required when read
    qint64 __v = 0;

    // Throws RecordError without a valid "fechaCreacion" or with a value of the wrong type.
    static UsuarioT fromMap(const QJsonObject& map, const QString& path = {});
    static UsuarioT fromMap(const QJsonValue& value, const QString& path = {});

    OrderedJson toMap() const;
    QString toJson() const;

    bool operator==(const UsuarioT& other) const = default;
};
