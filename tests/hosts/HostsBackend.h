#pragma once

#include "BackendProcess.h"

#include <QFuture>
#include <QJsonArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class AuthProvider;

// The real reference backend with one signed-in user, reached the way the program reaches it:
// the start-up steps (".env", preference store, backend client) pointed at the test's server, and
// an AuthProvider that registered the user (so `user` carries its "_id" and the client sends its
// token). A second account exists for the refusals (hosts of somebody else).
class HostsBackend {
public:
    HostsBackend();
    ~HostsBackend();

    bool start();
    QString errorString() const { return m_error; }

    AuthProvider& auth() const { return *m_auth; }
    QString userId() const;
    QString otherUserId() const { return m_otherUserId; }
    BackendProcess& process() { return m_backend; }

    // Runs the event loop until `done` holds (at most `ms`); false on time-out.
    static bool waitUntil(const std::function<bool()>& done, int ms = 15000);
    template <typename T> static bool waitFor(const QFuture<T>& future, int ms = 15000)
    {
        return waitUntil([&future] { return future.isFinished(); }, ms);
    }
    // The failure text of a finished future (AppError); empty when it succeeded.
    static QString failureOf(QFuture<void> future);

    // The user's hosts as the backend has them right now, asked directly (not through the catalogue).
    QJsonArray hostsOnServer();
    // Creates a host directly; returns its "_id".
    QString createHost(const QString& nombre, const QString& direccionip);

private:
    BackendProcess m_backend;
    QTemporaryDir m_dir;
    std::unique_ptr<AuthProvider> m_auth;
    QString m_otherUserId;
    QString m_error;
};
