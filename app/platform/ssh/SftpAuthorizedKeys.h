#pragma once

#include <QString>

class SftpClient;

// Adds a public key to the signed-in user's ~/.ssh/authorized_keys over SFTP, as
// `ssh-copy-id` would, on the connection's worker thread.
//
// ~/.ssh is created 0700 and the file 0600 when missing. An existing file is read first and the
// key is not added twice (compared by key type and blob, not comment). The line is appended in
// append mode rather than written to a temporary file renamed over the old one: append never
// truncates, keeps the file's mode, owner and any link it is reached through, and loses no line
// another program adds meanwhile; a failure half-way can at worst leave part of our one line,
// which sshd skips as unreadable, never a shorter file.
namespace SftpAuthorizedKeys {

enum class Outcome { Added, AlreadyPresent };

inline constexpr qint64 kMaxFileBytes = 1024 * 1024;

// Throws SshError with a text naming the path and the reason.
Outcome add(SftpClient& sftp, const QString& publicKeyLine);

} // namespace SftpAuthorizedKeys
