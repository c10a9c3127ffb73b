#pragma once

#include "platform/ssh/SshConfigHost.h"

// One alias of the user's ~/.ssh/config as the import dialog offers it.
struct SshConfigCandidate {
    SshConfigHost host;
    // The catalogue has it already: it is shown, but not offered again.
    bool alreadyImported = false;
};
