#pragma once

#include "platform/interfaces/HostKeyPrompt.h"

#include <QFuture>
#include <QPromise>

// A host-key question answered "accept" at once: for tests whose subject is not the question.
class AcceptingHostKeyPrompt : public HostKeyPrompt {
public:
    QFuture<bool> confirmUnknownHostKey(const HostKeyInfo&) override
    {
        QPromise<bool> promise;
        promise.start();
        promise.addResult(true);
        promise.finish();
        return promise.future();
    }
};
