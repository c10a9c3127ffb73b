#include "ServerOptions.h"

#include "http/ClientAddress.h"
#include "NetworkAddress.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace server {

namespace {

std::int64_t number(const std::string& flag, const std::string& text, std::int64_t min, std::int64_t max)
{
    std::size_t used = 0;
    long long value = 0;
    try {
        value = std::stoll(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || text.empty() || value < min || value > max) {
        throw std::invalid_argument(flag + " needs a whole number from " + std::to_string(min) + " to " +
                                    std::to_string(max) + ", not \"" + text + "\"");
    }
    return value;
}

} // namespace

std::string ServerOptions::defaultDataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) {
        return std::string(xdg) + "/sshdesk";
    }
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/sshdesk";
}

int ServerOptions::defaultThreads()
{
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(2 * cores, 4, 16);
}

bool ServerOptions::isLoopback(const std::string& address)
{
    const auto parsed = NetworkAddress::parse(address);
    return parsed && NetworkAddress::isLoopback(*parsed);
}

std::string ServerOptions::usage()
{
    return "usage: sshdesk-server [flags]\n"
           "       sshdesk-server grant-dev [--db PATH|URL] EMAIL\n"
           "       sshdesk-server migrate --from sqlite:PATH --to postgresql://USER@HOST[:PORT]/DBNAME\n"
           "\n"
           "flags:\n"
           "  --listen ADDR            IP address to listen on (default 127.0.0.1; \"localhost\" is 127.0.0.1)\n"
           "  --port N                 port (default 8787; 0 picks a free one and prints it)\n"
           "  --db PATH|URL            SQLite database file (default DATA/server.db), or a PostgreSQL\n"
           "                           database shared by several instances: postgresql://USER@HOST[:PORT]/DBNAME\n"
           "                           (its password from SSHDESK_DB_PASSWORD, which keeps it out of ps)\n"
           "  --db-connections N       PostgreSQL connections per instance (default: one per thread)\n"
           "  --outbox DIR             folder for mail when no SMTP URL is given (default next to the\n"
           "                           SQLite file, DATA/outbox with PostgreSQL)\n"
           "  --key-file PATH          server key, created 0600 on first start (default next to the SQLite\n"
           "                           file, DATA/server.key with PostgreSQL); every instance on one\n"
           "                           database needs a copy of the same key file\n"
           "  --smtp-url URL           send mail through smtp://[user:pass@]host:port or smtps://...\n"
           "                           (also read from SSHDESK_SMTP_URL, which keeps a password out of ps)\n"
           "  --mail-from ADDR         sender of verification mail\n"
           "  --token-ttl SECONDS      session lifetime (default 604800 = 7 days)\n"
           "  --code-ttl SECONDS       verification code lifetime (default 900)\n"
           "  --resend-cooldown SECONDS  minimum time between two codes for one account (default 60)\n"
           "  --mails-per-address N    verification mails (registrations, new codes) asked from one\n"
           "                           client address, an IPv6 /64, before each further one waits (default 10)\n"
           "  --mails-per-addressee N  verification mails to one e-mail address before each further\n"
           "                           one waits (default 5)\n"
           "  --max-hosts-per-account N  saved hosts one account may have (default 10000)\n"
           "  --tls-cert PATH          serve HTTPS with this certificate chain (PEM); needs --tls-key\n"
           "  --tls-key PATH           the certificate's private key (PEM)\n"
           "  --behind-tls-proxy       allow plain HTTP on a non-loopback --listen address because a\n"
           "                           TLS proxy stands in front (without TLS or this flag, only\n"
           "                           loopback addresses are served)\n"
           "  --threads N              request worker threads (default twice the cores, 4 to 16)\n"
           "  --max-body BYTES         largest request body accepted (default 65536)\n"
           "  --max-header-bytes BYTES largest request line and headers together (default 16384)\n"
           "  --max-headers N          most header lines in one request (default 64)\n"
           "  --request-timeout SECONDS  time for a whole request to arrive, and for its answer to\n"
           "                           leave (default 10)\n"
           "  --max-queue N            requests waiting for a worker before 503 (default 256)\n"
           "  --max-connections N      open connections in all (default: from the descriptor limit, at\n"
           "                           most 16384); when full, the ones that sent the least are dropped\n"
           "  --max-connections-per-address N  open connections from one IPv4 address or IPv6 /64\n"
           "                           (default 64)\n"
           "  --trusted-proxy CIDR     a reverse proxy whose X-Forwarded-For names the client, for the\n"
           "                           per-address limits (repeatable; IPv4 or IPv6; default: loopback)\n"
           "\n"
           "DATA is ${XDG_DATA_HOME:-$HOME/.local/share}/sshdesk.\n";
}

ServerOptions ServerOptions::parse(const std::vector<std::string>& args)
{
    ServerOptions options;
    std::vector<std::string> positional;
    std::size_t i = 0;
    if (!args.empty() && args[0] == "grant-dev") {
        options.command = Command::GrantDev;
        i = 1;
    } else if (!args.empty() && args[0] == "migrate") {
        options.command = Command::Migrate;
        i = 1;
    }
    for (; i < args.size(); ++i) {
        std::string flag = args[i];
        std::string value;
        bool inlineValue = false;
        if (flag.rfind("--", 0) == 0) {
            const auto eq = flag.find('=');
            if (eq != std::string::npos) {
                value = flag.substr(eq + 1);
                flag = flag.substr(0, eq);
                inlineValue = true;
            }
        }
        if (flag == "-h" || flag == "--help") {
            options.command = Command::Help;
            return options;
        }
        if (flag.rfind("--", 0) != 0) {
            positional.push_back(flag);
            continue;
        }
        if (flag == "--behind-tls-proxy") {
            if (inlineValue) {
                throw std::invalid_argument(flag + " takes no value");
            }
            options.behindTlsProxy = true;
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                throw std::invalid_argument(flag + " needs a value");
            }
            value = args[++i];
        }
        if (flag == "--listen") {
            // Parsed, not compared as text: a name such as "127.evil.example" is no address.
            const auto parsed = NetworkAddress::parse(value == "localhost" ? "127.0.0.1" : value);
            if (!parsed) {
                throw std::invalid_argument("--listen needs an IP address, not \"" + value + "\"");
            }
            options.listen = parsed->to_string();
        } else if (flag == "--trusted-proxy") {
            ClientAddress::checkNetwork(value);
            options.trustedProxies.push_back(value);
        } else if (flag == "--port") {
            options.port = static_cast<int>(number(flag, value, 0, 65535));
        } else if (flag == "--db") {
            options.db = value;
        } else if (flag == "--db-connections") {
            options.dbConnections = static_cast<int>(number(flag, value, 1, 1000));
        } else if (flag == "--from" && options.command == Command::Migrate) {
            options.migrateFrom = value;
        } else if (flag == "--to" && options.command == Command::Migrate) {
            options.migrateTo = value;
        } else if (flag == "--outbox") {
            options.outbox = value;
        } else if (flag == "--key-file") {
            options.keyFile = value;
        } else if (flag == "--smtp-url") {
            options.smtpUrl = value;
        } else if (flag == "--mail-from") {
            options.mailFrom = value;
        } else if (flag == "--token-ttl") {
            options.tokenTtlSeconds = number(flag, value, 1, 10LL * 365 * 24 * 3600);
        } else if (flag == "--code-ttl") {
            options.codeTtlSeconds = number(flag, value, 1, 7LL * 24 * 3600);
        } else if (flag == "--resend-cooldown") {
            options.resendCooldownSeconds = number(flag, value, 0, 24 * 3600);
        } else if (flag == "--mails-per-address") {
            options.mailsPerAddress = static_cast<int>(number(flag, value, 1, 1000000));
        } else if (flag == "--mails-per-addressee") {
            options.mailsPerAddressee = static_cast<int>(number(flag, value, 1, 1000000));
        } else if (flag == "--max-hosts-per-account") {
            options.maxHostsPerAccount = number(flag, value, 1, 10000000);
        } else if (flag == "--threads") {
            options.threads = static_cast<int>(number(flag, value, 1, 1024));
        } else if (flag == "--max-body") {
            options.maxBodyBytes = static_cast<std::size_t>(number(flag, value, 1024, 64LL * 1024 * 1024));
        } else if (flag == "--tls-cert") {
            options.tlsCert = value;
        } else if (flag == "--tls-key") {
            options.tlsKey = value;
        } else if (flag == "--max-header-bytes") {
            options.maxHeaderBytes = static_cast<std::size_t>(number(flag, value, 1024, 1024 * 1024));
        } else if (flag == "--max-headers") {
            options.maxHeaders = static_cast<std::size_t>(number(flag, value, 8, 1000));
        } else if (flag == "--request-timeout") {
            options.requestTimeoutSeconds = static_cast<int>(number(flag, value, 1, 3600));
        } else if (flag == "--max-queue") {
            options.maxQueue = static_cast<std::size_t>(number(flag, value, 1, 100000));
        } else if (flag == "--max-connections") {
            options.maxConnections = static_cast<std::size_t>(number(flag, value, 1, 100000));
        } else if (flag == "--max-connections-per-address") {
            options.maxConnectionsPerAddress = static_cast<std::size_t>(number(flag, value, 1, 100000));
        } else {
            throw std::invalid_argument("unknown flag " + flag);
        }
    }

    if (options.command == Command::GrantDev) {
        if (positional.size() != 1) {
            throw std::invalid_argument("grant-dev needs exactly one e-mail address");
        }
        options.grantEmail = positional[0];
    } else if (!positional.empty()) {
        throw std::invalid_argument("unexpected argument " + positional[0]);
    }
    if (options.command == Command::Migrate) {
        if (options.migrateFrom.rfind("sqlite:", 0) != 0 || options.migrateFrom.size() <= 7) {
            throw std::invalid_argument("migrate needs --from sqlite:PATH");
        }
        options.migrateFrom = options.migrateFrom.substr(7);
        if (options.migrateTo.rfind("postgresql://", 0) != 0 && options.migrateTo.rfind("postgres://", 0) != 0) {
            throw std::invalid_argument("migrate needs --to postgresql://...");
        }
    }

    if (options.command == Command::Serve) {
        if (options.tlsCert.empty() != options.tlsKey.empty()) {
            throw std::invalid_argument("--tls-cert and --tls-key go together");
        }
        // Tokens and passwords travel in these requests: in clear only where no other machine
        // can listen, or where the operator said a TLS proxy does the encryption.
        if (options.tlsCert.empty() && !options.behindTlsProxy && !isLoopback(options.listen)) {
            throw std::invalid_argument("--listen " + options.listen +
                                        " is not a loopback address: serve HTTPS with --tls-cert and --tls-key, "
                                        "or give --behind-tls-proxy when a TLS proxy stands in front");
        }
    }
    if (options.smtpUrl.empty()) {
        const char* fromEnv = std::getenv("SSHDESK_SMTP_URL");
        if (fromEnv) {
            options.smtpUrl = fromEnv;
        }
    }
    if (options.db.empty()) {
        options.db = defaultDataFolder() + "/server.db";
    }
    // A database URL names no folder: the server's own files then go to the data folder.
    const bool url = options.db.rfind("postgresql://", 0) == 0 || options.db.rfind("postgres://", 0) == 0;
    const std::filesystem::path dbFolder =
        url ? std::filesystem::path(defaultDataFolder()) : std::filesystem::path(options.db).parent_path();
    if (options.outbox.empty()) {
        options.outbox = (dbFolder / "outbox").string();
    }
    if (options.keyFile.empty()) {
        options.keyFile = (dbFolder / "server.key").string();
    }
    return options;
}

} // namespace server
