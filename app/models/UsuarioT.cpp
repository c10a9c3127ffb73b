/*
 * Converts a user record of a second shape between JSON and a struct, with the same steps as
 * Usuario but without "verificado". Wrong types throw from RecordReader.
 */
#include "models/UsuarioT.h"

#include "models/RecordReader.h"

UsuarioT UsuarioT::fromMap(const QJsonObject& map, const QString& path)
{
    const RecordReader r(map, path);
    UsuarioT u;
    u.rol = r.text(QStringLiteral("rol"));
    // Absent or null counts as active, the opposite of Usuario's default.
    u.estado = r.boolean(QStringLiteral("estado"), true);
    u._id = r.text(QStringLiteral("_id"));
    u.nombre = r.text(QStringLiteral("nombre"));
    u.correo = r.text(QStringLiteral("correo"));
    // The one required key: without a valid date the whole record fails.
    u.fechaCreacion = r.requiredDateTime(QStringLiteral("fechaCreacion"));
    u.__v = r.whole(QStringLiteral("__v"), 0);
    return u;
}

UsuarioT UsuarioT::fromMap(const QJsonValue& value, const QString& path)
{
    return fromMap(RecordReader::objectOf(value, path), path);
}

OrderedJson UsuarioT::toMap() const
{
    // The order of this list is the order of the keys in the text toJson gives.
    return OrderedJson::object({
        {QStringLiteral("rol"), rol},
        {QStringLiteral("estado"), estado},
        {QStringLiteral("_id"), _id},
        {QStringLiteral("nombre"), nombre},
        {QStringLiteral("correo"), correo},
        {QStringLiteral("fechaCreacion"), fechaCreacion.toString()},
        {QStringLiteral("__v"), __v},
    });
}

QString UsuarioT::toJson() const
{
    return QString::fromUtf8(toMap().toJson());
}
