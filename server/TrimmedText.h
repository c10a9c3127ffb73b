#pragma once

#include <string>

namespace server {

// Text as the records keep names and addresses: without spaces, tabs or line ends around it.
class TrimmedText {
public:
    static std::string of(const std::string& text);
};

} // namespace server
