#pragma once

namespace server {

class AccountService;
class ApiRouter;
class HostService;

// "/host" (create), "/host/listar/:uid", "/host/hostpersonal/:id", "/host/:id" (PUT, DELETE).
class HostRoutes {
public:
    static void install(ApiRouter& router, AccountService& accounts, HostService& hosts);
};

} // namespace server
