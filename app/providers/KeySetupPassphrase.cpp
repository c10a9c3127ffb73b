/*
 * Answers from memory with futures that are already finished, so the proving sign-in waits for no
 * window.
 */
#include "providers/KeySetupPassphrase.h"

QFuture<PassphraseAnswer> KeySetupPassphrase::askPassphrase(const PassphraseRequest& request)
{
    PassphraseAnswer answer;
    // With an empty passphrase the answer keeps its defaults, as on a repeated attempt.
    if (request.attempt == 0 && !m_passphrase.isEmpty()) {
        answer.given = true;
        answer.passphrase = m_passphrase;
    }
    return QtFuture::makeReadyFuture(answer);
}

QFuture<KeyboardInteractiveAnswer> KeySetupPassphrase::askKeyboardInteractive(const KeyboardInteractiveRequest&)
{
    return QtFuture::makeReadyFuture(KeyboardInteractiveAnswer{});
}
