/*
 * Records each question and answers it through a promise: at once for Accept or Refuse, otherwise
 * kept pending until the destructor finishes it without a result, so no waiter hangs.
 */
#include "TestHostKeyPrompt.h"

TestHostKeyPrompt::~TestHostKeyPrompt()
{
    for (const auto& promise : m_unanswered) {
        promise->finish();
    }
}

QFuture<bool> TestHostKeyPrompt::confirmUnknownHostKey(const HostKeyInfo& info)
{
    m_questions.append(info);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    if (m_answer == Answer::Never) {
        m_unanswered.append(promise);
    } else {
        promise->addResult(m_answer == Answer::Accept);
        promise->finish();
    }
    return future;
}
