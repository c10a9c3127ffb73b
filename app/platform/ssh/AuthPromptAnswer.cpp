/*
 * Passes a sign-in answer from the thread that has it to the one waiting for it, through a single
 * slot guarded by a mutex. give() fills the slot and wakes the waiter; both public waits go
 * through waitFor(), which takes only an answer of the type asked for.
 */
#include "platform/ssh/AuthPromptAnswer.h"

#include "platform/ssh/SshSocket.h"

#include <chrono>

void AuthPromptAnswer::reset()
{
    std::lock_guard lock(m_mutex);
    m_answer = std::monostate{};
}

void AuthPromptAnswer::give(PassphraseAnswer answer)
{
    {
        std::lock_guard lock(m_mutex);
        m_answer = std::move(answer);
    }
    m_changed.notify_all();
}

void AuthPromptAnswer::give(KeyboardInteractiveAnswer answer)
{
    {
        std::lock_guard lock(m_mutex);
        m_answer = std::move(answer);
    }
    m_changed.notify_all();
}

template <typename T> T AuthPromptAnswer::waitFor(const SshSocket& socket)
{
    std::unique_lock lock(m_mutex);
    // abort() does not know about this wait, so look at the flag now and then.
    while (!std::holds_alternative<T>(m_answer) && !socket.isAborted()) {
        m_changed.wait_for(lock, std::chrono::milliseconds(50));
    }
    // An abort wins even when an answer has arrived; the caller then gets a default-made one.
    if (socket.isAborted() || !std::holds_alternative<T>(m_answer)) {
        return T{};
    }
    T answer = std::move(std::get<T>(m_answer));
    // Emptied so that the next question waits for its own answer.
    m_answer = std::monostate{};
    return answer;
}

PassphraseAnswer AuthPromptAnswer::waitForPassphrase(const SshSocket& socket)
{
    return waitFor<PassphraseAnswer>(socket);
}

KeyboardInteractiveAnswer AuthPromptAnswer::waitForKeyboardInteractive(const SshSocket& socket)
{
    return waitFor<KeyboardInteractiveAnswer>(socket);
}
