#pragma once

namespace server {

class AccountService;
class AdminService;
class ApiRouter;

// "/usuarios/user", "/usuarios/pri/:id", "/usuarios/:id" (PUT rename, DELETE switch on/off).
class AdminRoutes {
public:
    static void install(ApiRouter& router, AccountService& accounts, AdminService& admin);
};

} // namespace server
