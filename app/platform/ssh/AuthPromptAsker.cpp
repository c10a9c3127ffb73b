/*
 * Forwards sign-in questions to an AuthPrompt and passes the answers to whoever waits on the
 * shared AuthPromptAnswer. With a prompt, the ask methods do not wait: handOver() attaches
 * continuations to the prompt's future, and these give the answer later. The two passphrase
 * reports go one way and bring nothing back.
 */
#include "platform/ssh/AuthPromptAsker.h"

#include "platform/ssh/AuthPromptAnswer.h"

namespace {

// The answer the question's future brings, or "not given" when it fails or is cancelled. The
// continuations hold the hand-over, as the worker waiting on it does.
template <typename T>
void handOver(QObject* context, QFuture<T> asked, std::shared_ptr<AuthPromptAnswer> answers,
              AnswerHandOver<T> AuthPromptAnswer::*which)
{
    // Failure and cancellation give a default T{}, since the waiter would otherwise stay blocked
    // until an abort. The context makes the continuations run in this object's thread.
    asked.then(context, [answers, which](const T& given) { ((*answers).*which).give(given); })
        .onFailed(context, [answers, which] { ((*answers).*which).give(T{}); })
        .onCanceled(context, [answers, which] { ((*answers).*which).give(T{}); });
}

} // namespace

AuthPromptAsker::AuthPromptAsker(std::shared_ptr<AuthPrompt> prompt, std::shared_ptr<AuthPromptAnswer> answer)
    : m_prompt(std::move(prompt)), m_answer(std::move(answer))
{
}

void AuthPromptAsker::askPassphrase(const PassphraseRequest& request)
{
    if (!m_prompt) {
        // Answered at once, as no future will come to end the wait.
        m_answer->passphrase.give(PassphraseAnswer{});
        return;
    }
    handOver(this, m_prompt->askPassphrase(request), m_answer, &AuthPromptAnswer::passphrase);
}

void AuthPromptAsker::passphraseWorked(const PassphraseRequest& request, const QString& passphrase, bool keep)
{
    if (m_prompt) {
        m_prompt->passphraseWorked(request, passphrase, keep);
    }
}

void AuthPromptAsker::passphraseFailed(const PassphraseRequest& request)
{
    if (m_prompt) {
        m_prompt->passphraseFailed(request);
    }
}

void AuthPromptAsker::askKeyboardInteractive(const KeyboardInteractiveRequest& request)
{
    if (!m_prompt) {
        m_answer->keyboardInteractive.give(KeyboardInteractiveAnswer{});
        return;
    }
    handOver(this, m_prompt->askKeyboardInteractive(request), m_answer, &AuthPromptAnswer::keyboardInteractive);
}
