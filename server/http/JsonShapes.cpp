#include "JsonShapes.h"

#include "TimeText.h"

namespace server {

JsonShapes::Json JsonShapes::usuario(const UserRecord& user)
{
    Json json;
    json["rol"] = user.rol;
    json["estado"] = user.estado;
    json["_id"] = user.id;
    json["nombre"] = user.nombre;
    json["verificado"] = user.verificado;
    json["correo"] = user.correo;
    json["fechaCreacion"] = TimeText::iso8601(user.createdAtMs);
    json["__v"] = user.version;
    return json;
}

JsonShapes::Json JsonShapes::usuarioT(const UserRecord& user)
{
    Json json;
    json["rol"] = user.rol;
    json["estado"] = user.estado;
    json["_id"] = user.id;
    json["nombre"] = user.nombre;
    json["correo"] = user.correo;
    json["fechaCreacion"] = TimeText::iso8601(user.createdAtMs);
    json["__v"] = user.version;
    return json;
}

JsonShapes::Json JsonShapes::conexion(const HostRecord& host, const std::string& password)
{
    Json json;
    json["estado"] = host.estado;
    json["_id"] = host.id;
    json["nombre"] = host.fields.nombre;
    json["owner"] = host.owner;
    json["usuario"] = host.fields.usuario;
    json["direccionip"] = host.fields.direccionip;
    json["img"] = host.fields.img;
    json["port"] = host.fields.port;
    json["password"] = password;
    json["__v"] = host.version;
    json["fechaCreacion"] = TimeText::iso8601(host.createdAtMs);
    return json;
}

JsonShapes::Json JsonShapes::message(const std::string& msg)
{
    Json json;
    json["msg"] = msg;
    return json;
}

} // namespace server
