#pragma once

namespace server {

class AccountService;
class ApiRouter;
class HostListCache;
class HostService;
struct HttpRequest;

// "/host" (create), "/host/listar/:uid", "/host/hostpersonal/:id", "/host/:id" (PUT, DELETE).
class HostRoutes {
public:
    // `lists` keeps each account's host list answer until its hosts change.
    static void install(ApiRouter& router, AccountService& accounts, HostService& hosts, HostListCache& lists);
    // A request for an account's host list.
    static bool isListing(const HttpRequest& request);
};

} // namespace server
