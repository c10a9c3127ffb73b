#pragma once

#include "BackendProcess.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The reference backend set up for administration tests: one developer account and several
// accounts without a role (the ones the administration list shows), all registered through the
// client's own backend client. restApi points at the server and carries whichever account's
// token the test chooses with signInAs().
class AdminBackend {
public:
    struct Account {
        QString id;
        QString nombre;
        QString correo;
        QString token;
    };

    // Registers "Dev Admin" (given "DEV_ROLE") and one role-less account per name, in order.
    bool start(const QStringList& roleLessNames);
    QString errorString() const { return m_error; }

    // The client sends this account's token from now on (as after a sign-in).
    void signInAs(const Account& account);

    const Account& dev() const { return m_dev; }
    const QList<Account>& roleLess() const { return m_roleLess; }
    BackendProcess& process() { return m_backend; }

    // Runs the event loop until `future` is finished (at most `ms`); false on time-out.
    template <typename T> static bool waitFor(const QFuture<T>& future, int ms = 15000)
    {
        return waitUntil([&future] { return future.isFinished(); }, ms);
    }
    static bool waitUntil(const std::function<bool()>& done, int ms = 15000);

private:
    bool registerAccount(const QString& nombre, Account& account);

    BackendProcess m_backend;
    QTemporaryDir m_envDir;
    Account m_dev;
    QList<Account> m_roleLess;
    QString m_error;
};
