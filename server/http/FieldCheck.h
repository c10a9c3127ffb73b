#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// Checks shared by JSON and form bodies; each failure is an ApiError 400 naming the field.
class FieldCheck {
public:
    static void length(std::string_view key, const std::string& value, std::size_t maxBytes);
    static void utf8(std::string_view key, const std::string& value);
    // Whole decimal number, optional minus sign, nothing else (no spaces, no fraction).
    static std::int64_t decimal(std::string_view key, const std::string& value);
    // A JSON list whose items are all texts (each valid UTF-8, as the parser guarantees).
    static std::vector<std::string> textList(std::string_view key, const nlohmann::json& value);
    // SSH sign-in method names: only "publickey", "keyboard-interactive" and "password", each once.
    static void authMethods(std::string_view key, const std::vector<std::string>& methods);
    // A chain of host ids: a few, each an id's letters, none twice.
    static void jumpHosts(std::string_view key, const std::vector<std::string>& ids);
    static bool isUtf8(std::string_view text);
    static std::string trimmed(const std::string& text);
    static std::string missing(std::string_view key);
};

} // namespace server
