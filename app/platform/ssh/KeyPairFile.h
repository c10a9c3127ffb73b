#pragma once

#include <QString>

// A new ed25519 key pair written into a folder of this machine, as `ssh-keygen -t ed25519` leaves
// one: the private key in OpenSSH's format (encrypted when a passphrase is given), readable by
// its owner alone from the moment it exists, and "<name>.pub" beside it with the one-line public
// key and a "user@machine" comment. Nothing is ever written over an existing file: the name
// gets a number until both names are free.
class KeyPairFile {
public:
    struct Written {
        QString privateKeyPath;
        QString publicKeyPath;
        // "ssh-ed25519 AAAA... user@machine", the line authorized_keys takes.
        QString publicKeyLine;
    };

    // `folder` is created (0700) when missing; `baseName` is the file name to start from
    // ("sshdesk_web_ed25519"). Throws SshError (kind LocalFile) with a text for the user; on
    // failure nothing is left behind.
    static Written generate(const QString& folder, const QString& baseName, const QString& passphrase,
                            const QString& comment);

    // The comment ssh-keygen puts on a key: the local user and this machine's name.
    static QString defaultComment();
    // The first "<base>", "<base>_2", "<base>_3"... of which neither the name nor "<name>.pub"
    // exists in `folder`.
    static QString freeName(const QString& folder, const QString& baseName);
};
