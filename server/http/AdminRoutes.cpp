/*
 * Connects the user administration paths to AdminService. Each handler first resolves the caller
 * with RequestUser::require and passes that record on to the service, so the service knows who is
 * acting. The three handlers that change a user answer through withUser, with a message and the
 * resulting record.
 */
#include "AdminRoutes.h"

#include "ApiRouter.h"
#include "FieldLimits.h"
#include "FormBody.h"
#include "HttpRequest.h"
#include "JsonShapes.h"
#include "RequestUser.h"
#include "service/AdminService.h"

namespace server {

namespace {

Reply withUser(const std::string& msg, const UserRecord& user)
{
    Reply reply{200, JsonShapes::message(msg)};
    reply.body["usuario"] = JsonShapes::usuarioT(user);
    return reply;
}

} // namespace

void AdminRoutes::install(ApiRouter& router, AccountService& accounts, AdminService& admin)
{
    router.get("/usuarios/user", [&accounts, &admin](const HttpRequest& request) {
        const auto users = admin.withoutRole(RequestUser::require(request, accounts));
        Reply reply;
        reply.body["total"] = users.size();
        // Set before the loop so that an empty result is written as [] and not as null.
        reply.body["usuarios"] = nlohmann::ordered_json::array();
        for (const UserRecord& user : users) {
            reply.body["usuarios"].push_back(JsonShapes::usuarioT(user));
        }
        return reply;
    });

    // This pattern and the plain "/usuarios/([^/]+)" cannot both take a path: the group excludes
    // "/", so "/usuarios/pri/42" matches only here.
    router.put("/usuarios/pri/([^/]+)", [&accounts, &admin](const HttpRequest& request) {
        const UserRecord caller = RequestUser::require(request, accounts);
        // Checked before the form is read, so a caller refused here gets that refusal whatever the
        // body holds.
        AdminService::requireDeveloper(caller);
        const std::string rol = FormBody::from(request).text("rol", FieldLimits::rol);
        // matches[0] is the whole path; the id is the first group, so "/usuarios/pri/42" gives
        // "42".
        return withUser("Rol actualizado", admin.setRole(caller, request.matches[1], rol));
    });

    router.put("/usuarios/([^/]+)", [&accounts, &admin](const HttpRequest& request) {
        const UserRecord caller = RequestUser::require(request, accounts);
        AdminService::requireDeveloper(caller);
        const std::string nombre = FormBody::from(request).text("nombre", FieldLimits::nombre);
        return withUser("Usuario actualizado", admin.rename(caller, request.matches[1], nombre));
    });

    router.remove("/usuarios/([^/]+)", [&accounts, &admin](const HttpRequest& request) {
        const UserRecord caller = RequestUser::require(request, accounts);
        const UserRecord user = admin.toggleActive(caller, request.matches[1]);
        // One route switches both ways, so the message is chosen from the record that toggleActive
        // returned.
        return withUser(user.estado ? "Usuario activado" : "Usuario desactivado", user);
    });
}

} // namespace server
