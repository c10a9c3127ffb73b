#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// A request body that must be one JSON object, read field by field. Every refusal (not JSON, not
// an object, nested too deep, a field missing, of the wrong type or too long) is an ApiError 400 with a text that
// names the field.
class JsonBody {
public:
    static JsonBody parse(const std::string& body);
    // Any JSON text of a request, nested at most `kMaxDepth` deep (deeper is an ApiError 400);
    // a value that is not JSON comes back discarded.
    static nlohmann::json document(std::string_view text);
    static constexpr int kMaxDepth = 32;

    std::string text(std::string_view key, std::size_t maxBytes) const;
    // Absent and null both read as "no value".
    std::optional<std::string> optionalText(std::string_view key, std::size_t maxBytes) const;
    std::int64_t integer(std::string_view key) const;
    // A list of texts; absent and null both read as "no value".
    std::optional<std::vector<std::string>> optionalTextList(std::string_view key) const;

private:
    explicit JsonBody(nlohmann::json object) : m_object(std::move(object)) {}
    const nlohmann::json* find(std::string_view key) const;

    nlohmann::json m_object;
};

} // namespace server
