#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// The parts of a multipart/form-data body (RFC 7578), as the desktop client sends form fields:
// each part's name, its file name when it has one, and its bytes.
class MultipartForm {
public:
    struct Part {
        std::string name;
        std::optional<std::string> filename;
        std::string content;
    };

    // The boundary of a "multipart/form-data; boundary=..." content type; nothing for any other type.
    static std::optional<std::string> boundaryOf(std::string_view contentType);
    // Nothing when the body is not a well-formed form with that boundary.
    static std::optional<std::vector<Part>> parse(std::string_view body, std::string_view boundary);

private:
    static std::optional<Part> part(std::string_view bytes);
    static std::optional<std::string> parameter(std::string_view header, std::string_view name);
};

} // namespace server
