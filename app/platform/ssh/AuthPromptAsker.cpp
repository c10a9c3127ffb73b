#include "platform/ssh/AuthPromptAsker.h"

#include "platform/ssh/AuthPromptAnswer.h"

AuthPromptAsker::AuthPromptAsker(std::shared_ptr<AuthPrompt> prompt, std::shared_ptr<AuthPromptAnswer> answer)
    : m_prompt(std::move(prompt)), m_answer(std::move(answer))
{
}

void AuthPromptAsker::askPassphrase(const PassphraseRequest& request)
{
    if (!m_prompt) {
        m_answer->give(PassphraseAnswer{});
        return;
    }
    auto answer = m_answer;
    m_prompt->askPassphrase(request)
        .then(this, [answer](const PassphraseAnswer& given) { answer->give(given); })
        .onFailed(this, [answer] { answer->give(PassphraseAnswer{}); })
        .onCanceled(this, [answer] { answer->give(PassphraseAnswer{}); });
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
        m_answer->give(KeyboardInteractiveAnswer{});
        return;
    }
    auto answer = m_answer;
    m_prompt->askKeyboardInteractive(request)
        .then(this, [answer](const KeyboardInteractiveAnswer& given) { answer->give(given); })
        .onFailed(this, [answer] { answer->give(KeyboardInteractiveAnswer{}); })
        .onCanceled(this, [answer] { answer->give(KeyboardInteractiveAnswer{}); });
}
