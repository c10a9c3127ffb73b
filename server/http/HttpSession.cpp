/*
 * Carries one connection through its states by callbacks, each step starting the next asynchronous
 * operation. Bytes go from readMore() through onRead() into m_buffer, parseBuffered() feeds them
 * to the parser, and dispatch() gets the answer that write() or answerFromWorker() sends.
 * onWritten() then either returns to parsing, where bytes of a next request may already be
 * buffered, or lingers and closes. m_state decides who may act: the handshake, read and write
 * completions check it first, so one arriving after a timeout or a close does nothing. Calls from
 * other threads post themselves to the strand before touching it.
 */
#include "HttpSession.h"

#include "HttpFrontEnd.h"
#include "Log.h"
#include "NetworkAddress.h"
#include "Refusal.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/serializer.hpp>

namespace server {

namespace asio = boost::asio;
namespace http = boost::beast::http;

namespace {

constexpr std::size_t kReadChunk = 16 * 1024;
// After a refusal the client may still be sending: its bytes are read and dropped for a moment so
// that closing does not reset the connection before the refusal was read.
constexpr auto kLinger = std::chrono::seconds(2);

} // namespace

// The peer is read before the socket is moved into its stream. If the client is already gone, the
// address stays empty and the port 0. Exactly one of m_tls and m_plain is set from here on.
HttpSession::HttpSession(HttpFrontEnd& owner, asio::ip::tcp::socket socket, asio::ssl::context* tls, std::uint64_t id,
                         Clock::time_point accepted, std::shared_ptr<SessionGauge> gauge)
    : m_owner(owner), m_id(id), m_accepted(accepted), m_gauge(std::move(gauge))
{
    boost::system::error_code ec;
    const auto remote = socket.remote_endpoint(ec);
    if (!ec) {
        m_peer = NetworkAddress::text(remote.address());
        m_peerPort = remote.port();
    }
    if (tls) {
        m_tls = std::make_unique<asio::ssl::stream<asio::ip::tcp::socket>>(std::move(socket), *tls);
    } else {
        // A worker's write must never wait on a slow reader: it tries once and hands the rest on.
        socket.non_blocking(true, ec);
        m_plain.emplace(std::move(socket));
    }
}

HttpSession::~HttpSession()
{
    releaseHandshakeSlot();
    m_owner.forget(m_id);
}

asio::ip::tcp::socket& HttpSession::socket()
{
    return m_tls ? m_tls->next_layer() : *m_plain;
}

template <typename Operation> void HttpSession::withStream(Operation&& operation)
{
    if (m_tls) {
        operation(*m_tls);
    } else {
        operation(*m_plain);
    }
}

// The deadline counts from the accept, not from when this runs, so time spent queued for a
// handshake is part of the first request's allowance.
void HttpSession::start()
{
    asio::post(socket().get_executor(), [self = shared_from_this()] {
        self->arm(self->m_accepted + std::chrono::seconds(self->m_owner.m_limits.requestTimeoutSeconds));
        if (!self->m_tls) {
            self->m_state = State::Reading;
            self->parseBuffered();
            return;
        }
        self->m_state = State::Handshake;
        self->m_owner.queueHandshake(self);
    });
}

void HttpSession::beginHandshake()
{
    asio::post(socket().get_executor(), [self = shared_from_this()] {
        self->m_holdsHandshakeSlot = true;
        // The session may have been closed between being given the slot and running here. That
        // close() saw no slot to return, so it is given back now, or the handshakes waiting behind
        // it would be short of one.
        if (self->m_state != State::Handshake) {
            self->releaseHandshakeSlot();
            return;
        }
        self->m_tls->async_handshake(asio::ssl::stream_base::server, [self](const boost::system::error_code& ec) {
            self->releaseHandshakeSlot();
            if (self->m_state != State::Handshake) {
                return;
            }
            if (ec) {
                self->close();
                return;
            }
            self->m_state = State::Reading;
            self->parseBuffered();
        });
    });
}

// Reached from the handshake's completion, close() and the destructor; the flag makes sure the
// slot is returned once, whichever comes first.
void HttpSession::releaseHandshakeSlot()
{
    if (m_holdsHandshakeSlot) {
        m_holdsHandshakeSlot = false;
        m_owner.handshakeFinished();
    }
}

void HttpSession::drop()
{
    asio::post(socket().get_executor(), [self = shared_from_this()] {
        // A worker may be writing to the socket: it is closed when the answer is back.
        if (self->m_state == State::Processing) {
            self->m_dropWhenAnswered = true;
            return;
        }
        self->close();
    });
}

void HttpSession::stopIfIdle()
{
    asio::post(socket().get_executor(), [self = shared_from_this()] {
        // A request being worked on or an answer being sent is left alone. Answers begun after the
        // stop set m_closeAfterWrite from stopping(), which ends those connections in turn.
        if (self->m_state != State::Processing && self->m_state != State::Writing) {
            self->close();
        }
    });
}

void HttpSession::arm(Clock::time_point deadline)
{
    m_gauge->setDeadline(deadline);
}

void HttpSession::disarm()
{
    m_gauge->deadline.store(SessionGauge::kNever);
}

void HttpSession::expire()
{
    asio::post(socket().get_executor(), [self = shared_from_this()] { self->onDeadline(); });
}

void HttpSession::onDeadline()
{
    // The deadline may have moved on since the sweep looked (or a worker has the request).
    if (!m_gauge->expired(Clock::now())) {
        return;
    }
    // Cleared so that later sweeps do not report the same deadline again; refuse() sets a new one
    // for its write.
    disarm();
    // Only a request that has begun gets a 408. An idle connection, an unfinished handshake, a
    // stalled write or an expired linger is closed without a word.
    if (m_state == State::Reading && m_started) {
        // Told why, once, without waiting on the client: a client too slow to send its request
        // may be too slow to read this too, and the write deadline covers that.
        boost::system::error_code ignored;
        // Aborts the read still pending. Its completion finds the state changed to Writing by
        // refuse() and returns without closing the connection.
        socket().cancel(ignored);
        refuse(408);
        return;
    }
    if (m_state != State::Processing) {
        close();
    }
}

// One read is outstanding at a time. The prepared space becomes part of m_buffer only when
// onRead() commits the bytes that arrived.
void HttpSession::readMore()
{
    auto space = m_buffer.prepare(kReadChunk);
    withStream([this, space](auto& stream) {
        stream.async_read_some(space, [self = shared_from_this()](const boost::system::error_code& ec,
                                                                  std::size_t bytes) { self->onRead(ec, bytes); });
    });
}

void HttpSession::onRead(const boost::system::error_code& ec, std::size_t bytes)
{
    if (m_state != State::Reading) {
        return;
    }
    // The client's end of stream arrives here as an error too, so a half-sent request is dropped
    // unanswered.
    if (ec) {
        close();
        return;
    }
    m_buffer.commit(bytes);
    m_gauge->received += bytes;
    parseBuffered();
}

// With a limit of 10 seconds, a first request whose first byte comes 8 seconds after the accept
// has 2 left; a later request has the full 10 from its first byte.
void HttpSession::requestStarted()
{
    if (m_started) {
        return;
    }
    m_started = true;
    // The first request's time runs from the accept; a later one's from its first byte.
    if (!m_firstRequest) {
        arm(Clock::now() + std::chrono::seconds(m_owner.m_limits.requestTimeoutSeconds));
    }
}

void HttpSession::parseBuffered()
{
    if (!m_parser) {
        m_parser.emplace(m_owner.m_limits.request);
    }
    // Done only before the parser has taken anything, since later a CRLF belongs to the request.
    // Blank lines alone do not start the request's clock: "\r\n\r\n" consumes 4 bytes and goes
    // back to reading.
    if (!m_parser->got_some()) {
        // Blank lines before a request are allowed (and some clients send one after a body).
        const auto* bytes = static_cast<const char*>(m_buffer.data().data());
        std::size_t blank = 0;
        while (blank + 1 < m_buffer.size() && bytes[blank] == '\r' && bytes[blank + 1] == '\n') {
            blank += 2;
        }
        m_buffer.consume(blank);
    }
    if (m_buffer.size() == 0) {
        readMore();
        return;
    }
    requestStarted();
    boost::system::error_code ec;
    const std::string_view buffered(static_cast<const char*>(m_buffer.data().data()), m_buffer.size());
    const std::size_t used = m_parser->feed(buffered, ec);
    // Only what the parser used is removed. The rest stays for the next feed, or for the next
    // request when the client sent several at once.
    m_buffer.consume(used);
    if (ec == http::error::need_more || (!ec && !m_parser->is_done())) {
        readMore();
        return;
    }
    if (ec) {
        refuse(m_parser->refusal(ec));
        return;
    }
    dispatch();
}

void HttpSession::dispatch()
{
    // Set before the hand-over, because drop() and stopIfIdle() leave the socket alone on seeing
    // it. The parser is reset only after the request and its keep-alive flag are taken; the next
    // request gets a new one.
    m_state = State::Processing;
    disarm();
    HttpRequest request = std::move(m_parser->request());
    const bool keepAlive = m_parser->keep_alive();
    m_parser.reset();
    request.peerAddress = m_peer;
    request.peerPort = m_peerPort;
    if (m_owner.m_runsInline && m_owner.m_runsInline(request)) {
        write(answer(request, keepAlive));
        return;
    }
    auto self = shared_from_this();
    // Once the job is queued the worker may already be using the members, so nothing after this
    // touches the session unless queueing failed.
    const bool queued = m_owner.tryWork([self, request = std::move(request), keepAlive]() mutable {
        HttpAnswer answer = self->answer(request, keepAlive);
        if (self->answerFromWorker(answer)) {
            return;
        }
        asio::post(self->socket().get_executor(),
                   [self, answer = std::move(answer)]() mutable { self->write(std::move(answer)); });
    });
    if (!queued) {
        Log::warn("every worker busy and the queue full: 503 to " + m_peer);
        write(Refusal::answer(503));
    }
}

// Runs on a worker or on the strand. The connection ends if either the route or the client asked
// for it.
HttpAnswer HttpSession::answer(HttpRequest& request, bool keepAlive)
{
    HttpAnswer answer;
    try {
        answer = m_owner.m_handler(request);
    } catch (const std::exception& failure) {
        Log::error(std::string("request failed: ") + failure.what());
        answer = Refusal::answer(500);
    }
    answer.close = answer.close || !keepAlive;
    return answer;
}

void HttpSession::refuse(int status)
{
    if (status != 503) {
        Log::info("refused with " + std::to_string(status) + " from " + m_peer);
    }
    write(Refusal::answer(status));
}

// set() replaces, so a route's own content type wins over the JSON default, and of two headers
// with the same name the last remains. The payload is prepared last because the length comes from
// the body.
HttpSession::Response HttpSession::response(HttpAnswer answer, bool close)
{
    Response response(static_cast<http::status>(answer.status), 11);
    response.set(http::field::content_type, "application/json; charset=utf-8");
    for (const auto& [name, value] : answer.headers) {
        response.set(name, value);
    }
    response.body() = std::move(answer.body);
    response.keep_alive(!close);
    response.prepare_payload();
    return response;
}

std::string HttpSession::wire(HttpAnswer answer, bool close)
{
    Response whole = response(std::move(answer), close);
    http::serializer<false, http::string_body> serializer(whole);
    std::string bytes;
    bytes.reserve(whole.body().size() + 160);
    boost::system::error_code ec;
    // Each round appends the pieces the serializer offers and consumes exactly those, until the
    // header and body are both out.
    do {
        serializer.next(ec, [&](boost::system::error_code&, const auto& buffers) {
            for (const auto& buffer : boost::beast::buffers_range_ref(buffers)) {
                bytes.append(static_cast<const char*>(buffer.data()), buffer.size());
            }
            serializer.consume(boost::beast::buffer_bytes(buffers));
        });
    } while (!ec && !serializer.is_done());
    return bytes;
}

// Returns false only before the answer is touched, so the caller can still pass it on; after true
// it has been moved from.
bool HttpSession::answerFromWorker(HttpAnswer& answer)
{
    // While a worker has the request, nothing on the strand touches the socket or these members
    // (the deadline is off, a drop waits for the answer); the post below hands them back.
    if (m_tls) {
        return false;
    }
    m_closeAfterWrite = answer.close || m_owner.stopping();
    m_out = wire(std::move(answer), m_closeAfterWrite);
    m_outSent = 0;
    boost::system::error_code ec;
    // Stops at the first error, a full socket buffer included. If 20,000 of 50,000 bytes were
    // taken, m_outSent is 20,000 and sendRest() sends the other 30,000 from the strand.
    while (m_outSent < m_out.size() && !ec) {
        m_outSent += m_plain->write_some(asio::buffer(m_out.data() + m_outSent, m_out.size() - m_outSent), ec);
    }
    asio::post(socket().get_executor(), [self = shared_from_this(), ec] {
        if (self->m_state == State::Closed) {
            return;
        }
        if (self->m_dropWhenAnswered || (ec && ec != asio::error::would_block)) {
            self->close();
            return;
        }
        self->m_state = State::Writing;
        if (self->m_outSent < self->m_out.size()) {
            self->arm(Clock::now() + std::chrono::seconds(self->m_owner.m_limits.requestTimeoutSeconds));
            self->sendRest();
            return;
        }
        self->onWritten({});
    });
    return true;
}

// Must run on the strand. A session closed or dropped while the answer was being made sends
// nothing.
void HttpSession::write(HttpAnswer answer)
{
    if (m_state == State::Closed) {
        return;
    }
    if (m_dropWhenAnswered) {
        close();
        return;
    }
    m_state = State::Writing;
    m_closeAfterWrite = answer.close || m_owner.stopping();
    arm(Clock::now() + std::chrono::seconds(m_owner.m_limits.requestTimeoutSeconds));
    m_out = wire(std::move(answer), m_closeAfterWrite);
    m_outSent = 0;
    sendRest();
}

// The operation refers to m_out's memory without copying it, so m_out must stay unchanged until
// onWritten().
void HttpSession::sendRest()
{
    withStream([this](auto& stream) {
        asio::async_write(
            stream, asio::buffer(m_out.data() + m_outSent, m_out.size() - m_outSent),
            [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) { self->onWritten(ec); });
    });
}

void HttpSession::onWritten(const boost::system::error_code& ec)
{
    if (m_state != State::Writing) {
        return;
    }
    m_out.clear();
    m_outSent = 0;
    if (ec) {
        close();
        return;
    }
    if (m_closeAfterWrite) {
        linger();
        return;
    }
    // The flags and the idle deadline are reset before parsing, because bytes already buffered
    // start the next request at once and replace the idle deadline with the request's.
    m_state = State::Reading;
    m_firstRequest = false;
    m_started = false;
    arm(Clock::now() + std::chrono::seconds(m_owner.m_limits.keepAliveSeconds));
    parseBuffered();
}

void HttpSession::linger()
{
    m_state = State::Closing;
    arm(Clock::now() + kLinger);
    if (m_tls) {
        // Close notify, then whatever the client still sends until it answers or the time is up.
        m_tls->async_shutdown([self = shared_from_this()](const boost::system::error_code&) { self->close(); });
        return;
    }
    boost::system::error_code ignored;
    // Ends only the sending side, so the client sees the answer's end while its remaining bytes
    // can still be read.
    m_plain->shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    drain();
}

// Clearing the buffer each round keeps memory flat however much arrives. The deadline is not
// renewed, so a client that keeps sending is still cut off when linger()'s time is up.
void HttpSession::drain()
{
    m_buffer.clear();
    m_plain->async_read_some(m_buffer.prepare(kReadChunk),
                             [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                                 if (self->m_state != State::Closing) {
                                     return;
                                 }
                                 if (ec) {
                                     self->close();
                                     return;
                                 }
                                 self->drain();
                             });
}

void HttpSession::close()
{
    if (m_state == State::Closed) {
        return;
    }
    // Set first, so that the pending operations aborted by closing the socket find Closed and
    // stop. They hold the last references, and the session is destroyed once they have run.
    m_state = State::Closed;
    disarm();
    releaseHandshakeSlot();
    boost::system::error_code ignored;
    socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket().close(ignored);
}

} // namespace server
