#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace httplib {
class Server;
struct Request;
} // namespace httplib

namespace server {

// What a route answers on success: a status and a JSON body, either as a document or, on routes
// that write their answer with JsonWriter, as the finished text (then `body` is not used).
struct Reply {
    int status = 200;
    nlohmann::ordered_json body;
    std::string text;
};

// Registers routes on the HTTP server. Every handler runs inside one guard that turns an ApiError
// or a service's refusal into its status with {"msg"}, and anything unexpected into a 500 whose
// details stay in the log.
class ApiRouter {
public:
    using Route = std::function<Reply(const httplib::Request&)>;

    explicit ApiRouter(httplib::Server& http) : m_http(http) {}

    void get(const std::string& pattern, Route route);
    void post(const std::string& pattern, Route route);
    void put(const std::string& pattern, Route route);
    void remove(const std::string& pattern, Route route);

    // Invalid UTF-8 cannot come out of here: it is replaced rather than thrown at send time.
    static std::string serialise(const nlohmann::ordered_json& body);

private:
    httplib::Server& m_http;
};

} // namespace server
