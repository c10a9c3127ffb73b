#pragma once

#include "platform/interfaces/AuthPrompt.h"
#include "platform/ssh/AnswerHandOver.h"

// The user's answers to sign-in questions (a key's passphrase, a round of keyboard-interactive
// prompts), handed to the worker thread; an aborted wait counts as the user cancelling.
struct AuthPromptAnswer {
    AnswerHandOver<PassphraseAnswer> passphrase;
    AnswerHandOver<KeyboardInteractiveAnswer> keyboardInteractive;
};
