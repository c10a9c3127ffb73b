/*
 * Connects the account paths to AccountService. Each handler reads its fields from the JSON body
 * or the token from the "x-token" header, calls the service, and shapes the outcome. Handlers that
 * end with a session share authResponse, while sign-out and resend answer with a plain message.
 * The handlers hold references to the service, so it must outlive the router.
 */
#include "AccountRoutes.h"

#include "ApiRouter.h"
#include "ClientAddress.h"
#include "FieldLimits.h"
#include "HttpRequest.h"
#include "JsonBody.h"
#include "JsonShapes.h"
#include "RequestUser.h"
#include "service/AccountService.h"
#include "VaultRoutes.h"

namespace server {

namespace {

// The body is an ordered document, so "usuario" and "token" are written in the order they are set
// here. addVault receives the reply last, with both already in place.
Reply authResponse(const Session& session, AccountService& accounts, int status = 200)
{
    Reply reply{status, {}};
    reply.body["usuario"] = JsonShapes::usuario(session.user);
    reply.body["token"] = session.token;
    VaultRoutes::addVault(reply, session, accounts);
    return reply;
}

} // namespace

void AccountRoutes::installSignOut(ApiRouter& router, AccountService& accounts)
{
    router.post("/auth/logout", [&accounts](const HttpRequest& request) {
        accounts.signOut(request.header("x-token"));
        return Reply{200, JsonShapes::message("Sesión cerrada")};
    });
}

void AccountRoutes::install(ApiRouter& router, AccountService& accounts)
{
    router.get("/auth", [&accounts](const HttpRequest& request) {
        // The reply is built from the session that renew returns, so the token sent back is that
        // session's and not simply the one in the request header.
        return authResponse(accounts.renew(request.header("x-token")), accounts);
    });

    installSignOut(router, accounts);
    VaultRoutes::install(router, accounts);

    router.post("/auth/login", [&accounts](const HttpRequest& request) {
        const JsonBody body = JsonBody::parse(request.body);
        const std::string correo = body.text("correo", FieldLimits::correo);
        const std::string password = body.text("password", FieldLimits::password);
        // The client address goes along with the credentials. It is the one resolved before
        // dispatch, which can differ from the connection's peer behind a trusted proxy.
        return authResponse(accounts.signIn(correo, password, ClientAddress::of(request)), accounts);
    });

    router.post("/usuarios", [&accounts](const HttpRequest& request) {
        const JsonBody body = JsonBody::parse(request.body);
        const std::string nombre = body.text("nombre", FieldLimits::nombre);
        const std::string correo = body.text("correo", FieldLimits::correo);
        const std::string password = body.text("password", FieldLimits::password);
        return authResponse(accounts.registerAccount(nombre, correo, password, ClientAddress::of(request)), accounts,
                            201);
    });

    router.post("/usuarios/verify", [&accounts](const HttpRequest& request) {
        const JsonBody body = JsonBody::parse(request.body);
        const std::string code = body.text("codigoVerificacion", FieldLimits::code);
        const auto correo = body.optionalText("correo", FieldLimits::correo);
        // An address in the body decides which account is meant, and the session is then not
        // looked up at all. Only without "correo" does the request's own user, if there is one, go
        // to verify.
        const auto signedIn = correo ? std::nullopt : RequestUser::optional(request, accounts);
        return authResponse(accounts.verify(correo, code, signedIn), accounts);
    });

    router.post("/usuarios/resend", [&accounts](const HttpRequest& request) {
        const JsonBody body = JsonBody::parse(request.body);
        accounts.resend(body.text("correo", FieldLimits::correo), ClientAddress::of(request));
        return Reply{200, JsonShapes::message("Código enviado")};
    });
}

} // namespace server
