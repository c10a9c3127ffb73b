#pragma once

#include "platform/ssh/AnswerHandOver.h"

// The user's answer about an unknown host key, handed to the worker thread: true records the key
// and goes on; a refusal or an aborted wait ends the attempt.
class HostKeyAnswer : public AnswerHandOver<bool> {};
