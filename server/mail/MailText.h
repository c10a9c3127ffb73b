#pragma once

#include "MailMessage.h"

#include <string>

namespace server {

// The RFC 5322 text of a message: headers, a blank line, the body with CRLF line ends. For SMTP
// a non-ASCII subject is RFC 2047 encoded; outbox files keep it readable as UTF-8.
class MailText {
public:
    enum class Subject { Encoded, Utf8 };
    static std::string render(const MailMessage& message, const std::string& from, Subject subject);
    static std::string encodeHeaderWord(const std::string& text);
};

} // namespace server
