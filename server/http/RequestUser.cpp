/*
 * Turns a request's token into a user record through AccountService, with one entry point that
 * throws ApiError and one that returns an empty optional.
 */
#include "RequestUser.h"

#include "ApiError.h"
#include "service/AccountService.h"

#include <httplib.h>

namespace server {

UserRecord RequestUser::require(const httplib::Request& request, AccountService& accounts)
{
    const std::string token = request.get_header_value("x-token");
    // httplib gives an empty string for an absent header, so a missing and an empty token end here
    // alike.
    if (token.empty()) {
        throw ApiError(401, "No hay token en la petición");
    }
    auto user = accounts.userForToken(token);
    if (!user) {
        throw ApiError(401, "Token no válido");
    }
    return *user;
}

std::optional<UserRecord> RequestUser::optional(const httplib::Request& request, AccountService& accounts)
{
    return accounts.userForToken(request.get_header_value("x-token"));
}

} // namespace server
