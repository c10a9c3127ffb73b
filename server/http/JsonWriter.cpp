/*
 * Produces compact JSON by appending to a string that the caller owns and must keep alive. Calls
 * that open a container or write a key or value first pass through separate, which decides on the
 * comma from a stack of flags; dump instead walks a finished document recursively and places its
 * own commas. Both ways share appendString and appendInteger, so a text or an integer is spelled
 * the same in either. The caller keeps begin and end calls balanced and follows each key with one
 * value.
 */
#include "JsonWriter.h"

namespace server {

namespace {

// Control characters as the library escapes them: the short forms where JSON has one, \u00xx
// (lower-case hex) for the rest.
void appendControl(std::string& out, unsigned char c)
{
    switch (c) {
    case '\b':
        out += "\\b";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\r':
        out += "\\r";
        return;
    default: {
        static constexpr char hex[] = "0123456789abcdef";
        const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xf]};
        out.append(escaped, sizeof escaped);
        return;
    }
    }
}

} // namespace

void JsonWriter::separate()
{
    // In {"a":1,"b":2} key a finds the container's flag false and sets it, value 1 only clears
    // m_afterKey here, and key b finds the flag true and writes the comma.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // With no container open this is a top-level value, which takes no comma.
    if (!m_hasMembers.empty()) {
        if (m_hasMembers.back()) {
            m_out.push_back(',');
        }
        m_hasMembers.back() = true;
    }
}

void JsonWriter::beginObject()
{
    // Must come before the push: the comma belongs to the enclosing container, whose flag has to
    // be on top of the stack at this point.
    separate();
    m_out.push_back('{');
    m_hasMembers.push_back(false);
}

void JsonWriter::endObject()
{
    // Needs a matching beginObject, as popping an empty vector is undefined. The enclosing
    // container's flag is on top again, already true, so its next member gets a comma.
    m_hasMembers.pop_back();
    m_out.push_back('}');
}

void JsonWriter::beginArray()
{
    separate();
    m_out.push_back('[');
    m_hasMembers.push_back(false);
}

void JsonWriter::endArray()
{
    m_hasMembers.pop_back();
    m_out.push_back(']');
}

void JsonWriter::key(std::string_view name)
{
    separate();
    appendString(m_out, name);
    m_out.push_back(':');
    m_afterKey = true;
}

void JsonWriter::value(std::string_view text)
{
    separate();
    appendString(m_out, text);
}

void JsonWriter::value(const nlohmann::ordered_json& json)
{
    separate();
    appendJson(m_out, json);
}

std::string JsonWriter::dump(const nlohmann::ordered_json& json)
{
    std::string out;
    appendJson(out, json);
    return out;
}

void JsonWriter::appendString(std::string& out, std::string_view text)
{
    // Most texts (ids, names, addresses, dates) need no escape at all: one look for the first
    // byte that does, then one copy.
    const auto plain = [](unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; };
    std::size_t i = 0;
    while (i < text.size() && plain(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    if (i == text.size()) {
        out.reserve(out.size() + text.size() + 2);
        out.push_back('"');
        out.append(text);
        out.push_back('"');
        return;
    }
    // Other than ASCII the library writes the whole string: it checks the UTF-8 and replaces
    // what is not valid exactly as it always did.
    for (std::size_t j = i; j < text.size(); ++j) {
        if (static_cast<unsigned char>(text[j]) >= 0x80) {
            // The library's text brings its own quotes, and nothing has been appended to out so
            // far, so no half-written string is left in front of it.
            out += nlohmann::ordered_json(text).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
            return;
        }
    }
    // From here the text is known to be pure ASCII. The first i bytes need no escape and go in as
    // one block; for a"b, i is 1 and only the last two bytes pass through the loop.
    out.push_back('"');
    out.append(text.data(), i);
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            appendControl(out, c);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
}

void JsonWriter::appendJson(std::string& out, const nlohmann::ordered_json& json)
{
    using Json = nlohmann::ordered_json;
    switch (json.type()) {
    case Json::value_t::object: {
        out.push_back('{');
        bool first = true;
        for (const auto& [name, member] : json.get_ref<const Json::object_t&>()) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            appendString(out, name);
            out.push_back(':');
            appendJson(out, member);
        }
        out.push_back('}');
        return;
    }
    case Json::value_t::array: {
        out.push_back('[');
        bool first = true;
        for (const Json& element : json.get_ref<const Json::array_t&>()) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            appendJson(out, element);
        }
        out.push_back(']');
        return;
    }
    case Json::value_t::string:
        appendString(out, json.get_ref<const Json::string_t&>());
        return;
    case Json::value_t::boolean:
        out += json.get<bool>() ? "true" : "false";
        return;
    case Json::value_t::number_integer:
        appendInteger(out, json.get<Json::number_integer_t>());
        return;
    // Read as unsigned so that values above the signed 64-bit maximum keep their digits.
    case Json::value_t::number_unsigned:
        appendInteger(out, json.get<Json::number_unsigned_t>());
        return;
    case Json::value_t::null:
        out += "null";
        return;
    default:
        // Floating point, binary, discarded: rare here, and their text is the library's to decide.
        out += json.dump(-1, ' ', false, Json::error_handler_t::replace);
        return;
    }
}

} // namespace server
