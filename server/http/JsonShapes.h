#pragma once

#include "store/Records.h"

#include <nlohmann/json.hpp>

#include <string>

namespace server {

class JsonWriter;

// The records as the desktop client reads them, keys in the order it writes them back.
class JsonShapes {
public:
    using Json = nlohmann::ordered_json;

    static Json usuario(const UserRecord& user);
    // The administration list's shape: no "verificado".
    static Json usuarioT(const UserRecord& user);
    static Json conexion(const HostRecord& host, const std::string& password);
    // The same object written straight out, for answers with many hosts.
    static void conexion(JsonWriter& out, const HostRecord& host, const std::string& password);
    static Json message(const std::string& msg);
};

} // namespace server
