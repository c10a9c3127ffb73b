/*
 * Assembles the HTTP side: it registers the routes, then hands the front end a callback that
 * resolves the client address, dispatches and logs. The callback refers to the router and the
 * address resolver, which this object owns, so both must outlive the transport. bind, run and stop
 * pass straight through to it.
 */
#include "ApiServer.h"

#include "AccountRoutes.h"
#include "AdminRoutes.h"
#include "ApiRouter.h"
#include "ClientAddress.h"
#include "HostListCache.h"
#include "HostRoutes.h"
#include "Log.h"
#include "NetworkAddress.h"
#include "TlsContext.h"

namespace server {

ApiServer::ApiServer(AccountService& accounts, HostService& hosts, AdminService& admin, Limits limits,
                     std::shared_ptr<TlsContext> tls)
    : m_hostLists(std::make_unique<HostListCache>()), m_routes(std::make_unique<ApiRouter>()),
      m_clients(std::make_unique<ClientAddress>(limits.trustedProxies))
{
    // The router takes the first match, so this order decides between patterns that overlap.
    AccountRoutes::install(*m_routes, accounts);
    HostRoutes::install(*m_routes, accounts, hosts, *m_hostLists);
    AdminRoutes::install(*m_routes, accounts, admin);

    const ApiRouter& routes = *m_routes;
    const ClientAddress& clients = *m_clients;
    m_transport = std::make_unique<HttpFrontEnd>(
        limits.transport, std::move(tls),
        [&routes, &clients](HttpRequest& request) {
            // The address is filled in before dispatch because routes read it from the request. A
            // peer text that does not parse is used unchanged, and the forwarded header is then
            // ignored.
            const auto peer = NetworkAddress::parse(request.peerAddress);
            request.clientAddress =
                peer ? clients.resolve(*peer, request.header("X-Forwarded-For")) : request.peerAddress;
            HttpAnswer answer = routes.dispatch(request);
            // The path only: a query string is not ours to keep, and headers (the token) never are.
            Log::info(request.method + " " + request.path + " " + std::to_string(answer.status));
            return answer;
        },
        limits.localStore ? HttpFrontEnd::RunsInline(&HostRoutes::isListing) : nullptr);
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
