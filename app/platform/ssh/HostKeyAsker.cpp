/*
 * Turns every outcome of the prompt's future (a yes or no, a failure, a cancel) into a give(),
 * because the worker stays blocked in HostKeyAnswer::wait() until an answer or an abort arrives.
 */
#include "platform/ssh/HostKeyAsker.h"

#include "platform/ssh/HostKeyAnswer.h"
#include "platform/ssh/SshLog.h"

HostKeyAsker::HostKeyAsker(std::shared_ptr<HostKeyPrompt> prompt, std::shared_ptr<HostKeyAnswer> answer)
    : m_prompt(std::move(prompt)), m_answer(std::move(answer))
{
}

void HostKeyAsker::ask(const HostKeyInfo& info)
{
    if (!m_prompt) {
        qCWarning(lcSsh).noquote() << "unknown host key of" << info.host << "and nobody to ask: refused";
        m_answer->give(false);
        return;
    }
    // Captured by value, so the callbacks share ownership of the answer.
    auto answer = m_answer;
    m_prompt->confirmUnknownHostKey(info)
        .then(this, [answer](bool accepted) { answer->give(accepted); })
        .onFailed(this, [answer] { answer->give(false); })
        .onCanceled(this, [answer] { answer->give(false); });
}

void HostKeyAsker::warnChanged(const HostKeyInfo& info)
{
    if (m_prompt)
        m_prompt->warnChangedHostKey(info);
}
