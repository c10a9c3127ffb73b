#pragma once

#include <nlohmann/json.hpp>

#include <charconv>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// Writes JSON text straight into a string, byte for byte as nlohmann's dump(-1, ' ', false,
// replace) would write the same values (no spaces, UTF-8 kept, invalid UTF-8 replaced). The hot
// routes write their answers through it without building a document first: building and then
// walking an ordered_json costs more than the rest of such a request.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : m_out(out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // Inside an object: the member's name; the next call writes its value.
    void key(std::string_view name);

    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(const std::string& text) { value(std::string_view(text)); }
    template <std::integral T> void value(T number)
    {
        separate();
        if constexpr (std::same_as<T, bool>) {
            m_out += number ? "true" : "false";
        } else {
            appendInteger(m_out, number);
        }
    }
    // Any document, e.g. one a route built as ordered_json.
    void value(const nlohmann::ordered_json& json);

    // The same as nlohmann's dump(-1, ' ', false, replace) of `json`.
    static std::string dump(const nlohmann::ordered_json& json);
    // One JSON string (quotes included) appended to `out`.
    static void appendString(std::string& out, std::string_view text);

private:
    template <std::integral T> static void appendInteger(std::string& out, T number)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        out.append(digits, end);
    }
    // The comma before a value or member that is not the first of its container.
    void separate();
    static void appendJson(std::string& out, const nlohmann::ordered_json& json);

    std::string& m_out;
    // One entry per open container: whether something was written in it yet.
    std::vector<bool> m_hasMembers;
    bool m_afterKey = false;
};

} // namespace server
