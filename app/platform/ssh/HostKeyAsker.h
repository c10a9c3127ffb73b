#pragma once

#include "platform/interfaces/HostKeyInfo.h"
#include "platform/interfaces/HostKeyPrompt.h"

#include <QObject>

#include <memory>

class HostKeyAnswer;

// Puts the worker's question about an unknown host key to the HostKeyPrompt, on the UI thread.
// It lives as long as the worker thread, not the handle: a connection closed and deleted right
// after its operation was asked for still gets its question answered.
class HostKeyAsker : public QObject {
    Q_OBJECT
public:
    HostKeyAsker(std::shared_ptr<HostKeyPrompt> prompt, std::shared_ptr<HostKeyAnswer> answer);

    void ask(const HostKeyInfo& info);
    void warnChanged(const HostKeyInfo& info);

private:
    std::shared_ptr<HostKeyPrompt> m_prompt;
    std::shared_ptr<HostKeyAnswer> m_answer;
};
