#pragma once

#include <QString>

// What the user is shown when a server presents a host key not seen before.
struct HostKeyInfo {
    QString host;
    quint16 port = 22;
    QString keyType;     // e.g. "ssh-ed25519", "ssh-rsa", "ecdsa-sha2-nistp521"
    QString fingerprint; // "SHA256:" followed by the unpadded base64 digest, as OpenSSH prints it
};
