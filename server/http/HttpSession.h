#pragma once

#include "HttpAnswer.h"
#include "RequestParser.h"
#include "SessionGauge.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace server {

class HttpFrontEnd;

// One accepted connection, plain or TLS: handshake, then requests one after the other (read,
// handed to a worker, answered), each within its deadline. Everything it does runs on the
// socket's strand; the front end's table holds it weakly, its pending operations strongly.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    using Clock = std::chrono::steady_clock;
    using Response = boost::beast::http::response<boost::beast::http::string_body>;

    // An answer as it goes on the wire: a JSON body, its length, and whether the connection ends.
    static Response response(HttpAnswer answer, bool close);
    // The same answer's bytes.
    static std::string wire(HttpAnswer answer, bool close);

    HttpSession(HttpFrontEnd& owner, boost::asio::ip::tcp::socket socket, boost::asio::ssl::context* tls,
                std::uint64_t id, Clock::time_point accepted, std::shared_ptr<SessionGauge> gauge);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    void start();
    // Its turn for a TLS handshake has come (HttpFrontEnd::queueHandshake).
    void beginHandshake();
    // Closes the connection at once (the table is full and this one sent the least).
    void drop();
    // The server is stopping: a connection whose request is with a worker still gets its answer.
    void stopIfIdle();
    // Its deadline has passed (the front end's sweep saw it): acts on it on the strand.
    void expire();

private:
    enum class State { Handshake, Reading, Processing, Writing, Closing, Closed };

    boost::asio::ip::tcp::socket& socket();
    template <typename Operation> void withStream(Operation&& operation);
    void arm(Clock::time_point deadline);
    void disarm();
    void onDeadline();
    // On the worker, for plain HTTP: the answer goes out from there when the socket takes it at
    // once, which spares the network threads a turn; false hands it to the strand instead.
    bool answerFromWorker(HttpAnswer& answer);
    void sendRest();
    void readMore();
    void onRead(const boost::system::error_code& ec, std::size_t bytes);
    void parseBuffered();
    void requestStarted();
    void dispatch();
    // The route's answer, a failure in it answered 500.
    HttpAnswer answer(HttpRequest& request, bool keepAlive);
    void refuse(int status);
    void write(HttpAnswer answer);
    void onWritten(const boost::system::error_code& ec);
    void linger();
    void drain();
    void close();
    void releaseHandshakeSlot();

    HttpFrontEnd& m_owner;
    std::uint64_t m_id;
    std::optional<boost::asio::ip::tcp::socket> m_plain;
    std::unique_ptr<boost::asio::ssl::stream<boost::asio::ip::tcp::socket>> m_tls;
    Clock::time_point m_accepted;
    std::string m_peer;
    int m_peerPort = 0;
    State m_state = State::Handshake;
    boost::beast::flat_buffer m_buffer;
    std::optional<RequestParser> m_parser;
    bool m_firstRequest = true;
    bool m_started = false;
    bool m_closeAfterWrite = false;
    bool m_holdsHandshakeSlot = false;
    std::string m_out;
    std::size_t m_outSent = 0;
    // Dropped while a worker had its request: closed once the answer is back.
    bool m_dropWhenAnswered = false;
    std::shared_ptr<SessionGauge> m_gauge;
};

} // namespace server
