#include "SecretMask.h"

#include <regex>

namespace server {

std::string SecretMask::masked(std::string_view text)
{
    // Most lines (the access log) hold neither form: no expression runs for them.
    if (text.find("://") == std::string_view::npos && text.find('=') == std::string_view::npos) {
        return std::string(text);
    }
    static const std::regex userInfo(R"(([A-Za-z][A-Za-z0-9+.-]*://[^/?#@\s:]*):[^/?#@\s]*@)");
    static const std::regex parameter(
        R"(((?:^|[?&;\s])(?:password|passwd|pass|pwd|secret|token|key|sslpassword)=)[^&;\s]*)", std::regex::icase);
    std::string out = std::regex_replace(std::string(text), userInfo, "$1:***@");
    return std::regex_replace(out, parameter, "$1***");
}

} // namespace server
