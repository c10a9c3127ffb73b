#pragma once

#include "platform/interfaces/AuthPrompt.h"

// Answers the key's passphrase question of the sign-in that proves a freshly made key, with the
// passphrase the user chose for it a moment ago: asking again would be a question the program
// already knows the answer to. Nothing is kept anywhere; a second question (the passphrase did
// not open the key) and any keyboard-interactive round are declined.
class KeySetupPassphrase : public AuthPrompt {
public:
    explicit KeySetupPassphrase(QString passphrase) : m_passphrase(std::move(passphrase)) {}

    QFuture<PassphraseAnswer> askPassphrase(const PassphraseRequest& request) override;
    QFuture<KeyboardInteractiveAnswer> askKeyboardInteractive(const KeyboardInteractiveRequest& request) override;

private:
    QString m_passphrase;
};
