#pragma once

#include "Mailer.h"

#include <string>

namespace server {

// Sends through an SMTP relay with libcurl: "smtp://host:port" (STARTTLS used when offered) or
// "smtps://host:port"; user and password, when needed, in the URL's user part.
class SmtpMailer : public Mailer {
public:
    SmtpMailer(std::string url, std::string from);

    void send(const MailMessage& message) override;
    std::string description() const override;

    // The URL without its user part, for logs.
    static std::string withoutCredentials(const std::string& url);

private:
    std::string m_url;
    std::string m_from;
};

} // namespace server
