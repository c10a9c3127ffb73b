#pragma once

#include "platform/interfaces/HostKeyInfo.h"

#include <QFuture>

// Asks the user whether to trust a host key that is not in known_hosts yet. The connection calls
// it on the thread that owns the SshConnection (the UI thread) and waits for the answer; true
// records the key and goes on, false (or a failed future) ends the attempt. The dialog belongs
// to the UI; tests answer with a fixed value.
class HostKeyPrompt {
public:
    virtual ~HostKeyPrompt() = default;
    virtual QFuture<bool> confirmUnknownHostKey(const HostKeyInfo& info) = 0;
    // A server presented another key than the one accepted before. Nothing is asked: the attempt
    // has already been refused, before any password was sent. This only tells the user why.
    virtual void warnChangedHostKey(const HostKeyInfo& info) { Q_UNUSED(info) }
};
