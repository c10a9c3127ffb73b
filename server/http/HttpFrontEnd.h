#pragma once

#include "HttpAnswer.h"
#include "HttpRequest.h"
#include "RequestParser.h"
#include "SessionGauge.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace server {

class HttpSession;
class TlsContext;

// The server's network side, on Boost.Beast over Asio. One thread accepts and does nothing else;
// a pool of network threads runs every connection's TLS handshake, reads and writes, each
// connection on a strand of its own; a request is read completely, within its limits and its
// deadline, before a worker sees it, so a client that sends slowly costs a socket and a few
// bytes, never a worker. Workers only run routes; a route that waits on nothing but memory and
// the local disk (RunsInline) runs on the network thread instead.
class HttpFrontEnd {
public:
    struct Limits {
        RequestParser::Limits request;
        std::size_t workers = 4;
        // Complete requests waiting for a worker; past this a request is answered 503 at once.
        std::size_t maxQueued = 256;
        // Open connections in all; 0 sizes it from the descriptor limit. When full, a newcomer
        // is taken in and the connection that has sent the least, the oldest of those, is dropped:
        // a flood of silent connections then cannot keep real clients out.
        std::size_t maxConnections = 0;
        // From one IPv4 address or one IPv6 /64; past this a newcomer is closed at once.
        std::size_t maxConnectionsPerAddress = 64;
        // From a connection's accept (TLS handshake included), or from the first byte of a later
        // request on it, to the last byte of the request; the same time is allowed for sending
        // the answer.
        int requestTimeoutSeconds = 10;
        // How long a connection may wait, idle, for its next request.
        int keepAliveSeconds = 5;
        // 0: from the number of cores.
        std::size_t networkThreads = 0;
    };

    // Runs on a worker with one complete request.
    using Handler = std::function<HttpAnswer(HttpRequest&)>;
    // True for a request whose route waits on nothing but memory and the local disk: the handler
    // then runs on the network thread that read it, sparing two thread wake-ups (to a worker and
    // back), which cost more than such a route itself.
    using RunsInline = std::function<bool(const HttpRequest&)>;

    // `tls` null serves plain HTTP; `runsInline` null sends every request to a worker.
    HttpFrontEnd(Limits limits, std::shared_ptr<TlsContext> tls, Handler handler, RunsInline runsInline = nullptr);
    ~HttpFrontEnd();
    HttpFrontEnd(const HttpFrontEnd&) = delete;
    HttpFrontEnd& operator=(const HttpFrontEnd&) = delete;

    // Returns the port actually bound (the chosen one when `port` is 0), or -1.
    int bind(const std::string& address, int port);
    // Serves until stop(); answers already being worked on are still sent.
    bool run();
    // From any thread (a signal handler's thread included).
    void stop();

private:
    friend class HttpSession;
    struct Entry {
        std::weak_ptr<HttpSession> session;
        std::string key;
        std::shared_ptr<SessionGauge> gauge;
    };

    void accept();
    void admit(boost::asio::ip::tcp::socket socket);
    void beginStop();
    // A few times a second: every connection past its deadline is told so. One timer for all,
    // instead of one set and cancelled per request on each connection.
    void sweep();
    // False when every worker is busy and the queue is full.
    bool tryWork(std::function<void()> job);
    void forget(std::uint64_t id);
    // TLS handshakes run a few at a time, so however many arrive, the other network threads stay
    // free for connections already talking; the rest wait their turn, their deadline running.
    void queueHandshake(const std::shared_ptr<HttpSession>& session);
    void handshakeFinished();
    bool stopping() const { return m_stopping.load(); }

    Limits m_limits;
    std::shared_ptr<TlsContext> m_tls;
    Handler m_handler;
    RunsInline m_runsInline;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::size_t> m_pendingJobs{0};

    std::mutex m_tableMutex;
    std::condition_variable m_tableEmptied;
    std::unordered_map<std::uint64_t, Entry> m_table;
    std::unordered_map<std::string, std::size_t> m_perAddress;
    std::uint64_t m_nextId = 0;
    std::size_t m_refusedConnections = 0;
    std::size_t m_droppedConnections = 0;

    std::mutex m_handshakeMutex;
    std::size_t m_handshakeSlots = 1;
    std::size_t m_handshakesRunning = 0;
    std::deque<std::weak_ptr<HttpSession>> m_handshakeQueue;

    // Last, so they go first: their pending handlers hold sessions, which unregister above.
    boost::asio::thread_pool m_workers;
    boost::asio::io_context m_network;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_networkWork;
    std::vector<std::thread> m_networkThreads;
    boost::asio::steady_timer m_sweepTimer{m_network};
    boost::asio::io_context m_acceptContext{1};
    boost::asio::ip::tcp::acceptor m_acceptor{m_acceptContext};
};

} // namespace server
