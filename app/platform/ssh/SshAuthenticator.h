#pragma once

#include "platform/interfaces/AuthPrompt.h"
#include "platform/interfaces/SshConnectionParams.h"
#include "platform/ssh/SshHandles.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Signs one connected session in, on the worker thread, with the methods its host is set to use:
// public key (the agent's keys, then the key file), keyboard-interactive, password, in OpenSSH's
// order, each only when the server accepts it too, stopping at the first success. "Partial
// success" moves on to what the server asks next. Each key is offered once, as servers count
// attempts (MaxAuthTries). Throws SshError when no method signs in.
//
// A host set to the password alone signs in exactly as before the other methods existed: one
// password request, nothing else offered.
class SshAuthenticator {
public:
    // The questions to the user; each blocks the worker until answered (or the connection is
    // aborted, which counts as cancelled).
    struct Questions {
        std::function<PassphraseAnswer(const PassphraseRequest&)> passphrase;
        std::function<void(const PassphraseRequest&, const QString& passphrase, bool keep)> passphraseWorked;
        std::function<void(const PassphraseRequest&)> passphraseFailed;
        std::function<KeyboardInteractiveAnswer(const KeyboardInteractiveRequest&)> keyboardInteractive;
        std::function<bool()> aborted;
    };

    SshAuthenticator(ssh_session session, const SshConnectionParams& params, Questions questions);

    void authenticate();

    // ssh lets three passphrases go wrong before it gives a key up.
    static constexpr int kPassphraseAttempts = 3;

private:
    enum class Outcome { Success, Partial, Denied };

    void passwordOnly();
    Outcome publicKey();
    Outcome agentKeys();
    Outcome keyFile();
    Outcome keyboardInteractive();
    Outcome password();
    // The key file opened, asking for its passphrase when it is encrypted; null when it cannot be.
    KeyPtr openKeyFile();
    Outcome outcomeOf(int rc, const char* what);
    void checkAborted() const;
    [[noreturn]] void failHandshake() const;
    [[noreturn]] void fail() const;

    ssh_session m_session;
    const SshConnectionParams& m_params;
    Questions m_questions;

    int m_serverMethods = 0; // as the server last said
    bool m_agentTried = false;
    bool m_keyFileTried = false;
    std::vector<KeyPtr> m_agentKeys; // what the agent offered, so the key file is not offered again
    QStringList m_tried;             // for the failure text: what was tried, in order
    QStringList m_notes;             // why a key could not be used, for the same text
};
