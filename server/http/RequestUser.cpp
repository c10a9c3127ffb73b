/*
 * Finds the user behind a request's token through the account service, either insisting on one or
 * letting it be absent.
 */
#include "RequestUser.h"

#include "ApiError.h"
#include "HttpRequest.h"
#include "service/AccountService.h"

namespace server {

UserRecord RequestUser::require(const HttpRequest& request, AccountService& accounts)
{
    const std::string token = request.header("x-token");
    // Both failures are 401, but a missing token gets its own message.
    if (token.empty()) {
        throw ApiError(401, "No hay token en la petición");
    }
    auto user = accounts.userForToken(token);
    if (!user) {
        throw ApiError(401, "Token no válido");
    }
    return *user;
}

std::optional<UserRecord> RequestUser::optional(const HttpRequest& request, AccountService& accounts)
{
    return accounts.userForToken(request.header("x-token"));
}

} // namespace server
