#include "HttpFrontEnd.h"

#include "HttpSession.h"
#include "Log.h"
#include "NetworkAddress.h"
#include "TlsContext.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <sys/resource.h>

#include <algorithm>

namespace server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kStopGrace = std::chrono::seconds(10);
constexpr auto kSweepEvery = std::chrono::milliseconds(200);
// Descriptors kept for everything that is not a client: the database, mail, logs, the listener.
constexpr rlim_t kReserve = 128;
// Enough for any real load on one instance, small enough that the table stays cheap to scan.
constexpr std::size_t kMostConnections = 16384;

// Every connection is a descriptor: the soft limit goes up to the hard one, and the table is
// sized below it, so accepting never fails for want of a descriptor.
std::size_t fitDescriptorLimit(std::size_t wanted)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return wanted == 0 ? 512 : wanted;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    const rlim_t usable = limit.rlim_cur > kReserve * 2 ? limit.rlim_cur - kReserve : 64;
    const std::size_t fitted = static_cast<std::size_t>(std::min<rlim_t>(usable, kMostConnections));
    if (wanted == 0) {
        return fitted;
    }
    if (wanted > fitted) {
        Log::warn("descriptor limit " + std::to_string(limit.rlim_cur) + ": at most " + std::to_string(fitted) +
                  " connections");
        return fitted;
    }
    return wanted;
}

std::size_t networkThreadCount(std::size_t wanted)
{
    if (wanted > 0) {
        return wanted;
    }
    return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 2, 8);
}

} // namespace

HttpFrontEnd::HttpFrontEnd(Limits limits, std::shared_ptr<TlsContext> tls, Handler handler, RunsInline runsInline)
    : m_limits(limits), m_tls(std::move(tls)), m_handler(std::move(handler)), m_runsInline(std::move(runsInline)),
      m_workers(std::max<std::size_t>(limits.workers, 1))
{
}

HttpFrontEnd::~HttpFrontEnd()
{
    // Workers may still hold sessions and post to their strands: they end first.
    m_workers.join();
    m_networkWork.reset();
    m_network.stop();
    for (std::thread& thread : m_networkThreads) {
        thread.join();
    }
}

int HttpFrontEnd::bind(const std::string& address, int port)
{
    const auto ip = NetworkAddress::parse(address);
    if (!ip || port < 0 || port > 65535) {
        return -1;
    }
    boost::system::error_code ec;
    const tcp::endpoint endpoint(*ip, static_cast<unsigned short>(port));
    m_acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        m_acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
        m_acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        m_acceptor.listen(1024, ec);
    }
    if (ec) {
        boost::system::error_code ignored;
        m_acceptor.close(ignored);
        return -1;
    }
    m_limits.maxConnections = fitDescriptorLimit(m_limits.maxConnections);
    return m_acceptor.local_endpoint().port();
}

bool HttpFrontEnd::run()
{
    if (!m_acceptor.is_open()) {
        return false;
    }
    m_networkWork.emplace(m_network.get_executor());
    const std::size_t threads = networkThreadCount(m_limits.networkThreads);
    m_handshakeSlots = std::max<std::size_t>(1, threads / 2);
    for (std::size_t i = 0; i < threads; ++i) {
        m_networkThreads.emplace_back([this] { m_network.run(); });
    }
    sweep();
    accept();
    m_acceptContext.run();

    // Requests being worked on, and their answers, are finished; nothing new is started.
    {
        std::unique_lock lock(m_tableMutex);
        m_tableEmptied.wait_for(lock, kStopGrace, [this] { return m_table.empty(); });
    }
    m_workers.join();
    m_networkWork.reset();
    m_network.stop();
    for (std::thread& thread : m_networkThreads) {
        thread.join();
    }
    m_networkThreads.clear();
    return true;
}

void HttpFrontEnd::stop()
{
    asio::post(m_acceptContext, [this] { beginStop(); });
}

void HttpFrontEnd::beginStop()
{
    if (m_stopping.exchange(true)) {
        return;
    }
    boost::system::error_code ignored;
    m_acceptor.close(ignored);
    std::vector<std::shared_ptr<HttpSession>> open;
    {
        const std::lock_guard lock(m_tableMutex);
        for (const auto& [id, entry] : m_table) {
            if (auto session = entry.session.lock()) {
                open.push_back(std::move(session));
            }
        }
    }
    for (const auto& session : open) {
        session->stopIfIdle();
    }
}

void HttpFrontEnd::sweep()
{
    // Held outside the lock: the last hold on a session must never be let go under it.
    std::vector<std::shared_ptr<HttpSession>> late;
    {
        const auto now = SessionGauge::Clock::now();
        const std::lock_guard lock(m_tableMutex);
        for (const auto& [id, entry] : m_table) {
            if (entry.gauge->expired(now)) {
                if (auto session = entry.session.lock()) {
                    late.push_back(std::move(session));
                }
            }
        }
    }
    for (const auto& session : late) {
        session->expire();
    }
    m_sweepTimer.expires_after(kSweepEvery);
    m_sweepTimer.async_wait([this](const boost::system::error_code& ec) {
        if (!ec) {
            sweep();
        }
    });
}

void HttpFrontEnd::accept()
{
    // Accepted sockets belong to the network threads: nothing of a connection, its TLS
    // handshake least of all, runs on this thread.
    m_acceptor.async_accept(
        asio::make_strand(m_network), [this](const boost::system::error_code& ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !m_acceptor.is_open()) {
                return;
            }
            if (!ec) {
                admit(std::move(socket));
                accept();
                return;
            }
            Log::warn("accept: " + ec.message());
            // Out of descriptors or memory for a moment: trying again at once would only spin.
            auto pause = std::make_shared<asio::steady_timer>(m_acceptContext, std::chrono::milliseconds(50));
            pause->async_wait([this, pause](const boost::system::error_code&) { accept(); });
        });
}

void HttpFrontEnd::admit(tcp::socket socket)
{
    boost::system::error_code ec;
    const tcp::endpoint remote = socket.remote_endpoint(ec);
    if (ec) {
        return;
    }
    const std::string key = NetworkAddress::limitKey(remote.address());
    std::shared_ptr<HttpSession> dropped;
    std::shared_ptr<HttpSession> session;
    {
        const std::lock_guard lock(m_tableMutex);
        std::size_t& fromAddress = m_perAddress[key];
        if (fromAddress >= m_limits.maxConnectionsPerAddress) {
            // Closed before a byte is read: cheaper than any answer, and the client learns at once.
            if (m_refusedConnections++ % 100 == 0) {
                Log::warn("connection limit reached, refusing connections (from " + key + ")");
            }
            return;
        }
        if (m_table.size() >= m_limits.maxConnections) {
            // The one that has sent the least, the oldest of those (ids grow with time).
            auto chosen = m_table.end();
            std::uint64_t least = 0;
            for (auto it = m_table.begin(); it != m_table.end(); ++it) {
                // Not the session itself: the last hold on it must never be let go under the lock.
                const std::uint64_t sent = it->second.gauge->received.load();
                if (chosen == m_table.end() || sent < least || (sent == least && it->first < chosen->first)) {
                    chosen = it;
                    least = sent;
                }
            }
            if (chosen != m_table.end()) {
                dropped = chosen->second.session.lock();
                const auto counted = m_perAddress.find(chosen->second.key);
                if (counted != m_perAddress.end() && --counted->second == 0) {
                    m_perAddress.erase(counted);
                }
                m_table.erase(chosen);
            }
            if (m_droppedConnections++ % 100 == 0) {
                Log::warn("connection table full (" + std::to_string(m_limits.maxConnections) +
                          "): dropping the connections that sent the least");
            }
        }
        // Headers and body may leave in separate writes; without this the body would wait for
        // the client's delayed ACK.
        socket.set_option(tcp::no_delay(true), ec);
        const std::uint64_t id = ++m_nextId;
        ++m_perAddress[key];
        auto gauge = std::make_shared<SessionGauge>();
        session = std::make_shared<HttpSession>(*this, std::move(socket), m_tls ? &m_tls->context() : nullptr, id,
                                                HttpSession::Clock::now(), gauge);
        m_table.emplace(id, Entry{session, key, std::move(gauge)});
    }
    if (dropped) {
        dropped->drop();
    }
    session->start();
}

void HttpFrontEnd::queueHandshake(const std::shared_ptr<HttpSession>& session)
{
    {
        const std::lock_guard lock(m_handshakeMutex);
        if (m_handshakesRunning >= m_handshakeSlots) {
            m_handshakeQueue.push_back(session);
            return;
        }
        ++m_handshakesRunning;
    }
    session->beginHandshake();
}

void HttpFrontEnd::handshakeFinished()
{
    for (;;) {
        std::shared_ptr<HttpSession> next;
        {
            const std::lock_guard lock(m_handshakeMutex);
            if (m_handshakeQueue.empty()) {
                --m_handshakesRunning;
                return;
            }
            next = m_handshakeQueue.front().lock();
            m_handshakeQueue.pop_front();
        }
        // The slot passes on to the next one still there.
        if (next) {
            next->beginHandshake();
            return;
        }
    }
}

bool HttpFrontEnd::tryWork(std::function<void()> job)
{
    if (m_pendingJobs.fetch_add(1) >= m_limits.workers + m_limits.maxQueued) {
        m_pendingJobs.fetch_sub(1);
        return false;
    }
    asio::post(m_workers, [this, job = std::move(job)] {
        job();
        m_pendingJobs.fetch_sub(1);
    });
    return true;
}

void HttpFrontEnd::forget(std::uint64_t id)
{
    const std::lock_guard lock(m_tableMutex);
    const auto found = m_table.find(id);
    if (found == m_table.end()) {
        return;
    }
    const auto counted = m_perAddress.find(found->second.key);
    if (counted != m_perAddress.end() && --counted->second == 0) {
        m_perAddress.erase(counted);
    }
    m_table.erase(found);
    if (m_table.empty()) {
        m_tableEmptied.notify_all();
    }
}

} // namespace server
