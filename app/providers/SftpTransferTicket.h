#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

class SshConnection;

// One upload, download or server-to-server copy of a browser as the process-wide transfer
// registry sees it: registered while it runs, with a cancel that reaches the connection of the
// transfer's current step (and the local copy that may follow a download). The registration ends
// exactly once: when the transfer says so, or at the latest when the last holder lets go, so a
// browser that goes away never leaves the window waiting for a transfer that no longer exists.
class SftpTransferTicket {
public:
    explicit SftpTransferTicket(const QString& what);
    ~SftpTransferTicket();
    SftpTransferTicket(const SftpTransferTicket&) = delete;
    SftpTransferTicket& operator=(const SftpTransferTicket&) = delete;

    // A connection doing the work (a copy between servers has two at once); call after its
    // transfer request has been made. A cancel reaches every connection followed.
    void follow(SshConnection* connection);
    bool cancelled() const { return m_cancelled; }
    // Set on cancel, for work that is not on a connection (the local copy of a download).
    std::shared_ptr<std::atomic_bool> localCancel() const { return m_localCancel; }
    void end();
    // Stops the transfer where it is (the user's "Cancelar", or quitting); it then fails as
    // cancelled and removes what it had written.
    void cancel();

private:
    int m_id = 0;
    bool m_cancelled = false;
    QList<QPointer<SshConnection>> m_connections;
    std::shared_ptr<std::atomic_bool> m_localCancel = std::make_shared<std::atomic_bool>(false);
};
