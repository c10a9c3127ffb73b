// The server's request handling on any bytes a client can send, as the front end does it: Beast's
// parser with the server's own checks, one request after the other from the same bytes, then the
// router and the routes, over a real SQLite store in a temporary folder; each answer written out
// as the front end writes it. Inputs may
// name a live session token, its account and a host of it (@TOKEN@, @USER@, @HOST@), so the
// signed-in and administrator routes are reached too. Every answer must be a well-formed HTTP
// answer with a JSON body; a 500 (a failure nobody expected) counts as a crash.
#include "crypto/PasswordHasher.h"
#include "crypto/ServerKey.h"
#include "http/AccountRoutes.h"
#include "http/AdminRoutes.h"
#include "http/ApiRouter.h"
#include "http/HostListCache.h"
#include "http/HostRoutes.h"
#include "http/HttpSession.h"
#include "http/JsonShapes.h"
#include "http/Refusal.h"
#include "http/RequestParser.h"
#include "mail/Mailer.h"
#include "service/AccountService.h"
#include "service/AdminService.h"
#include "service/HostService.h"
#include "service/ServiceRefusal.h"
#include "sqlite/SqliteStore.h"

#include <boost/beast/http/error.hpp>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>

using namespace server;

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& request, const std::string& answer)
{
    std::fprintf(stderr, "%s\n--- request\n%s\n--- answer\n%s\n", what.c_str(), request.c_str(), answer.c_str());
    std::abort();
}

// Keeps the last message instead of sending it: the set-up reads its code from there.
class KeptMail : public Mailer {
public:
    void send(const MailMessage& message) override { last = message; }
    std::string description() const override { return "kept in memory"; }
    MailMessage last;
};

const std::string kCorreo = "fuzz@example.com";
const std::string kPassword = "Fuzzing-Password-123!";

struct Server {
    std::filesystem::path folder;
    std::unique_ptr<SqliteStore> store;
    std::unique_ptr<ServerKey> key;
    KeptMail mail;
    std::unique_ptr<PasswordHasher> hasher;
    std::unique_ptr<AccountService> accounts;
    std::unique_ptr<HostService> hosts;
    HostListCache hostLists;
    std::unique_ptr<AdminService> admin;
    ApiRouter routes;
    RequestParser::Limits limits;
    std::string token;
    UserRecord user;
    std::string hostId;

    Server()
    {
        char pattern[] = "/tmp/sshdesk-fuzz-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        folder = pattern;
        store = std::make_unique<SqliteStore>((folder / "sshdesk.db").string());
        key = std::make_unique<ServerKey>(ServerKey::loadOrCreate((folder / "server.key").string()));
        hasher = std::make_unique<PasswordHasher>(2);
        accounts = std::make_unique<AccountService>(*store, *key, *hasher, mail, AccountSettings{});
        hosts = std::make_unique<HostService>(*store, *key);
        admin = std::make_unique<AdminService>(*store);

        AccountRoutes::install(routes, *accounts);
        HostRoutes::install(routes, *accounts, *hosts, hostLists);
        AdminRoutes::install(routes, *accounts, *admin);

        accounts->registerAccount("Fuzz", kCorreo, kPassword, "127.0.0.1");
        const std::smatch code = [&] {
            std::smatch found;
            std::regex_search(mail.last.body, found, std::regex("[0-9]{6}"));
            return found;
        }();
        accounts->verify(kCorreo, code.str(), std::nullopt);
        signInAgain();
    }

    ~Server() { std::filesystem::remove_all(folder); }

    // The inputs may switch the account off, take its role, renew its token or delete its host:
    // each input starts from a signed-in developer with one host again.
    void signInAgain()
    {
        AdminService::grantDeveloper(*store, kCorreo);
        const Session session = accounts->signIn(kCorreo, kPassword, "192.0.2.1");
        token = session.token;
        user = session.user;
    }

    void restore()
    {
        const auto current = accounts->userForToken(token);
        if (!current || current->rol != "DEV_ROLE" || !current->estado) {
            try {
                signInAgain();
            } catch (const ServiceRefusal&) {
                // Inputs tried wrong passwords for this account until sign-in has to wait: they
                // run without a live token meanwhile.
            }
        }
        auto owned = store->hostsOf(user.id);
        if (owned.size() > 16) {
            for (const HostRecord& host : owned) {
                if (host.id != hostId)
                    store->deleteHost(host.id, user.id);
            }
        }
        if (!store->hostById(hostId)) {
            HostInput input{"web", "root", "127.0.0.1", 22, "secret", "assets/icons/server.svg"};
            hostId = hosts->create(user, user.id, input).record.id;
        }
    }
};

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The bytes the front end would send for an answer.
std::string written(HttpAnswer answer)
{
    return HttpSession::wire(std::move(answer), false);
}

void checkAnswer(const std::string& request, const std::string& answer)
{
    static const std::regex statusLine("HTTP/1\\.1 ([1-5][0-9][0-9]) [^\r\n]*\r\n");
    std::smatch status;
    if (!std::regex_search(answer.begin(), answer.end(), status, statusLine, std::regex_constants::match_continuous))
        fail("not an HTTP answer", request, answer);
    if (status[1] == "500")
        fail("a failure nobody expected (500)", request, answer);
    const std::size_t head = answer.find("\r\n\r\n");
    if (head == std::string::npos)
        fail("an answer without the end of its head", request, answer);
    const std::string body = answer.substr(head + 4);
    if (!body.empty() && nlohmann::json::parse(body, nullptr, false).is_discarded())
        fail("an answer whose body is not JSON", request, answer);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (sodium_init() < 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Server server;
    server.restore();
    std::string input(reinterpret_cast<const char*>(data), size);
    replaceAll(input, "@TOKEN@", server.token);
    replaceAll(input, "@USER@", server.user.id);
    replaceAll(input, "@HOST@", server.hostId);

    // Requests one after the other from the same bytes, as a kept-alive connection sends them.
    std::string_view rest(input);
    for (int requests = 0; requests < 8; ++requests) {
        while (rest.substr(0, 2) == "\r\n")
            rest.remove_prefix(2);
        if (rest.empty())
            break;
        RequestParser parser(server.limits);
        boost::beast::error_code ec;
        std::size_t used = 0;
        // The front end feeds what arrived so far; here everything has arrived.
        while (!ec && !parser.is_done() && used < rest.size()) {
            const std::size_t step = parser.feed(rest.substr(used), ec);
            used += step;
            if (step == 0 && !ec)
                break;
        }
        if (ec == boost::beast::http::error::need_more || (!ec && !parser.is_done()))
            break;
        if (ec) {
            static const std::set<int> refusals{400, 411, 413, 415, 431};
            if (!refusals.count(parser.refusal(ec)))
                fail("a refusal with an unexpected status " + std::to_string(parser.refusal(ec)), input, "");
            checkAnswer(input, written(Refusal::answer(parser.refusal(ec))));
            break;
        }
        rest.remove_prefix(used);
        HttpRequest& request = parser.request();
        request.peerAddress = request.clientAddress = "127.0.0.1";
        request.peerPort = 40000;
        HttpAnswer answer = server.routes.dispatch(request);
        if (answer.status == 500)
            fail("a failure nobody expected (500)", input, answer.body);
        if (request.method != "HEAD")
            checkAnswer(input, written(std::move(answer)));
    }
    return 0;
}
