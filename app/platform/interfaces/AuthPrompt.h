#pragma once

#include <QFuture>
#include <QList>
#include <QString>

// The questions a sign-in may put to the user, answered by the window. Like HostKeyPrompt, the
// connection calls it on the thread that owns the SshConnection (the UI thread) and its worker
// waits for the answer; an abort of the connection ends the wait. A failed or cancelled future
// counts as "the user gave up", which ends that method (not the whole sign-in).

struct PassphraseRequest {
    QString host;
    quint16 port = 22;
    QString hostId;  // SshAuthConfig::hostId
    QString keyFile; // the encrypted private key
    // 0 for the first question of this sign-in; 1, 2 after a passphrase that did not open the key.
    int attempt = 0;
};

struct PassphraseAnswer {
    bool given = false; // false: the user cancelled
    QString passphrase;
    // The user asked to keep it in the secret store; kept once it has opened the key.
    bool keep = false;
};

struct KeyboardInteractivePrompt {
    QString text;
    bool echo = false; // false: the answer is hidden while typed (a password, a code)
};

// One round of keyboard-interactive: the server's name, instruction and prompts. Several rounds
// may follow one another (a password, then a one-time code).
struct KeyboardInteractiveRequest {
    QString host;
    quint16 port = 22;
    QString user;
    QString name;
    QString instruction;
    QList<KeyboardInteractivePrompt> prompts;
};

struct KeyboardInteractiveAnswer {
    bool given = false;     // false: the user cancelled
    QList<QString> answers; // one per prompt, in order
};

class AuthPrompt {
public:
    virtual ~AuthPrompt() = default;
    // An encrypted key needs its passphrase. With attempt 0 the prompt may answer from what it
    // keeps for this host without showing anything.
    virtual QFuture<PassphraseAnswer> askPassphrase(const PassphraseRequest& request) = 0;
    // The passphrase opened the key; `keep` as the user answered. Keeping happens here.
    virtual void passphraseWorked(const PassphraseRequest& request, const QString& passphrase, bool keep)
    {
        Q_UNUSED(request)
        Q_UNUSED(passphrase)
        Q_UNUSED(keep)
    }
    // A kept passphrase did not open the key (the key was changed): forget it.
    virtual void passphraseFailed(const PassphraseRequest& request) { Q_UNUSED(request) }
    virtual QFuture<KeyboardInteractiveAnswer> askKeyboardInteractive(const KeyboardInteractiveRequest& request) = 0;
};
