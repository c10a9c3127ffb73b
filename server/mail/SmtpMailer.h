#pragma once

#include "Mailer.h"

#include <string>
#include <vector>

namespace server {

// Sends through an SMTP relay with libcurl: "smtp://host:port" (STARTTLS demanded) or
// "smtps://host:port"; user and password, when needed, in the URL's user part. Only a relay on
// this machine (localhost, 127.x, [::1]) may be spoken to in clear.
class SmtpMailer : public Mailer {
public:
    // `connectTo` entries ("HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT", libcurl's form) reach the
    // relay at another address, e.g. through a tunnel; what TLS is demanded still follows the
    // URL's host.
    SmtpMailer(std::string url, std::string from, std::vector<std::string> connectTo = {});

    // True only for a relay on this machine.
    static bool mayStayInClear(const std::string& url);

    void send(const MailMessage& message) override;
    std::string description() const override;

    // The URL without its user part, for logs.
    static std::string withoutCredentials(const std::string& url);

private:
    std::string m_url;
    std::string m_from;
    std::vector<std::string> m_connectTo;
};

} // namespace server
