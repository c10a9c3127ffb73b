/*
 * Converts an answer holding a user and a token from JSON and back. Reading checks the fields
 * through RecordReader and hands the nested user object to Usuario together with its own field
 * path; writing goes through toMap(), whose result toJson() turns into text.
 */
#include "models/http/AuthResponse.h"

#include "models/RecordReader.h"

AuthResponse AuthResponse::fromMap(const QJsonObject& map, const QString& path)
{
    const RecordReader r(map, path);
    AuthResponse response;
    const QString usuarioKey = QStringLiteral("usuario");
    response.usuario = Usuario::fromMap(r.requiredObject(usuarioKey), r.fieldPath(usuarioKey));
    response.token = r.requiredText(QStringLiteral("token"));
    return response;
}

AuthResponse AuthResponse::fromMap(const QJsonValue& value, const QString& path)
{
    return fromMap(RecordReader::objectOf(value, path), path);
}

OrderedJson AuthResponse::toMap() const
{
    return OrderedJson::object({
        {QStringLiteral("usuario"), usuario.toMap()},
        {QStringLiteral("token"), token},
    });
}

QString AuthResponse::toJson() const
{
    return QString::fromUtf8(toMap().toJson());
}
