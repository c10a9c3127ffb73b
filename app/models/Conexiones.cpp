#include "models/Conexiones.h"

#include "models/RecordReader.h"

#include <QDateTime>
#include <QJsonArray>

#include <utility>

Conexiones::Conexiones(bool estado_, QString id, QString nombre_, QString owner_, QString usuario_,
                       QString direccionip_, QString img_, qint64 port_, QString password_, qint64 v,
                       QString fechaCreacion_)
    : estado(estado_), _id(std::move(id)), nombre(std::move(nombre_)), owner(std::move(owner_)),
      usuario(std::move(usuario_)), direccionip(std::move(direccionip_)), img(std::move(img_)), port(port_),
      password(std::move(password_)), __v(v), fechaCreacion(std::move(fechaCreacion_))
{
}

Conexiones Conexiones::initial()
{
    // Qt writes a local time without an offset, so this date text does not say which zone it
    // belongs to.
    return Conexiones(false, QStringLiteral("0"), QStringLiteral("Sin nombre"), QStringLiteral("Sin propietario"),
                      QStringLiteral("Sin usuario"), QStringLiteral("0.0.0.0"),
                      QStringLiteral("assets/icons/server.svg"), 22, QString(), 0,
                      QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
}

Conexiones Conexiones::fromMap(const QJsonObject& map, const QString& path)
{
    const RecordReader r(map, path);
    Conexiones host(
        r.boolean(QStringLiteral("estado"), true), r.text(QStringLiteral("_id")), r.text(QStringLiteral("nombre")),
        r.text(QStringLiteral("owner")), r.text(QStringLiteral("usuario")), r.text(QStringLiteral("direccionip")),
        r.text(QStringLiteral("img")), r.whole(QStringLiteral("port"), 22), r.text(QStringLiteral("password")),
        r.whole(QStringLiteral("__v"), 0), r.text(QStringLiteral("fechaCreacion")));
    host.metodosAuth = r.textList(QStringLiteral("metodosAuth"));
    host.saltos = r.textList(QStringLiteral("saltos"));
    return host;
}

Conexiones Conexiones::fromMap(const QJsonValue& value, const QString& path)
{
    // Null, a list or a text throws here, before any field is read.
    return fromMap(RecordReader::objectOf(value, path), path);
}

OrderedJson Conexiones::toMap() const
{
    std::vector<OrderedJson::Member> members{
        {QStringLiteral("estado"), estado},
        {QStringLiteral("_id"), _id},
        {QStringLiteral("nombre"), nombre},
        {QStringLiteral("owner"), owner},
        {QStringLiteral("usuario"), usuario},
        {QStringLiteral("direccionip"), direccionip},
        {QStringLiteral("img"), img},
        {QStringLiteral("port"), port},
        {QStringLiteral("password"), password},
        {QStringLiteral("__v"), __v},
        {QStringLiteral("fechaCreacion"), fechaCreacion},
    };
    // Written only when set, so a host that signs in with its password alone reads as before.
    if (!metodosAuth.isEmpty())
        members.emplace_back(QStringLiteral("metodosAuth"), QJsonValue(QJsonArray::fromStringList(metodosAuth)));
    if (!saltos.isEmpty())
        members.emplace_back(QStringLiteral("saltos"), QJsonValue(QJsonArray::fromStringList(saltos)));
    return OrderedJson::object(std::move(members));
}

QString Conexiones::toJson() const
{
    return QString::fromUtf8(toMap().toJson());
}
