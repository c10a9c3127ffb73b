#pragma once

#include "Mailer.h"

#include <atomic>
#include <filesystem>
#include <string>

namespace server {

// Mail without a mail server: each message becomes one file in a folder, named by the time it was
// written (so the newest sorts last) and readable by the owner only, since it carries a code.
class OutboxMailer : public Mailer {
public:
    OutboxMailer(std::filesystem::path folder, std::string from);

    void send(const MailMessage& message) override;
    std::string description() const override;

private:
    std::filesystem::path m_folder;
    std::string m_from;
    std::atomic<unsigned> m_sequence{0};
};

} // namespace server
