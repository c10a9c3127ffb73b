#pragma once

#include "platform/interfaces/SshConnectionParams.h"
#include "platform/ssh/SshError.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QTest>

#include <optional>

#include "SshTestServer.h"
#include "TestHostKeyPrompt.h"

// Small helpers shared by the SSH tests: waiting on futures with the event loop running, reading
// a failure's text, and counting what a process holds (threads, descriptors) to prove that a
// closed connection leaves nothing behind.
namespace SshTestSupport {

template <typename T> bool finishes(const QFuture<T>& future, int timeoutMs = 20000)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs);
}

// The SshError of a finished future; none when it succeeded.
template <typename T> std::optional<SshError> failureOf(QFuture<T> future)
{
    try {
        future.waitForFinished();
        if (future.isCanceled()) {
            return SshError(QStringLiteral("<cancelled without error>"));
        }
    } catch (const SshError& error) {
        return error;
    }
    return std::nullopt;
}

// The SshError text of a finished future; empty when it succeeded.
template <typename T> QString failureText(QFuture<T> future)
{
    const auto failure = failureOf(future);
    return failure ? failure->text() : QString();
}

inline int countEntries(const QString& path)
{
    return static_cast<int>(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

inline int threadCount()
{
    return countEntries(QStringLiteral("/proc/self/task"));
}

inline int openDescriptorCount()
{
    return countEntries(QStringLiteral("/proc/self/fd"));
}

inline SshConnectionParams paramsFor(const SshTestServer& server, const QString& knownHostsPath,
                                     std::shared_ptr<HostKeyPrompt> prompt)
{
    SshConnectionParams params;
    params.host = server.host();
    params.port = server.port();
    params.user = server.user();
    params.password = server.password();
    params.knownHostsPath = knownHostsPath;
    params.hostKeyPrompt = std::move(prompt);
    return params;
}

inline std::shared_ptr<TestHostKeyPrompt> acceptingPrompt()
{
    return std::make_shared<TestHostKeyPrompt>(TestHostKeyPrompt::Answer::Accept);
}

} // namespace SshTestSupport
