#include "ApiServer.h"

#include "AccountRoutes.h"
#include "AdminRoutes.h"
#include "ApiRouter.h"
#include "HostListCache.h"
#include "HostRoutes.h"
#include "JsonShapes.h"
#include "Log.h"
#include "Refusal.h"
#include "RouteTable.h"
#include "TlsContext.h"

#include <httplib.h>

namespace server {

ApiServer::ApiServer(AccountService& accounts, HostService& hosts, AdminService& admin, Limits limits,
                     std::shared_ptr<TlsContext> tls)
    : m_hostLists(std::make_unique<HostListCache>()), m_routes(std::make_unique<RouteTable>())
{
    // The transport already refused larger bodies; this is the same limit, kept where the
    // library reads bodies in case the two ever disagree.
    m_routes->set_payload_max_length(limits.transport.frame.maxBodyBytes);
    // Only for the "Keep-Alive" answer header it writes: the transport keeps connections.
    m_routes->set_keep_alive_timeout(limits.transport.keepAliveSeconds);
    m_routes->set_keep_alive_max_count(1000);

    // Routes answer their own refusals; this fills in the body of the library's (404, 413, 400).
    const httplib::Server::HandlerWithResponse fillRefusal = [](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty()) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        response.set_content(ApiRouter::serialise(JsonShapes::message(Refusal::text(response.status))),
                             "application/json; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    };
    m_routes->set_error_handler(fillRefusal);

    // The path only: a query string is not ours to keep, and headers (the token) never are.
    m_routes->set_logger([](const httplib::Request& request, const httplib::Response& response) {
        Log::info(request.method + " " + request.path + " " + std::to_string(response.status));
    });

    ApiRouter router(*m_routes);
    AccountRoutes::install(router, accounts);
    HostRoutes::install(router, accounts, hosts, *m_hostLists);
    AdminRoutes::install(router, accounts, admin);

    RouteTable& routes = *m_routes;
    m_transport = std::make_unique<HttpTransport>(
        limits.transport, std::move(tls), [&routes](std::string request, const std::string& remoteIp, int remotePort) {
            return routes.handle(std::move(request), remoteIp, remotePort);
        });
}

ApiServer::~ApiServer()
{
    // Workers may still be in a route: they stop before the routes go.
    m_transport.reset();
}

int ApiServer::bind(const std::string& address, int port)
{
    return m_transport->bind(address, port);
}

bool ApiServer::run()
{
    return m_transport->run();
}

void ApiServer::stop()
{
    m_transport->stop();
}

} // namespace server
