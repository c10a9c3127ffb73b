#pragma once

#include "platform/ssh/SshHandles.h"

#include <QString>

// A private key file of this machine (OpenSSH or PEM format; ed25519, ECDSA, RSA), with what
// sits beside it: "<path>.pub", and "<path>-cert.pub", an OpenSSH certificate the key then signs
// in as. Texts returned are for the user (Spanish, like SshTexts).
class KeyFile {
public:
    explicit KeyFile(QString path);

    const QString& path() const { return m_path; }
    QString certificatePath() const { return m_path + QStringLiteral("-cert.pub"); }
    bool hasCertificate() const;

    // ssh's rule: a private key its owner lets group or others read is ignored. Empty when the
    // file may be used, else the text saying why not and how to fix it.
    QString refusal() const;

    // What is offered to the server, when known without opening the private key: the certificate,
    // else the ".pub" beside the key, else the public half inside an OpenSSH-format key. Null for
    // a PEM key alone.
    KeyPtr publicPart() const;

    struct Opened {
        KeyPtr key;                   // the private key, with the certificate attached when there is one
        bool needsPassphrase = false; // encrypted, and the passphrase given (if any) did not open it
        QString problem;              // why it could not be used (not for a passphrase)
    };
    // Opens the private key; passphrase null for the first try of a key that may not be encrypted.
    Opened open(const QByteArray* passphrase) const;

private:
    QString m_path;
};
