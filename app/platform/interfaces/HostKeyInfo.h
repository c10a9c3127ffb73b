#pragma once

#include <QString>

// What the user is shown about a server's host key: a key not seen before, or one that differs
// from the key accepted earlier for the same host and port.
struct HostKeyInfo {
    QString host;
    quint16 port = 22;
    QString keyType;     // e.g. "ssh-ed25519", "ssh-rsa", "ecdsa-sha2-nistp521"
    QString fingerprint; // "SHA256:" followed by the unpadded base64 digest, as OpenSSH prints it

    // Only for a changed key: the key accepted before, and where it is recorded, so the user can
    // remove that line when the change is expected. The line is 1-based; 0 when not found.
    QString previousKeyType;
    QString previousFingerprint;
    QString knownHostsPath;
    int knownHostsLine = 0;
};
