/*
 * Stores the window's prompts in the SSH defaults kept by TerminalProvider and passes questions
 * about closing connections on to SshConnection.
 */
#include "providers/SshQuestions.h"

#include "platform/ssh/SshConnection.h"
#include "providers/TerminalProvider.h"

void SshQuestions::answerWith(std::shared_ptr<HostKeyPrompt> hostKey, std::shared_ptr<AuthPrompt> signIn)
{
    // Works on a copy of the current defaults, so the settings other than the prompts are kept.
    SshConnectionParams defaults = TerminalProvider::sshDefaults();
    defaults.hostKeyPrompt = std::move(hostKey);
    defaults.authPrompt = std::move(signIn);
    TerminalProvider::setSshDefaults(std::move(defaults));
}

void SshQuestions::stopAnswering()
{
    answerWith(nullptr, nullptr);
}

bool SshQuestions::waitForClosingConnections(int timeoutMs)
{
    return SshConnection::waitForAllWorkers(timeoutMs);
}

int SshQuestions::closingConnections()
{
    return SshConnection::activeWorkerCount();
}
