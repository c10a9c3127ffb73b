#pragma once

#include <optional>
#include <string>

namespace server {

// The rules a new account's password must meet: the same rules, in the same order and with the
// same texts, as the desktop client's registration form, so a request that skips the form gets
// no weaker password in. Sign-in applies none of them: older accounts keep their passwords.
class PasswordRules {
public:
    // The first rule the password breaks, as the text for the caller; nothing when it meets all.
    static std::optional<std::string> problem(const std::string& password);

    // Length as the form counts it: UTF-16 code units of valid UTF-8 text.
    static std::size_t utf16Length(const std::string& text);
};

} // namespace server
