#pragma once

#include "HttpTransport.h"

#include <cstddef>
#include <memory>
#include <string>

namespace server {

class AccountService;
class AdminService;
class HostListCache;
class HostService;
class RouteTable;
class TlsContext;

// The HTTP side: routes, answers for requests no route takes (unknown path, oversized or
// malformed body) in the same {"msg"} shape, the transport with its limits, optional TLS, and a
// one-line access log.
class ApiServer {
public:
    struct Limits {
        HttpTransport::Limits transport;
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
    std::unique_ptr<RouteTable> m_routes;
    std::unique_ptr<HttpTransport> m_transport;
};

} // namespace server
