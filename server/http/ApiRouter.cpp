#include "ApiRouter.h"

#include "ApiError.h"
#include "JsonShapes.h"
#include "JsonWriter.h"
#include "Log.h"
#include "Refusal.h"
#include "RefusalStatus.h"
#include "store/StoreUnavailable.h"

#include <httplib.h>

namespace server {

namespace {

constexpr const char* jsonType = "application/json; charset=utf-8";
const char* const unavailableText = "El servicio no está disponible por un momento, intente de nuevo en unos segundos";

// What Response::set_content does, without copying the body.
void setJson(httplib::Response& response, std::string text)
{
    response.body = std::move(text);
    response.headers.erase("Content-Type");
    response.set_header("Content-Type", jsonType);
}

httplib::Server::Handler guarded(ApiRouter::Route route)
{
    return [route = std::move(route)](const httplib::Request& request, httplib::Response& response) {
        try {
            Reply reply = route(request);
            response.status = reply.status;
            setJson(response, reply.text.empty() ? ApiRouter::serialise(reply.body) : std::move(reply.text));
        } catch (const ApiError& refusal) {
            response.status = refusal.status();
            if (refusal.status() == 503) {
                response.set_header("Retry-After", Refusal::retryAfterSeconds);
            }
            setJson(response, ApiRouter::serialise(JsonShapes::message(refusal.msg())));
        } catch (const ServiceRefusal& refusal) {
            response.status = RefusalStatus::of(refusal.kind());
            if (response.status == 503) {
                response.set_header("Retry-After", Refusal::retryAfterSeconds);
            }
            setJson(response, ApiRouter::serialise(JsonShapes::message(refusal.msg())));
        } catch (const StoreUnavailable& outage) {
            // It passes (the pool opens fresh connections once the database is back): come again.
            Log::warn(request.method + " " + request.path + ": " + outage.what());
            response.status = 503;
            response.set_header("Retry-After", Refusal::retryAfterSeconds);
            setJson(response, ApiRouter::serialise(JsonShapes::message(unavailableText)));
        } catch (const std::exception& failure) {
            Log::error(request.method + " " + request.path + ": " + failure.what());
            response.status = 500;
            setJson(response, ApiRouter::serialise(JsonShapes::message("Error interno del servidor")));
        }
    };
}

} // namespace

std::string ApiRouter::serialise(const nlohmann::ordered_json& body)
{
    return JsonWriter::dump(body);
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
