/*
 * Stores an account's wrapped vault key on a signed-in request and adds the stored key to answers
 * that carry a session.
 */
#include "VaultRoutes.h"

#include "FieldLimits.h"
#include "HttpRequest.h"
#include "JsonBody.h"
#include "RequestUser.h"
#include "service/AccountService.h"
#include "service/Session.h"

namespace server {

void VaultRoutes::addVault(Reply& reply, const Session& session, AccountService& accounts)
{
    // An unverified sign-in opens no session and gets nothing more than the account record.
    if (session.token.empty()) {
        return;
    }
    // Without a stored key the field is left out, not sent empty.
    if (const auto wrapped = accounts.vaultOf(session.user.id)) {
        reply.body["vault"] = *wrapped;
    }
}

void VaultRoutes::install(ApiRouter& router, AccountService& accounts)
{
    // The handler keeps a reference to accounts, which must outlive the router.
    router.post("/auth/vault", [&accounts](const HttpRequest& request) {
        // Runs first, so a request without a valid token is refused before its body is parsed.
        const UserRecord user = RequestUser::require(request, accounts);
        const JsonBody body = JsonBody::parse(request.body);
        const std::string wrapped = body.text("vault", FieldLimits::vault);
        Reply reply{200, {}};
        reply.body["vault"] = accounts.keepVault(user, wrapped);
        return reply;
    });
}

} // namespace server
