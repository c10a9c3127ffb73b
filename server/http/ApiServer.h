#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace server {

class AccountService;
class AdminService;
class HostService;

// The HTTP side: routes, answers for requests no route takes (unknown path, oversized or
// malformed body) in the same {"msg"} shape, a worker pool and a one-line access log.
class ApiServer {
public:
    struct Limits {
        int threads = 64;
        std::size_t maxBodyBytes = 64 * 1024;
    };

    ApiServer(AccountService& accounts, HostService& hosts, AdminService& admin, Limits limits);
    ~ApiServer();
    ApiServer(const ApiServer&) = delete;
    ApiServer& operator=(const ApiServer&) = delete;

    // Returns the port actually bound (the chosen one when `port` is 0), or -1.
    int bind(const std::string& address, int port);
    // Serves until stop(); requests already running are finished first.
    bool run();
    void stop();

private:
    std::unique_ptr<httplib::Server> m_http;
};

} // namespace server
