/*
 * Reads a counted list of accounts from JSON and writes it back, leaving the single account to
 * UsuarioT in both directions. The count is kept as received, independent of how many entries the
 * list holds, and toMap() writes that stored number.
 */
#include "models/http/UsuarioResponse.h"

#include "models/RecordReader.h"

#include <QJsonArray>

UsuarioResponse UsuarioResponse::fromMap(const QJsonObject& map, const QString& path)
{
    const RecordReader r(map, path);
    UsuarioResponse response;
    response.total = r.requiredWhole(QStringLiteral("total"));
    const QString listKey = QStringLiteral("usuarios");
    const QJsonArray list = r.requiredArray(listKey);
    response.usuarios.reserve(list.size());
    // list.at(i) is a QJsonValue, so UsuarioT's value overload runs for each element. Order is
    // kept, and the second account's path ends in "[1]".
    for (qsizetype i = 0; i < list.size(); ++i)
        response.usuarios.append(UsuarioT::fromMap(list.at(i), r.fieldPath(listKey) + QStringLiteral("[%1]").arg(i)));
    return response;
}

UsuarioResponse UsuarioResponse::fromMap(const QJsonValue& value, const QString& path)
{
    return fromMap(RecordReader::objectOf(value, path), path);
}

OrderedJson UsuarioResponse::toMap() const
{
    std::vector<OrderedJson> items;
    items.reserve(usuarios.size());
    for (const UsuarioT& usuario : usuarios)
        items.push_back(usuario.toMap());
    return OrderedJson::object({
        {QStringLiteral("total"), total},
        {QStringLiteral("usuarios"), OrderedJson::array(std::move(items))},
    });
}

QString UsuarioResponse::toJson() const
{
    return QString::fromUtf8(toMap().toJson());
}
