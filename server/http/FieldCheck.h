#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// Checks shared by JSON and form bodies; each failure is an ApiError 400 naming the field.
class FieldCheck {
public:
    static void length(std::string_view key, const std::string& value, std::size_t maxBytes);
    static void utf8(std::string_view key, const std::string& value);
    // Whole decimal number, optional minus sign, nothing else (no spaces, no fraction).
    static std::int64_t decimal(std::string_view key, const std::string& value);
    static bool isUtf8(std::string_view text);
    static std::string trimmed(const std::string& text);
    static std::string missing(std::string_view key);
};

} // namespace server
