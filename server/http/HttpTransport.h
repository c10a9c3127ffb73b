#pragma once

#include "ClientSocket.h"
#include "RequestFrame.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace server {

class TlsContext;
class WorkerPool;

// The server's network side: one thread waits on every connection at once (epoll) and reads
// each request completely, within its limits and its deadline, before a worker sees it. A
// client that sends slowly, or sends half a request and waits, costs a socket and a few bytes,
// never a worker; workers only run routes. Answers to the server's own refusals (431, 413, 411,
// 408, 503) are written by this thread.
class HttpTransport {
public:
    struct Limits {
        RequestFrame::Limits frame;
        std::size_t workers = 4;
        // Complete requests waiting for a worker; past this a request is answered 503 at once.
        std::size_t maxQueued = 256;
        std::size_t maxConnections = 512;
        std::size_t maxConnectionsPerAddress = 64;
        // From a connection's start (TLS handshake included), or from the first byte of a later
        // request on it, to the last byte of the request; the same time is allowed for sending
        // the answer.
        int requestTimeoutSeconds = 10;
        // How long a connection may wait, idle, for its next request.
        int keepAliveSeconds = 5;
    };

    struct Answer {
        std::string bytes;
        bool close = false;
    };
    // Runs on a worker with one complete request; returns the whole answer.
    using Handler = std::function<Answer(std::string request, const std::string& remoteIp, int remotePort)>;

    // `tls` null serves plain HTTP.
    HttpTransport(Limits limits, std::shared_ptr<TlsContext> tls, Handler handler);
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // Returns the port actually bound (the chosen one when `port` is 0), or -1.
    int bind(const std::string& address, int port);
    // Serves until stop(); answers already being worked on are still sent.
    bool run();
    // From any thread (a signal handler's thread included).
    void stop();

private:
    using Clock = std::chrono::steady_clock;
    enum class State { Handshake, Reading, Processing, Writing, Closing };
    struct Connection;
    struct Completion {
        int fd;
        std::uint64_t id;
        Answer answer;
        // Bytes of the answer the worker already sent.
        std::size_t sent = 0;
    };

    void acceptAll();
    void drive(Connection& connection);
    // Watches a connection whose socket must wait for either direction; closes it otherwise.
    void waitOrClose(Connection& connection, ClientSocket::Io io);
    // True when the state changed and the connection should be driven again.
    bool frameRequest(Connection& connection);
    // On a worker, with the answer to the connection's request: true when it was sent and the
    // connection is waiting for its next request; otherwise `sent` says how much went out.
    bool answerDirectly(Connection& connection, const Answer& answer, std::size_t& sent);
    void refuse(Connection& connection, int status);
    void answerWritten(Connection& connection);
    void watch(Connection& connection, std::uint32_t events);
    void unwatch(Connection& connection);
    void closeConnection(Connection& connection);
    void takeCompletions();
    void expire();
    void wake();

    Limits m_limits;
    std::shared_ptr<TlsContext> m_tls;
    Handler m_handler;
    std::unique_ptr<WorkerPool> m_pool;
    int m_listener = -1;
    int m_epoll = -1;
    int m_wake = -1;
    std::atomic<bool> m_stopRequested{false};
    bool m_stopping = false;
    std::uint64_t m_nextId = 0;
    std::unordered_map<int, std::unique_ptr<Connection>> m_connections;
    std::unordered_map<std::string, std::size_t> m_perAddress;
    // Held by the loop while it works on its connections (not while it waits).
    std::mutex m_loopTurn;
    std::mutex m_completionsMutex;
    std::vector<Completion> m_completions;
    std::size_t m_refusedConnections = 0;
};

} // namespace server
