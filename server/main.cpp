// sshdesk-server: the reference backend of the SSHDesk desktop client.

#include "crypto/PasswordHasher.h"
#include "crypto/ServerKey.h"
#include "http/ApiServer.h"
#include "http/TlsContext.h"
#include "Log.h"
#include "mail/OutboxMailer.h"
#include "mail/SmtpMailer.h"
#include "ServerOptions.h"
#include "service/AccountService.h"
#include "service/AdminService.h"
#include "service/HostService.h"
#include "StoreCopy.h"
#include "StoreFactory.h"

#include <curl/curl.h>
#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace server;

namespace {

constexpr const char* keyCheckSetting = "server_key_fingerprint";

std::size_t databaseConnections(const ServerOptions& options)
{
    return static_cast<std::size_t>(options.dbConnections > 0 ? options.dbConnections : options.threads);
}

int grantDeveloper(const ServerOptions& options)
{
    const auto store = StoreFactory::open(options.db, 1);
    const std::string correo = AccountService::normalisedCorreo(options.grantEmail);
    if (!AdminService::grantDeveloper(*store, correo)) {
        std::cerr << "no account with the e-mail address " << correo << " in " << StoreFactory::describe(options.db)
                  << "\n";
        return 1;
    }
    std::cout << "DEV_ROLE granted to " << correo << "\n";
    return 0;
}

int migrate(const ServerOptions& options)
{
    const StoreCopy::Counts counts = StoreCopy::sqliteToPostgres(options.migrateFrom, options.migrateTo);
    std::cout << "copied " << counts.users << " accounts, " << counts.hosts << " hosts and " << counts.sessions
              << " sessions to " << StoreFactory::describe(options.migrateTo) << "\n";
    return 0;
}

// A key file that does not match the database would seal new host passwords with one key while
// the stored ones need another: refuse to start instead of mixing them.
void checkKeyMatchesDatabase(Store& store, const ServerKey& key, const std::string& keyFile)
{
    const std::string fingerprint = key.fingerprint();
    const auto stored = store.setting(keyCheckSetting);
    if (!stored) {
        store.putSetting(keyCheckSetting, fingerprint);
    } else if (*stored != fingerprint) {
        throw std::runtime_error("key file " + keyFile +
                                 " is not the key this database was used with; restore the original key file");
    }
}

int serve(const ServerOptions& options)
{
    // SIGINT and SIGTERM are taken by one thread with sigwait below. They are blocked before
    // anything starts a thread (libraries included), so every thread inherits the block and none
    // can be ended by them in the middle of a request.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const auto storeHandle = StoreFactory::open(options.db, databaseConnections(options));
    Store& store = *storeHandle;
    const ServerKey key = ServerKey::loadOrCreate(options.keyFile);
    checkKeyMatchesDatabase(store, key, options.keyFile);

    std::unique_ptr<Mailer> mailer;
    if (options.smtpUrl.empty()) {
        mailer = std::make_unique<OutboxMailer>(options.outbox, options.mailFrom);
    } else {
        mailer = std::make_unique<SmtpMailer>(options.smtpUrl, options.mailFrom);
    }

    AccountSettings settings;
    settings.tokenTtlMs = options.tokenTtlSeconds * 1000;
    settings.codeTtlMs = options.codeTtlSeconds * 1000;
    settings.resendCooldownMs = options.resendCooldownSeconds * 1000;
    settings.mailsPerAddress = options.mailsPerAddress;
    settings.mailsPerAddressee = options.mailsPerAddressee;
    HostSettings hostSettings;
    hostSettings.maxHostsPerAccount = options.maxHostsPerAccount;

    PasswordHasher hasher(options.threads);
    AccountService accounts(store, key, hasher, *mailer, settings);
    HostService hosts(store, key, hostSettings);
    AdminService admin(store);
    ApiServer::Limits limits;
    limits.transport.workers = static_cast<std::size_t>(options.threads);
    limits.transport.request.maxBodyBytes = options.maxBodyBytes;
    limits.transport.request.maxHeadBytes = options.maxHeaderBytes;
    limits.transport.request.maxHeaders = options.maxHeaders;
    limits.transport.requestTimeoutSeconds = options.requestTimeoutSeconds;
    limits.transport.maxQueued = options.maxQueue;
    limits.transport.maxConnections = options.maxConnections;
    limits.transport.maxConnectionsPerAddress = options.maxConnectionsPerAddress;
    limits.trustedProxies = options.trustedProxies;
    limits.localStore = !StoreFactory::isPostgres(options.db);
    std::shared_ptr<TlsContext> tls;
    if (!options.tlsCert.empty()) {
        tls = std::make_shared<TlsContext>(options.tlsCert, options.tlsKey);
    }
    ApiServer api(accounts, hosts, admin, limits, tls);

    // The stop signal asks the server to stop, which lets running requests, and so their
    // transactions, finish. A shell starting us in the background may have set these to "ignore", which would discard
    // them before sigwait could see them.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    std::atomic<bool> serving{true};
    std::thread signalWaiter([&] {
        int received = 0;
        sigwait(&stopSignals, &received);
        if (serving.load()) {
            Log::info(std::string("stopping on ") + (received == SIGINT ? "SIGINT" : "SIGTERM"));
        }
        api.stop();
    });

    const int port = api.bind(options.listen, options.port);
    bool ok = port > 0;
    if (ok) {
        const bool v6 = options.listen.find(':') != std::string::npos;
        const std::string host = v6 ? "[" + options.listen + "]" : options.listen;
        Log::info("database " + StoreFactory::describe(options.db) + ", mail to " + mailer->description());
        if (!tls && !ServerOptions::isLoopback(options.listen)) {
            Log::warn("plain HTTP on " + host + ": only a TLS proxy in front may reach this port");
        }
        std::printf("listening on %s://%s:%d\n", tls ? "https" : "http", host.c_str(), port);
        std::fflush(stdout);
        ok = api.run();
    } else {
        Log::error("cannot listen on " + options.listen + ":" + std::to_string(options.port));
    }
    serving = false;
    // Wake the waiter if the server ended by itself (e.g. it could not bind).
    kill(getpid(), SIGTERM);
    signalWaiter.join();
    Log::info("stopped");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    ServerOptions options;
    try {
        options = ServerOptions::parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "sshdesk-server: " << e.what() << "\n\n" << ServerOptions::usage();
        return 2;
    }
    if (options.command == ServerOptions::Command::Help) {
        std::cout << ServerOptions::usage();
        return 0;
    }
    if (sodium_init() < 0) {
        std::cerr << "sshdesk-server: libsodium could not start\n";
        return 1;
    }
    signal(SIGPIPE, SIG_IGN);
    // The data folder holds password hashes, sealed host passwords and mail with codes in it.
    umask(077);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    int status = 1;
    try {
        switch (options.command) {
        case ServerOptions::Command::GrantDev:
            status = grantDeveloper(options);
            break;
        case ServerOptions::Command::Migrate:
            status = migrate(options);
            break;
        default:
            status = serve(options);
            break;
        }
    } catch (const std::exception& e) {
        Log::error(e.what());
        status = 1;
    }
    curl_global_cleanup();
    return status;
}
