#pragma once

#include "models/OrderedJson.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// One saved SSH host of a user, as the backend keeps it. Fields carry the names of their JSON
// keys. "fechaCreacion" stays the backend's text: nothing here reads it as a date.
struct Conexiones {
    bool estado = true;
    QString _id;
    QString nombre;
    QString owner;
    QString usuario;
    QString direccionip;
    QString img;
    qint64 port = 22;
    QString password;
    qint64 __v = 0;
    QString fechaCreacion;
    // How the host signs in, by SSH method name ("publickey", "keyboard-interactive",
    // "password"), as the catalogue keeps it for every machine. Optional: records written before
    // it lack it, and empty means the password alone, as those hosts always did.
    QStringList metodosAuth;
    // The catalogue hosts this one is reached through, by id, first hop first. Optional: empty
    // (and absent in records written before it) is a direct connection.
    QStringList saltos;
    // Kept on this machine only: the sealed password came back and did not open, so the host
    // needs its password typed again and none is sent for it meanwhile.
    bool passwordUnreadable = false;

    // The defaults of a host read without any key.
    Conexiones() = default;
    Conexiones(bool estado_, QString id, QString nombre_, QString owner_, QString usuario_, QString direccionip_,
               QString img_, qint64 port_, QString password_, qint64 v, QString fechaCreacion_);

    // The placeholder shown before any host is loaded (note: not active, unlike a host read
    // without "estado"); stamped with the current local time.
    static Conexiones initial();

    // Throws RecordError when a present value has the wrong type (e.g. "port" as text) or when
    // the value is not an object. `path` names the record inside a larger answer.
    static Conexiones fromMap(const QJsonObject& map, const QString& path = {});
    static Conexiones fromMap(const QJsonValue& value, const QString& path = {});

    OrderedJson toMap() const;
    QString toJson() const;

    bool operator==(const Conexiones& other) const = default;
};
