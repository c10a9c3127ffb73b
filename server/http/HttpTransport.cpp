#include "HttpTransport.h"

#include "ClientSocket.h"
#include "Log.h"
#include "Refusal.h"
#include "TlsContext.h"
#include "WorkerPool.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace server {

namespace {

constexpr std::size_t kReadChunk = 16 * 1024;
// After a refusal the client may still be sending: its bytes are read and dropped for a moment so
// that closing does not reset the connection before the refusal was read.
constexpr auto kLinger = std::chrono::seconds(2);
constexpr auto kStopGrace = std::chrono::seconds(10);

std::pair<std::string, int> peerOf(const sockaddr_storage& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        return {text, ntohs(v4.sin_port)};
    }
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    std::string ip = text;
    // An IPv4 client of a dual-stack socket counts as the same address as over IPv4.
    if (ip.rfind("::ffff:", 0) == 0 && ip.find('.') != std::string::npos) {
        ip = ip.substr(7);
    }
    return {ip, ntohs(v6.sin6_port)};
}

// Every connection is a descriptor: make sure the limit of connections can be reached before
// the process's descriptor limit is, so accepting never fails with EMFILE.
std::size_t fitDescriptorLimit(std::size_t maxConnections)
{
    constexpr rlim_t reserve = 64;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return maxConnections;
    }
    const rlim_t needed = static_cast<rlim_t>(maxConnections) + reserve;
    if (limit.rlim_cur < needed) {
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? needed : std::min(needed, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < needed) {
        const std::size_t fitted =
            limit.rlim_cur > reserve * 2 ? static_cast<std::size_t>(limit.rlim_cur - reserve) : 64;
        Log::warn("descriptor limit " + std::to_string(limit.rlim_cur) + ": at most " + std::to_string(fitted) +
                  " connections");
        return fitted;
    }
    return maxConnections;
}

} // namespace

struct HttpTransport::Connection {
    std::unique_ptr<ClientSocket> socket;
    std::uint64_t id = 0;
    std::string ip;
    int port = 0;
    State state = State::Reading;
    std::string in;
    std::string out;
    std::size_t outOffset = 0;
    bool closeAfterWrite = false;
    bool requestStarted = false;
    Clock::time_point deadline;
    bool registered = false;
    // Watches are one-shot: an event disarms the descriptor, so a connection whose request is
    // with a worker costs no system call to silence, and a hang-up meanwhile wakes nobody.
    bool armed = false;
    std::uint32_t events = 0;
};

HttpTransport::HttpTransport(Limits limits, std::shared_ptr<TlsContext> tls, Handler handler)
    : m_limits(limits), m_tls(std::move(tls)), m_handler(std::move(handler)),
      m_pool(std::make_unique<WorkerPool>(limits.workers, limits.maxQueued))
{
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

HttpTransport::~HttpTransport()
{
    m_pool->shutdown();
    m_connections.clear();
    if (m_listener >= 0) {
        ::close(m_listener);
    }
    if (m_wake >= 0) {
        ::close(m_wake);
    }
    if (m_epoll >= 0) {
        ::close(m_epoll);
    }
}

int HttpTransport::bind(const std::string& address, int port)
{
    if (m_epoll < 0 || m_wake < 0) {
        return -1;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return -1;
    }
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> results(found, &freeaddrinfo);
    for (const addrinfo* candidate = found; candidate; candidate = candidate->ai_next) {
        const int fd = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                candidate->ai_protocol);
        if (fd < 0) {
            continue;
        }
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, candidate->ai_addr, candidate->ai_addrlen) != 0 || ::listen(fd, 1024) != 0) {
            ::close(fd);
            continue;
        }
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
        m_listener = fd;
        m_limits.maxConnections = fitDescriptorLimit(m_limits.maxConnections);
        return peerOf(bound).second;
    }
    return -1;
}

void HttpTransport::stop()
{
    m_stopRequested = true;
    wake();
}

void HttpTransport::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
}

bool HttpTransport::run()
{
    if (m_listener < 0) {
        return false;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = m_listener;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listener, &event);
    event.data.fd = m_wake;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &event);

    std::vector<epoll_event> events(256);
    Clock::time_point stopDeadline;
    for (;;) {
        const int ready = epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()), 100);
        // The loop's state is the loop's while it works; workers may step in only while it waits.
        const std::lock_guard turn(m_loopTurn);
        if (ready < 0 && errno != EINTR) {
            Log::error(std::string("epoll_wait: ") + std::strerror(errno));
            break;
        }
        for (int i = 0; i < ready; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            if (fd == m_listener) {
                acceptAll();
            } else if (fd == m_wake) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t got = ::read(m_wake, &count, sizeof count);
                takeCompletions();
            } else if (const auto found = m_connections.find(fd); found != m_connections.end()) {
                found->second->armed = false;
                drive(*found->second);
            }
        }
        expire();

        if (m_stopRequested && !m_stopping) {
            m_stopping = true;
            stopDeadline = Clock::now() + kStopGrace;
            epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_listener, nullptr);
            ::close(m_listener);
            m_listener = -1;
        }
        if (m_stopping) {
            // Requests being worked on, and their answers, are finished; nothing new is started.
            std::vector<int> idle;
            for (const auto& [fd, connection] : m_connections) {
                if (connection->state != State::Processing && connection->state != State::Writing) {
                    idle.push_back(fd);
                }
            }
            for (const int fd : idle) {
                closeConnection(*m_connections.at(fd));
            }
            if (m_connections.empty() || Clock::now() > stopDeadline) {
                break;
            }
        }
    }
    m_pool->shutdown();
    m_connections.clear();
    m_perAddress.clear();
    return true;
}

void HttpTransport::acceptAll()
{
    for (;;) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd =
            accept4(m_listener, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                Log::warn(std::string("accept: ") + std::strerror(errno));
            }
            return;
        }
        auto [ip, port] = peerOf(address);
        std::size_t& fromAddress = m_perAddress[ip];
        if (m_connections.size() >= m_limits.maxConnections || fromAddress >= m_limits.maxConnectionsPerAddress) {
            // Closed before a byte is read: cheaper than any answer, and the client learns at once.
            ::close(fd);
            if (fromAddress == 0) {
                m_perAddress.erase(ip);
            }
            if (m_refusedConnections++ % 100 == 0) {
                Log::warn("connection limit reached, refusing connections (from " + ip + ")");
            }
            continue;
        }
        const int yes = 1;
        // Headers and body may leave in separate writes; without this the body would wait for
        // the client's delayed ACK.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto connection = std::make_unique<Connection>();
        connection->socket = std::make_unique<ClientSocket>(fd, m_tls ? m_tls->handle() : nullptr);
        connection->id = ++m_nextId;
        connection->ip = ip;
        connection->port = port;
        connection->state = m_tls ? State::Handshake : State::Reading;
        connection->deadline = Clock::now() + std::chrono::seconds(m_limits.requestTimeoutSeconds);
        ++fromAddress;
        Connection& added = *m_connections.emplace(fd, std::move(connection)).first->second;
        drive(added);
    }
}

void HttpTransport::waitOrClose(Connection& c, ClientSocket::Io io)
{
    // TLS may need either direction before it can go on; any other outcome ends the connection.
    if (io == ClientSocket::Io::WantRead || io == ClientSocket::Io::WantWrite) {
        watch(c, io == ClientSocket::Io::WantRead ? EPOLLIN : EPOLLOUT);
    } else {
        closeConnection(c);
    }
}

void HttpTransport::drive(Connection& c)
{
    for (;;) {
        switch (c.state) {
        case State::Handshake: {
            const ClientSocket::Io io = c.socket->handshake();
            if (io == ClientSocket::Io::Done) {
                c.state = State::Reading;
                continue;
            }
            waitOrClose(c, io);
            return;
        }
        case State::Reading: {
            // Enough room for the largest acceptable request and one byte more, so the frame can
            // tell "too large" from "not complete yet"; the rest waits in the kernel.
            const std::size_t budget = m_limits.frame.maxHeadBytes + m_limits.frame.maxBodyBytes + 1;
            ClientSocket::Io io = ClientSocket::Io::Done;
            bool framed = false;
            while (io == ClientSocket::Io::Done && c.in.size() < budget) {
                const std::size_t before = c.in.size();
                const std::size_t wanted = std::min(kReadChunk, budget - before);
                io = c.socket->receive(c.in, wanted);
                // A short read most likely emptied the socket: a request that is complete now is
                // taken without another read that would only say "nothing more".
                if (io == ClientSocket::Io::Done && c.in.size() - before < wanted && frameRequest(c)) {
                    framed = true;
                    break;
                }
            }
            if (framed) {
                continue;
            }
            if (!c.in.empty() && !c.requestStarted) {
                c.requestStarted = true;
                c.deadline = Clock::now() + std::chrono::seconds(m_limits.requestTimeoutSeconds);
            }
            if (frameRequest(c)) {
                continue;
            }
            if (io == ClientSocket::Io::Closed || io == ClientSocket::Io::Failed) {
                closeConnection(c);
                return;
            }
            watch(c, io == ClientSocket::Io::WantWrite ? EPOLLOUT : EPOLLIN);
            return;
        }
        case State::Processing:
            unwatch(c);
            return;
        case State::Writing: {
            ClientSocket::Io io = ClientSocket::Io::Done;
            while (io == ClientSocket::Io::Done && c.outOffset < c.out.size()) {
                io = c.socket->send(c.out, c.outOffset);
            }
            if (c.outOffset >= c.out.size()) {
                answerWritten(c);
                // Between requests the client has usually sent nothing yet: wait for it rather
                // than try a read that would come back empty.
                if (c.state == State::Reading && c.in.empty() && !c.socket->holdsUnread()) {
                    watch(c, EPOLLIN);
                    return;
                }
                continue;
            }
            waitOrClose(c, io);
            return;
        }
        case State::Closing: {
            std::string dropped;
            ClientSocket::Io io = ClientSocket::Io::Done;
            while (io == ClientSocket::Io::Done) {
                dropped.clear();
                io = c.socket->receive(dropped, kReadChunk);
            }
            waitOrClose(c, io);
            return;
        }
        }
    }
}

bool HttpTransport::frameRequest(Connection& c)
{
    // Blank lines before a request are allowed (and some clients send one after a body).
    std::size_t blank = 0;
    while (c.in.compare(blank, 2, "\r\n") == 0) {
        blank += 2;
    }
    c.in.erase(0, blank);
    if (c.in.empty()) {
        return false;
    }
    RequestFrame frame = RequestFrame::inspect(c.in, m_limits.frame);
    switch (frame.kind) {
    case RequestFrame::Kind::NeedMore:
        if (c.in.size() > m_limits.frame.maxHeadBytes + m_limits.frame.maxBodyBytes) {
            refuse(c, 400);
            return true;
        }
        return false;
    case RequestFrame::Kind::Refused:
        refuse(c, frame.status);
        return true;
    case RequestFrame::Kind::Complete:
        break;
    }
    c.in.erase(0, frame.length);
    c.state = State::Processing;
    unwatch(c);
    const int fd = c.socket->fd();
    const std::uint64_t id = c.id;
    Connection* const connection = &c;
    const bool queued = m_pool->tryPost(
        [this, connection, fd, id, request = std::move(frame.request), ip = c.ip, port = c.port]() mutable {
            Answer answer;
            try {
                answer = m_handler(std::move(request), ip, port);
            } catch (const std::exception& failure) {
                Log::error(std::string("request failed: ") + failure.what());
                answer = {Refusal::answer(500), true};
            }
            std::size_t sent = 0;
            if (answerDirectly(*connection, answer, sent)) {
                return;
            }
            bool first = false;
            {
                std::lock_guard lock(m_completionsMutex);
                first = m_completions.empty();
                m_completions.push_back({fd, id, std::move(answer), sent});
            }
            // One wake per batch: the loop takes every completion queued when it wakes.
            if (first) {
                wake();
            }
        });
    if (!queued) {
        Log::warn("every worker busy and the queue full: 503 to " + c.ip);
        refuse(c, 503);
    }
    return true;
}

bool HttpTransport::answerDirectly(Connection& c, const Answer& answer, std::size_t& sent)
{
    // While its request is with a worker, nothing else touches a connection's socket or its
    // unread bytes (the loop skips it, its descriptor is disarmed). A plain answer that keeps the
    // connection open is sent from here, and when the loop is not busy the connection goes back
    // to waiting for its next request from here too: no wake of the loop per request. Anything
    // else (TLS, a closing answer, a client that reads slowly, a busy loop) is handed back.
    if (m_tls || answer.close || answer.bytes.empty()) {
        return false;
    }
    ClientSocket::Io io = ClientSocket::Io::Done;
    while (io == ClientSocket::Io::Done && sent < answer.bytes.size()) {
        io = c.socket->send(answer.bytes, sent);
    }
    if (sent < answer.bytes.size() || !c.in.empty()) {
        return false;
    }
    const std::unique_lock turn(m_loopTurn, std::try_to_lock);
    if (!turn.owns_lock() || m_stopping) {
        return false;
    }
    c.out.clear();
    c.outOffset = 0;
    c.closeAfterWrite = false;
    c.state = State::Reading;
    c.requestStarted = false;
    c.deadline = Clock::now() + std::chrono::seconds(m_limits.keepAliveSeconds);
    watch(c, EPOLLIN);
    return true;
}

void HttpTransport::refuse(Connection& c, int status)
{
    if (status != 503) {
        Log::info("refused with " + std::to_string(status) + " from " + c.ip);
    }
    c.out = Refusal::answer(status);
    c.outOffset = 0;
    c.closeAfterWrite = true;
    c.state = State::Writing;
    c.deadline = Clock::now() + std::chrono::seconds(m_limits.requestTimeoutSeconds);
}

void HttpTransport::answerWritten(Connection& c)
{
    c.out.clear();
    c.outOffset = 0;
    if (c.closeAfterWrite || m_stopping) {
        c.socket->closeOutput();
        c.state = State::Closing;
        c.deadline = Clock::now() + kLinger;
        return;
    }
    c.state = State::Reading;
    c.requestStarted = !c.in.empty();
    c.deadline = Clock::now() +
                 std::chrono::seconds(c.requestStarted ? m_limits.requestTimeoutSeconds : m_limits.keepAliveSeconds);
}

void HttpTransport::watch(Connection& c, std::uint32_t events)
{
    if (c.armed && c.events == events) {
        return;
    }
    epoll_event event{};
    event.events = events | EPOLLONESHOT;
    event.data.fd = c.socket->fd();
    epoll_ctl(m_epoll, c.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.socket->fd(), &event);
    c.registered = true;
    c.armed = true;
    c.events = events;
}

void HttpTransport::unwatch(Connection& c)
{
    // Silent while a worker has the request: a client that hangs up meanwhile would otherwise
    // wake the loop over and over; the answer's write finds out. A connection that was just
    // woken is disarmed already and needs no call.
    if (c.armed) {
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.socket->fd(), nullptr);
        c.registered = false;
        c.armed = false;
        c.events = 0;
    }
}

void HttpTransport::closeConnection(Connection& c)
{
    unwatch(c);
    const auto counted = m_perAddress.find(c.ip);
    if (counted != m_perAddress.end() && --counted->second == 0) {
        m_perAddress.erase(counted);
    }
    m_connections.erase(c.socket->fd());
}

void HttpTransport::takeCompletions()
{
    std::vector<Completion> done;
    {
        std::lock_guard lock(m_completionsMutex);
        done.swap(m_completions);
    }
    for (Completion& completion : done) {
        const auto found = m_connections.find(completion.fd);
        if (found == m_connections.end() || found->second->id != completion.id ||
            found->second->state != State::Processing) {
            continue;
        }
        Connection& c = *found->second;
        c.out = std::move(completion.answer.bytes);
        c.outOffset = completion.sent;
        c.closeAfterWrite = completion.answer.close || c.out.empty();
        c.state = State::Writing;
        c.deadline = Clock::now() + std::chrono::seconds(m_limits.requestTimeoutSeconds);
        drive(c);
    }
}

void HttpTransport::expire()
{
    const Clock::time_point now = Clock::now();
    std::vector<int> late;
    for (const auto& [fd, connection] : m_connections) {
        if (connection->state != State::Processing && now >= connection->deadline) {
            late.push_back(fd);
        }
    }
    for (const int fd : late) {
        Connection& c = *m_connections.at(fd);
        const bool partRequest = (c.state == State::Reading && c.requestStarted);
        if (partRequest) {
            // Told why, once, without waiting on the client: a client too slow to send its
            // request may be too slow to read this too, and the write deadline covers that.
            refuse(c, 408);
            drive(c);
        } else {
            closeConnection(c);
        }
    }
}

} // namespace server
