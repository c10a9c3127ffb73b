#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
}

namespace server {

// Text fields of a PUT: multipart form data (what the desktop client sends) or a URL-encoded
// form. Numbers arrive as decimal text. Refusals are ApiError 400 naming the field.
class FormBody {
public:
    static FormBody from(const httplib::Request& request);

    std::string text(std::string_view key, std::size_t maxBytes) const;
    std::int64_t integer(std::string_view key) const;

private:
    std::map<std::string, std::string, std::less<>> m_fields;
};

} // namespace server
