#include "ApiServer.h"

#include "AccountRoutes.h"
#include "AdminRoutes.h"
#include "ApiRouter.h"
#include "HostRoutes.h"
#include "JsonShapes.h"
#include "Log.h"

#include <httplib.h>

namespace server {

namespace {

std::string refusalText(int status)
{
    switch (status) {
    case 404:
        return "Ruta no encontrada";
    case 413:
        return "El cuerpo de la petición es demasiado grande";
    case 414:
        return "La ruta de la petición es demasiado larga";
    case 400:
        return "Petición mal formada";
    default:
        return status >= 500 ? "Error interno del servidor" : "Petición no válida";
    }
}

} // namespace

ApiServer::ApiServer(AccountService& accounts, HostService& hosts, AdminService& admin, Limits limits)
    : m_http(std::make_unique<httplib::Server>())
{
    const int threads = limits.threads;
    m_http->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    m_http->set_payload_max_length(limits.maxBodyBytes);
    // Each open connection holds a worker while it waits for its next request; a short wait and
    // a generous request count per connection keep idle clients from starving busy ones.
    // Headers and body leave in separate writes: without this, Nagle's algorithm holds the body
    // back until the client's delayed ACK (~40 ms) on every kept-alive request.
    m_http->set_tcp_nodelay(true);
    m_http->set_keep_alive_timeout(2);
    m_http->set_keep_alive_max_count(1000);
    m_http->set_read_timeout(10);
    m_http->set_write_timeout(10);

    // Routes answer their own refusals; this fills in the body of the library's (404, 413, 400).
    const httplib::Server::HandlerWithResponse fillRefusal = [](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty()) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        response.set_content(ApiRouter::serialise(JsonShapes::message(refusalText(response.status))),
                             "application/json; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    };
    m_http->set_error_handler(fillRefusal);

    // The path only: a query string is not ours to keep, and headers (the token) never are.
    m_http->set_logger([](const httplib::Request& request, const httplib::Response& response) {
        Log::info(request.method + " " + request.path + " " + std::to_string(response.status));
    });

    ApiRouter router(*m_http);
    AccountRoutes::install(router, accounts);
    HostRoutes::install(router, accounts, hosts);
    AdminRoutes::install(router, accounts, admin);
}

ApiServer::~ApiServer() = default;

int ApiServer::bind(const std::string& address, int port)
{
    if (port == 0) {
        return m_http->bind_to_any_port(address);
    }
    return m_http->bind_to_port(address, port) ? port : -1;
}

bool ApiServer::run()
{
    return m_http->listen_after_bind();
}

void ApiServer::stop()
{
    m_http->stop();
}

} // namespace server
