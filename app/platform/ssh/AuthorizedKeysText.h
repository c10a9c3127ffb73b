#pragma once

#include <QByteArray>
#include <QString>

// The text of an OpenSSH authorized_keys file, as far as adding one key goes. A key is the same
// key whatever its comment or options say: two lines match when they carry the same key type
// followed by the same base64 blob.
namespace AuthorizedKeysText {

// `content` already lists the key of `publicKeyLine` ("ssh-ed25519 AAAA... comment").
bool containsKey(const QByteArray& content, const QString& publicKeyLine);

// The bytes to append to `content` so that it ends with `publicKeyLine` on a line of its own: a
// line break first when the file's last line has none, then the line and its break.
QByteArray appendix(const QByteArray& content, const QString& publicKeyLine);

} // namespace AuthorizedKeysText
