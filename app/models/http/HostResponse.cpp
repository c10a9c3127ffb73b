/*
 * Reads a counted list of hosts from JSON and writes it back. The reader fetches the count and the
 * array, then lets Conexiones convert each element; writing mirrors this, one toMap() per host,
 * and toJson() only serialises that result.
 */
#include "models/http/HostResponse.h"

#include "models/RecordReader.h"

#include <QJsonArray>

HostResponse HostResponse::fromMap(const QJsonObject& map, const QString& path)
{
    const RecordReader r(map, path);
    HostResponse response;
    response.total = r.requiredWhole(QStringLiteral("total"));
    const QString listKey = QStringLiteral("conexiones");
    const QJsonArray list = r.requiredArray(listKey);
    response.conexiones.reserve(list.size());
    // The index is added to the path so that each host has its own: the third one ends in "[2]".
    // An exception from one host abandons the whole answer, never a shortened list.
    for (qsizetype i = 0; i < list.size(); ++i)
        response.conexiones.append(
            Conexiones::fromMap(list.at(i), r.fieldPath(listKey) + QStringLiteral("[%1]").arg(i)));
    return response;
}

HostResponse HostResponse::fromMap(const QJsonValue& value, const QString& path)
{
    return fromMap(RecordReader::objectOf(value, path), path);
}

OrderedJson HostResponse::toMap() const
{
    std::vector<OrderedJson> items;
    items.reserve(conexiones.size());
    for (const Conexiones& conexion : conexiones)
        items.push_back(conexion.toMap());
    return OrderedJson::object({
        {QStringLiteral("total"), total},
        {QStringLiteral("conexiones"), OrderedJson::array(std::move(items))},
    });
}

QString HostResponse::toJson() const
{
    return QString::fromUtf8(toMap().toJson());
}
