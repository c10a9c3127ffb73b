/*
 * Delivers mail by writing each rendered message to its own file in a local folder. The
 * constructor prepares the folder; send picks a name from the time and a counter, writes a hidden
 * file and renames it, and reports failures as MailError.
 */
#include "OutboxMailer.h"

#include "MailText.h"
#include "TimeText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace server {

OutboxMailer::OutboxMailer(std::filesystem::path folder, std::string from)
    : m_folder(std::move(folder)), m_from(std::move(from))
{
    std::error_code error;
    // A folder that already exists is no error.
    std::filesystem::create_directories(m_folder, error);
    if (error) {
        throw MailError("cannot create outbox " + m_folder.string() + ": " + error.message());
    }
    ::chmod(m_folder.c_str(), 0700);
}

void OutboxMailer::send(const MailMessage& message)
{
    char sequence[16];
    // The atomic counter separates messages written in the same microsecond, also across threads.
    // The remainder keeps it at six digits: 1000005 gives "000005".
    std::snprintf(sequence, sizeof sequence, "%06u", m_sequence.fetch_add(1) % 1000000);
    const std::string name = TimeText::compactMicros() + "-" + sequence + ".eml";
    const std::filesystem::path final = m_folder / name;
    // In the same folder as the final name, so the rename stays within one file system and is
    // atomic.
    const std::filesystem::path partial = m_folder / ("." + name + ".part");

    // Written under a hidden name and renamed into place: a reader never sees half a message.
    const std::string text = MailText::render(message, m_from, MailText::Subject::Utf8);
    // O_EXCL makes an existing partial file an error instead of overwriting it.
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw MailError("cannot write to outbox " + m_folder.string() + ": " + std::strerror(errno));
    }
    // A short write counts as a failure. The descriptor is closed in either case, before the
    // results are looked at.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(partial.c_str(), final.c_str()) != 0) {
        // Copied before unlink, which may change errno.
        const std::string reason = std::strerror(errno);
        ::unlink(partial.c_str());
        throw MailError("cannot write to outbox " + m_folder.string() + ": " + reason);
    }
}

std::string OutboxMailer::description() const
{
    return "outbox folder " + m_folder.string();
}

} // namespace server
