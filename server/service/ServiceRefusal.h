#pragma once

#include <stdexcept>
#include <string>

namespace server {

// Why a service turned a request down; the HTTP layer picks the status for each.
enum class RefusalKind {
    Invalid,         // the request itself is wrong
    Unauthenticated, // no token, or not a live session
    Forbidden,       // the caller may not do this
    NotFound,
    Conflict,   // the stored state does not allow it (an address taken, the last developer)
    TooMany,    // the caller must wait first
    MailFailed, // the mail server did not take the message
    Busy,       // the server is saturated for a moment
};

// A refusal meant for the caller, with the Spanish text that goes into {"msg"}.
class ServiceRefusal : public std::runtime_error {
public:
    ServiceRefusal(RefusalKind kind, const std::string& msg) : std::runtime_error(msg), m_kind(kind) {}

    RefusalKind kind() const { return m_kind; }
    std::string msg() const { return what(); }

private:
    RefusalKind m_kind;
};

} // namespace server
