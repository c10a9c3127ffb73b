#pragma once

#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

template <typename T> class QPromise;

// The file transfers running in this process (uploads, downloads, server-to-server copies), so
// that quitting can ask first and then stop them cleanly. Whoever runs a transfer registers it
// with a way to cancel it and ends the registration once the transfer has ended and cleaned up
// after itself (a partial file removed); the window asks before it closes while any is running.
//
// One per process, used on the UI thread only.
class TransferRegistry : public QObject {
    Q_OBJECT
public:
    static TransferRegistry& instance();

    // Registers a running transfer; `cancel` asks it to stop (it ends through end() later, once
    // its clean-up is done). Returns the id for end().
    int begin(const QString& what, std::function<void()> cancel);
    // The transfer has ended (done, failed or cancelled) and left nothing half-made behind.
    void end(int id);

    int runningCount() const { return int(m_running.size()); }
    bool isIdle() const { return m_running.isEmpty(); }
    QStringList descriptions() const;

    // A transfer has put a file on `host`:`port` for `user`; whatever lists that host's files shows
    // a listing that is now out of date. `origin` is whoever ran the transfer (it has refreshed
    // its own listing already).
    void announceDelivery(const QString& host, qint64 port, const QString& user, const QObject* origin);

    // Asks every running transfer to stop. The future completes when none is left running (at
    // once when none runs); the caller bounds how long it waits.
    QFuture<void> cancelAll();

Q_SIGNALS:
    void changed();
    void delivered(const QString& host, qint64 port, const QString& user, const QObject* origin);

private:
    explicit TransferRegistry(QObject* parent = nullptr);
    void settleWaiters();

    struct Running {
        QString what;
        std::function<void()> cancel;
        bool cancelAsked = false;
    };
    QMap<int, Running> m_running;
    QList<std::shared_ptr<QPromise<void>>> m_waiters;
    int m_nextId = 1;
};
