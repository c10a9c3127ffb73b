#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace server {

// The command line. `sshdesk-server [flags]` serves; `sshdesk-server grant-dev --db PATH EMAIL`
// gives the developer role to an account (how the first administrator is made);
// `sshdesk-server migrate --from sqlite:PATH --to postgresql://...` moves a database across.
struct ServerOptions {
    enum class Command { Serve, GrantDev, Migrate, Help };

    Command command = Command::Serve;
    std::string listen = "127.0.0.1";
    int port = 8787;
    std::string db;
    std::string outbox;
    std::string keyFile;
    std::string smtpUrl;
    std::string mailFrom = "SSHDesk <no-reply@localhost>";
    std::int64_t tokenTtlSeconds = 7 * 24 * 3600;
    std::int64_t codeTtlSeconds = 15 * 60;
    std::int64_t resendCooldownSeconds = 60;
    // Verification mails free of any wait, per client address and per addressee.
    int mailsPerAddress = 10;
    int mailsPerAddressee = 5;
    std::int64_t maxHostsPerAccount = 10000;
    std::string tlsCert;
    std::string tlsKey;
    // Plain HTTP on an address other than loopback, because a TLS proxy in front does the TLS.
    bool behindTlsProxy = false;
    int threads = defaultThreads();
    std::size_t maxBodyBytes = 64 * 1024;
    std::size_t maxHeaderBytes = 16 * 1024;
    std::size_t maxHeaders = 64;
    int requestTimeoutSeconds = 10;
    std::size_t maxQueue = 256;
    // 0: sized from the descriptor limit (thousands).
    std::size_t maxConnections = 0;
    std::size_t maxConnectionsPerAddress = 64;
    // CIDR blocks whose X-Forwarded-For names the client; empty trusts loopback only.
    std::vector<std::string> trustedProxies;
    std::string grantEmail;
    // PostgreSQL connections this process opens at most (0: one per worker thread).
    int dbConnections = 0;
    std::string migrateFrom;
    std::string migrateTo;

    // Throws std::invalid_argument with a message for the user. Fills the default paths.
    static ServerOptions parse(const std::vector<std::string>& args);
    static std::string usage();
    // ${XDG_DATA_HOME:-$HOME/.local/share}/sshdesk
    static std::string defaultDataFolder();
    // Twice the cores, at least 4, at most 16: workers only run routes (the network side never
    // holds one), so more than that only adds contention for the cores and the database.
    static int defaultThreads();
    // 127.0.0.0/8 and ::1: the addresses no other machine can reach (IP addresses only: a name
    // that merely starts with "127." is not one).
    static bool isLoopback(const std::string& address);
};

} // namespace server
