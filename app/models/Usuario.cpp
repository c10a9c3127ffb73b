/*
 * Converts a user record between JSON and a struct, reading through RecordReader and writing
 * through OrderedJson in a fixed key order. Every field but fechaCreacion has a default.
 */
#include "models/Usuario.h"

#include "models/RecordReader.h"

Usuario Usuario::fromMap(const QJsonObject& map, const QString& path)
{
    const RecordReader r(map, path);
    Usuario u;
    u.rol = r.text(QStringLiteral("rol"));
    // An absent "estado" means inactive here, whereas UsuarioT reads it as active.
    u.estado = r.boolean(QStringLiteral("estado"), false);
    u._id = r.text(QStringLiteral("_id"));
    u.nombre = r.text(QStringLiteral("nombre"));
    u.verificado = r.boolean(QStringLiteral("verificado"), false);
    u.correo = r.text(QStringLiteral("correo"));
    // A missing, null or unreadable date throws, so the caller gets no partly filled user.
    u.fechaCreacion = r.requiredDateTime(QStringLiteral("fechaCreacion"));
    u.__v = r.whole(QStringLiteral("__v"), 0);
    return u;
}

Usuario Usuario::fromMap(const QJsonValue& value, const QString& path)
{
    return fromMap(RecordReader::objectOf(value, path), path);
}

OrderedJson Usuario::toMap() const
{
    // A default-constructed user writes an empty date, which fromMap would reject.
    return OrderedJson::object({
        {QStringLiteral("rol"), rol},
        {QStringLiteral("estado"), estado},
        {QStringLiteral("_id"), _id},
        {QStringLiteral("nombre"), nombre},
        {QStringLiteral("verificado"), verificado},
        {QStringLiteral("correo"), correo},
        {QStringLiteral("fechaCreacion"), fechaCreacion.toString()},
        {QStringLiteral("__v"), __v},
    });
}

QString Usuario::toJson() const
{
    return QString::fromUtf8(toMap().toJson());
}
