#pragma once

#include "platform/interfaces/HostKeyPrompt.h"

#include <QList>
#include <QPromise>

#include <memory>

// Answers host-key questions the way a test wants (accept, refuse, or never) and keeps what it
// was asked, so tests can look at the host, port, key type and fingerprint shown to the user.
class TestHostKeyPrompt : public HostKeyPrompt {
public:
    enum class Answer { Accept, Refuse, Never };

    explicit TestHostKeyPrompt(Answer answer) : m_answer(answer) {}
    ~TestHostKeyPrompt() override;

    QFuture<bool> confirmUnknownHostKey(const HostKeyInfo& info) override;
    void warnChangedHostKey(const HostKeyInfo& info) override { m_warnings.append(info); }

    const QList<HostKeyInfo>& questions() const { return m_questions; }
    const QList<HostKeyInfo>& warnings() const { return m_warnings; }

private:
    Answer m_answer;
    QList<HostKeyInfo> m_questions;
    QList<HostKeyInfo> m_warnings;
    QList<std::shared_ptr<QPromise<bool>>> m_unanswered; // Answer::Never keeps them pending
};
