#pragma once

#include <memory>

class AuthPrompt;
class HostKeyPrompt;

// Where every SSH connection of the program (terminal, file browser, transfer) puts its questions
// to the user, and how the program's end waits for the connections still closing. The window
// answers the questions; it sets them here so it never touches the SSH layer itself.
class SshQuestions {
public:
    static void answerWith(std::shared_ptr<HostKeyPrompt> hostKey, std::shared_ptr<AuthPrompt> signIn);
    // No more questions: the window that answered them is going.
    static void stopAnswering();
    // Waits up to `timeoutMs` for the connections' worker threads; false with some still running.
    static bool waitForClosingConnections(int timeoutMs);
    static int closingConnections();
};
