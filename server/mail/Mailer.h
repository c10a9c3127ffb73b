#pragma once

#include "MailMessage.h"

#include <stdexcept>
#include <string>

namespace server {

class MailError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where verification mail goes: an SMTP relay, or files in an outbox folder.
class Mailer {
public:
    virtual ~Mailer() = default;
    // Throws MailError when the message could not be handed over.
    virtual void send(const MailMessage& message) = 0;
    // For the start-up log: where mail goes, without any credentials.
    virtual std::string description() const = 0;
};

} // namespace server
