/*
 * Connects the host routes to HostService. Each handler first resolves the user from the request,
 * then reads its input, calls the service and shapes the result as JSON. Create and change share
 * one field reader, though one gets JSON and the other a form. The listing alone uses
 * HostListCache, keyed by account and by the hosts version found in the user record.
 */
#include "HostRoutes.h"

#include "ApiRouter.h"
#include "FieldCheck.h"
#include "FieldLimits.h"
#include "FormBody.h"
#include "HostListCache.h"
#include "HttpRequest.h"
#include "JsonBody.h"
#include "JsonShapes.h"
#include "JsonWriter.h"
#include "RequestUser.h"
#include "service/HostService.h"

#include <string>
#include <string_view>

namespace server {

namespace {

// Shared by the route pattern and isListing(), so both keep to the same path.
constexpr std::string_view kListing = "/host/listar/";

// The same fields arrive as JSON (create) or as form text (change); one reader for both shapes.
template <typename Body> HostInput readHost(const Body& body)
{
    // Fields are read in this order and the first bad one throws, so the client hears of one
    // problem at a time and no partly filled input reaches the service.
    HostInput input;
    input.nombre = body.text("nombre", FieldLimits::hostText);
    input.usuario = body.text("usuario", FieldLimits::hostText);
    input.direccionip = body.text("direccionip", FieldLimits::hostText);
    input.port = body.integer("port");
    input.password = body.text("password", FieldLimits::hostPassword);
    input.img = body.text("img", FieldLimits::hostText);
    // Optional: clients that know nothing of sign-in methods send none; a new host then signs in
    // with its password alone, as it always did, and a changed one keeps the methods it had.
    input.metodosAuth = body.optionalTextList("metodosAuth");
    // Tests for presence, not content: an empty list is still a value, passes the check and goes
    // on to the service as such.
    if (input.metodosAuth) {
        FieldCheck::authMethods("metodosAuth", *input.metodosAuth);
    }
    input.saltos = body.optionalTextList("saltos");
    if (input.saltos) {
        FieldCheck::jumpHosts("saltos", *input.saltos);
    }
    return input;
}

} // namespace

// The handlers keep references to these services and the cache, so all of them must outlive the
// router's use of the handlers.
void HostRoutes::install(ApiRouter& router, AccountService& accounts, HostService& hosts, HostListCache& lists)
{
    router.post("/host", [&accounts, &hosts](const HttpRequest& request) {
        const UserRecord user = RequestUser::require(request, accounts);
        const JsonBody body = JsonBody::parse(request.body);
        const HostInput input = readHost(body);
        // "owner" is read here rather than in readHost(), because only creation takes it from the
        // body. The service receives it beside the signed-in user, along with the Idempotency-Key
        // header.
        const HostView view =
            hosts.create(user, body.text("owner", FieldLimits::hostText), input, request.header("Idempotency-Key"));
        return Reply{201, JsonShapes::conexion(view.record, view.password)};
    });

    router.get(std::string(kListing) + "([^/]+)", [&accounts, &hosts, &lists](const HttpRequest& request) {
        const UserRecord user = RequestUser::require(request, accounts);
        const std::string owner = request.matches[1];
        // Only the account's own list is ever answered (the service refuses the rest below).
        if (owner == user.id) {
            // The version comes from the user record read for this request, so an answer kept
            // under another version is a miss and the hosts are read again. The shared pointer
            // keeps the text alive while it is copied, even if another thread replaces the entry.
            if (const auto kept = lists.find(owner, user.hostsVersion)) {
                Reply reply;
                reply.text = *kept;
                return reply;
            }
        }
        const auto views = hosts.list(user, owner);
        // The busiest route: written straight to text (about 270 bytes per host).
        Reply reply;
        // Leaves slack over the usual size so the text seldom has to grow: 100 hosts reserve 64 +
        // 100 * 320 = 32064 bytes, against about 27000 written.
        reply.text.reserve(64 + views.size() * 320);
        JsonWriter json(reply.text);
        json.beginObject();
        json.key("total");
        json.value(views.size());
        json.key("conexiones");
        json.beginArray();
        for (const HostView& view : views) {
            JsonShapes::conexion(json, view.record, view.password);
        }
        json.endArray();
        json.endObject();
        // Kept under the version read before the hosts were. If a change lands in between, newer
        // hosts sit under the older version, and a request that sees the new version misses and
        // lists again. Taking the version after the listing could keep old hosts under a new
        // number.
        lists.keep(owner, user.hostsVersion, reply.text);
        return reply;
    });

    router.get("/host/hostpersonal/([^/]+)", [&accounts, &hosts](const HttpRequest& request) {
        const UserRecord user = RequestUser::require(request, accounts);
        const HostView view = hosts.get(user, request.matches[1]);
        return Reply{200, JsonShapes::conexion(view.record, view.password)};
    });

    // A change arrives as a form, so numbers and lists come as text and FormBody converts them.
    // The host id is taken from the path, not from the fields.
    router.put("/host/([^/]+)", [&accounts, &hosts](const HttpRequest& request) {
        const UserRecord user = RequestUser::require(request, accounts);
        const HostInput input = readHost(FormBody::from(request));
        const HostView view = hosts.update(user, request.matches[1], input);
        Reply reply{200, JsonShapes::message("Host actualizado")};
        // Adds the host beside the message in the same JSON object, so the client gets both in one
        // answer.
        reply.body["conexion"] = JsonShapes::conexion(view.record, view.password);
        return reply;
    });

    router.remove("/host/([^/]+)", [&accounts, &hosts](const HttpRequest& request) {
        const UserRecord user = RequestUser::require(request, accounts);
        hosts.remove(user, request.matches[1]);
        return Reply{200, JsonShapes::message("Host eliminado")};
    });
}

bool HostRoutes::isListing(const HttpRequest& request)
{
    // A plain prefix test on method and path that can run without the router's pattern matching.
    // It does not look at the user or at what follows the prefix.
    return request.method == "GET" && request.path.starts_with(kListing);
}

} // namespace server
