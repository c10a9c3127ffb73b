/*
 * Keeps a list of method, pattern and handler, and runs the first entry that fits a request.
 * dispatch copies the pattern's groups into the request, calls the handler, and turns its Reply or
 * its exception into an HttpAnswer. Routes must all be added before requests are dispatched, since
 * nothing locks the list.
 */
#include "ApiRouter.h"

#include "ApiError.h"
#include "HttpRequest.h"
#include "JsonShapes.h"
#include "JsonWriter.h"
#include "Log.h"
#include "Refusal.h"
#include "RefusalStatus.h"
#include "store/StoreUnavailable.h"

namespace server {

namespace {

const char* const unavailableText = "El servicio no está disponible por un momento, intente de nuevo en unos segundos";

} // namespace

std::string ApiRouter::serialise(const nlohmann::ordered_json& body)
{
    return JsonWriter::dump(body);
}

void ApiRouter::add(std::string method, const std::string& pattern, Route route)
{
    // The pattern is compiled once, here, so a malformed one throws std::regex_error at
    // registration and not during a request.
    m_routes.push_back({std::move(method), std::regex(pattern), std::move(route)});
}

void ApiRouter::get(const std::string& pattern, Route route)
{
    add("GET", pattern, std::move(route));
}

void ApiRouter::post(const std::string& pattern, Route route)
{
    add("POST", pattern, std::move(route));
}

void ApiRouter::put(const std::string& pattern, Route route)
{
    add("PUT", pattern, std::move(route));
}

void ApiRouter::remove(const std::string& pattern, Route route)
{
    add("DELETE", pattern, std::move(route));
}

HttpAnswer ApiRouter::dispatch(HttpRequest& request) const
{
    std::smatch found;
    const Entry* taken = nullptr;
    for (const Entry& entry : m_routes) {
        // Entries are tried in the order they were added and the first fit wins. regex_match needs
        // the whole path to fit, and the method is part of the test, so a known path with another
        // method ends as a 404 too.
        if (entry.method == request.method && std::regex_match(request.path, found, entry.pattern)) {
            taken = &entry;
            break;
        }
    }
    if (!taken) {
        HttpAnswer answer = Refusal::answer(404);
        // An unknown path is no reason to drop the connection, so this refusal does not ask for it
        // to be closed.
        answer.close = false;
        return answer;
    }
    request.matches.clear();
    // Group 0, the whole path, is copied too, so a route's first group is matches[1]. A group that
    // took no part becomes an empty string.
    for (const auto& group : found) {
        request.matches.push_back(group.str());
    }
    HttpAnswer answer;
    try {
        Reply reply = taken->route(request);
        answer.status = reply.status;
        // Finished text wins over the document. Headers are moved only after this, so if
        // serialising throws, the error answer carries none of the route's headers.
        answer.body = reply.text.empty() ? serialise(reply.body) : std::move(reply.text);
        answer.headers = std::move(reply.headers);
    } catch (const ApiError& refusal) {
        answer.status = refusal.status();
        answer.body = serialise(JsonShapes::message(refusal.msg()));
    } catch (const ServiceRefusal& refusal) {
        answer.status = RefusalStatus::of(refusal.kind());
        answer.body = serialise(JsonShapes::message(refusal.msg()));
    } catch (const StoreUnavailable& outage) {
        // It passes (the pool opens fresh connections once the database is back): come again.
        Log::warn(request.method + " " + request.path + ": " + outage.what());
        answer.status = 503;
        // The caller gets a fixed text, while the outage's own message goes to the log only.
        answer.body = serialise(JsonShapes::message(unavailableText));
    } catch (const std::exception& failure) {
        Log::error(request.method + " " + request.path + ": " + failure.what());
        answer.status = 500;
        answer.body = serialise(JsonShapes::message("Error interno del servidor"));
    }
    // Placed after the guard so that it covers a 503 from any branch, including one that a route
    // returned itself.
    if (answer.status == 503) {
        answer.headers.emplace_back("Retry-After", Refusal::retryAfterSeconds);
    }
    return answer;
}

} // namespace server
