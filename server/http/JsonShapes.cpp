#include "JsonShapes.h"

#include "JsonWriter.h"
#include "TimeText.h"

namespace server {

JsonShapes::Json JsonShapes::usuario(const UserRecord& user)
{
    // Starts as null and becomes an object at the first keyed assignment.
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
    // Room for every key up front: growing an ordered object copies all its members.
    Json json = Json::object();
    json.get_ref<Json::object_t&>().reserve(12);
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
    // Only when set: a host that signs in with its password alone answers as it always did.
    if (!host.fields.metodosAuth.empty()) {
        json["metodosAuth"] = host.fields.metodosAuth;
    }
    if (!host.fields.saltos.empty()) {
        json["saltos"] = host.fields.saltos;
    }
    return json;
}

void JsonShapes::conexion(JsonWriter& out, const HostRecord& host, const std::string& password)
{
    out.beginObject();
    out.key("estado");
    out.value(host.estado);
    out.key("_id");
    out.value(host.id);
    out.key("nombre");
    out.value(host.fields.nombre);
    out.key("owner");
    out.value(host.owner);
    out.key("usuario");
    out.value(host.fields.usuario);
    out.key("direccionip");
    out.value(host.fields.direccionip);
    out.key("img");
    out.value(host.fields.img);
    out.key("port");
    out.value(host.fields.port);
    out.key("password");
    out.value(password);
    out.key("__v");
    out.value(host.version);
    out.key("fechaCreacion");
    out.value(TimeText::iso8601(host.createdAtMs));
    if (!host.fields.metodosAuth.empty()) {
        out.key("metodosAuth");
        out.beginArray();
        for (const std::string& method : host.fields.metodosAuth) {
            out.value(method);
        }
        out.endArray();
    }
    if (!host.fields.saltos.empty()) {
        out.key("saltos");
        out.beginArray();
        for (const std::string& hop : host.fields.saltos) {
            out.value(hop);
        }
        out.endArray();
    }
    out.endObject();
}

JsonShapes::Json JsonShapes::message(const std::string& msg)
{
    Json json;
    json["msg"] = msg;
    return json;
}

} // namespace server
