#pragma once

#include <qt6keychain/keychain.h>

#include <QString>

// The one way this program makes a QtKeychain job: it deletes itself once it has answered, and it
// never falls back to QtKeychain's plain-text settings file when no secret store is reachable.
namespace KeychainJob {

template <typename Job> Job* make(const QString& service, const QString& key)
{
    auto* job = new Job(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false); // never the plain-text settings file
    job->setKey(key);
    return job;
}

} // namespace KeychainJob
