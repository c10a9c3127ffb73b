#pragma once

namespace server {

class AccountService;
class ApiRouter;

// "/auth", "/auth/login", "/auth/logout", "/usuarios" (registration), "/usuarios/verify",
// "/usuarios/resend".
class AccountRoutes {
public:
    static void install(ApiRouter& router, AccountService& accounts);

private:
    static void installSignOut(ApiRouter& router, AccountService& accounts);
};

} // namespace server
