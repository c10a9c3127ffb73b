#pragma once

#include "platform/interfaces/AuthPrompt.h"

#include <QObject>

#include <memory>

struct AuthPromptAnswer;

// Puts the worker's sign-in questions to the AuthPrompt, on the UI thread, and hands the answers
// back through AuthPromptAnswer. Like HostKeyAsker it lives as long as the worker thread. Without
// a prompt every question counts as cancelled, which skips the method that needed it.
class AuthPromptAsker : public QObject {
    Q_OBJECT
public:
    AuthPromptAsker(std::shared_ptr<AuthPrompt> prompt, std::shared_ptr<AuthPromptAnswer> answer);

    void askPassphrase(const PassphraseRequest& request);
    void passphraseWorked(const PassphraseRequest& request, const QString& passphrase, bool keep);
    void passphraseFailed(const PassphraseRequest& request);
    void askKeyboardInteractive(const KeyboardInteractiveRequest& request);

private:
    std::shared_ptr<AuthPrompt> m_prompt;
    std::shared_ptr<AuthPromptAnswer> m_answer;
};
