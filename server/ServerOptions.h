#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace server {

// The command line. `sshdesk-server [flags]` serves; `sshdesk-server grant-dev --db PATH EMAIL`
// gives the developer role to an account (how the first administrator is made).
struct ServerOptions {
    enum class Command { Serve, GrantDev, Help };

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
    int threads = 64;
    std::size_t maxBodyBytes = 64 * 1024;
    std::string grantEmail;

    // Throws std::invalid_argument with a message for the user. Fills the default paths.
    static ServerOptions parse(const std::vector<std::string>& args);
    static std::string usage();
    // ${XDG_DATA_HOME:-$HOME/.local/share}/sshdesk
    static std::string defaultDataFolder();
};

} // namespace server
