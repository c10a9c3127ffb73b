#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

struct HttpRequest;

// Text fields of a PUT: multipart form data (what the desktop client sends) or a URL-encoded
// form. Numbers arrive as decimal text. Refusals are ApiError 400 naming the field.
class FormBody {
public:
    static FormBody from(const HttpRequest& request);

    std::string text(std::string_view key, std::size_t maxBytes) const;
    std::int64_t integer(std::string_view key) const;
    // A list sent as JSON text in one field (how the client writes lists into a form): an absent
    // field is "no value", an empty one an empty list.
    std::optional<std::vector<std::string>> optionalTextList(std::string_view key) const;

    // The name/value pairs of an application/x-www-form-urlencoded body, in order.
    static std::vector<std::pair<std::string, std::string>> urlEncodedFields(std::string_view body);

private:
    std::map<std::string, std::string, std::less<>> m_fields;
};

} // namespace server
