#pragma once

#include "HttpFrontEnd.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace server {

class AccountService;
class AdminService;
class ApiRouter;
class ClientAddress;
class HostListCache;
class HostService;
class TlsContext;

// The HTTP side: routes, answers for requests no route takes (unknown path) in the same {"msg"}
// shape, the front end with its limits, optional TLS, the proxies trusted to name the client,
// and a one-line access log.
class ApiServer {
public:
    struct Limits {
        HttpFrontEnd::Limits transport;
        // CIDR blocks whose "X-Forwarded-For" names the client (empty: loopback only).
        std::vector<std::string> trustedProxies;
        // The store's reads wait on nothing but the local disk (SQLite): the host list, the busiest
        // route, then runs on the network threads (see HttpFrontEnd::RunsInline).
        bool localStore = false;
    };

    // `tls` null serves plain HTTP.
    ApiServer(AccountService& accounts, HostService& hosts, AdminService& admin, Limits limits,
              std::shared_ptr<TlsContext> tls = nullptr);
    ~ApiServer();
    ApiServer(const ApiServer&) = delete;
    ApiServer& operator=(const ApiServer&) = delete;

    // Returns the port actually bound (the chosen one when `port` is 0), or -1.
    int bind(const std::string& address, int port);
    // Serves until stop(); requests already running are finished first.
    bool run();
    void stop();

private:
    // Before the routes, which use it: it goes after them.
    std::unique_ptr<HostListCache> m_hostLists;
    std::unique_ptr<ApiRouter> m_routes;
    std::unique_ptr<ClientAddress> m_clients;
    std::unique_ptr<HttpFrontEnd> m_transport;
};

} // namespace server
