#pragma once

#include <string>

namespace server {

// One plain-text message. `to` is an address the account routes already checked (no spaces, no
// line breaks), so it is safe in a header line.
struct MailMessage {
    std::string to;
    std::string subject;
    std::string body;
};

} // namespace server
