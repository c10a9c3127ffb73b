#pragma once

#include <string>
#include <string_view>

namespace server {

// Hides the secrets a URL or a connection string can carry before a line is logged: the password
// of "scheme://user:password@host", and the value of password-like parameters
// ("?password=...", "&token=...", "password=... " in a key/value connection string).
class SecretMask {
public:
    static std::string masked(std::string_view text);
};

} // namespace server
