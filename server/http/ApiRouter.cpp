#include "ApiRouter.h"

#include "ApiError.h"
#include "JsonShapes.h"
#include "Log.h"

#include <httplib.h>

namespace server {

namespace {

constexpr const char* jsonType = "application/json; charset=utf-8";

httplib::Server::Handler guarded(ApiRouter::Route route)
{
    return [route = std::move(route)](const httplib::Request& request, httplib::Response& response) {
        try {
            const Reply reply = route(request);
            response.status = reply.status;
            response.set_content(ApiRouter::serialise(reply.body), jsonType);
        } catch (const ApiError& refusal) {
            response.status = refusal.status();
            response.set_content(ApiRouter::serialise(JsonShapes::message(refusal.msg())), jsonType);
        } catch (const std::exception& failure) {
            Log::error(request.method + " " + request.path + ": " + failure.what());
            response.status = 500;
            response.set_content(ApiRouter::serialise(JsonShapes::message("Error interno del servidor")), jsonType);
        }
    };
}

} // namespace

std::string ApiRouter::serialise(const nlohmann::ordered_json& body)
{
    return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void ApiRouter::get(const std::string& pattern, Route route)
{
    m_http.Get(pattern, guarded(std::move(route)));
}

void ApiRouter::post(const std::string& pattern, Route route)
{
    m_http.Post(pattern, guarded(std::move(route)));
}

void ApiRouter::put(const std::string& pattern, Route route)
{
    m_http.Put(pattern, guarded(std::move(route)));
}

void ApiRouter::remove(const std::string& pattern, Route route)
{
    m_http.Delete(pattern, guarded(std::move(route)));
}

} // namespace server
