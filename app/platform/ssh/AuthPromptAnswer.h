#pragma once

#include "platform/ssh/AuthPrompt.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <variant>

class SshSocket;

// The hand-over of the user's answer to a sign-in question (a key's passphrase, a round of
// keyboard-interactive prompts): the worker thread waits while the UI thread asks and then calls
// give(). An abort of the connection ends the wait as if the user had cancelled, so a dialog
// nobody answers never keeps a thread alive.
class AuthPromptAnswer {
public:
    void reset();
    void give(PassphraseAnswer answer);
    void give(KeyboardInteractiveAnswer answer);
    // Worker thread: block until give() or until the socket is aborted (-> not given).
    PassphraseAnswer waitForPassphrase(const SshSocket& socket);
    KeyboardInteractiveAnswer waitForKeyboardInteractive(const SshSocket& socket);

private:
    template <typename T> T waitFor(const SshSocket& socket);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::variant<std::monostate, PassphraseAnswer, KeyboardInteractiveAnswer> m_answer;
};
