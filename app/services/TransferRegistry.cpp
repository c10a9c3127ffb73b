/*
 * Tracks running transfers in a map by id, and the promises handed out by cancelAll() in a list.
 * begin() adds an entry and end() removes it; once the map is empty, settleWaiters() finishes
 * every waiting promise.
 */
#include "services/TransferRegistry.h"

#include <QPromise>

TransferRegistry::TransferRegistry(QObject* parent) : QObject(parent) {}

TransferRegistry& TransferRegistry::instance()
{
    static TransferRegistry registry;
    return registry;
}

int TransferRegistry::begin(const QString& what, std::function<void()> cancel)
{
    const int id = m_nextId++;
    m_running.insert(id, Running{what, std::move(cancel)});
    Q_EMIT changed();
    return id;
}

void TransferRegistry::end(int id)
{
    // An unknown or already ended id removes nothing, so a repeated end() announces nothing.
    if (m_running.remove(id) == 0)
        return;
    Q_EMIT changed();
    settleWaiters();
}

QStringList TransferRegistry::descriptions() const
{
    QStringList result;
    for (const Running& running : m_running)
        result << running.what;
    return result;
}

void TransferRegistry::announceDelivery(const QString& host, qint64 port, const QString& user, const QObject* origin)
{
    Q_EMIT delivered(host, port, user, origin);
}

QFuture<void> TransferRegistry::cancelAll()
{
    auto waiter = std::make_shared<QPromise<void>>();
    waiter->start();
    m_waiters << waiter;
    const QFuture<void> future = waiter->future();
    // A cancel may end its transfer at once (and so change the map): walk over the ids.
    const QList<int> ids = m_running.keys();
    for (int id : ids) {
        // Looked up afresh because an earlier cancel may have ended this transfer too; cancelAsked
        // keeps a second cancelAll() from cancelling it twice.
        auto found = m_running.find(id);
        if (found == m_running.end() || found->cancelAsked)
            continue;
        found->cancelAsked = true;
        // A copy, because cancel may call end(), which would destroy the stored function while it
        // runs.
        const std::function<void()> cancel = found->cancel;
        if (cancel)
            cancel();
    }
    // With nothing running no end() will follow, so the new future is finished here.
    settleWaiters();
    return future;
}

void TransferRegistry::settleWaiters()
{
    if (!m_running.isEmpty())
        return;
    // Emptied first, so a continuation that calls cancelAll() does not change the list being
    // walked.
    const QList<std::shared_ptr<QPromise<void>>> waiters = std::exchange(m_waiters, {});
    for (const auto& waiter : waiters)
        waiter->finish();
}
