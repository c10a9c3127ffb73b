/*
 * Ties one transfer to the process-wide registry and spreads a cancel to its connections and to
 * the local copy's flag; a connection followed after the cancel is cancelled at once.
 */
#include "providers/SftpTransferTicket.h"

#include "platform/ssh/SshConnection.h"
#include "services/TransferRegistry.h"

SftpTransferTicket::SftpTransferTicket(const QString& what)
    : m_id(TransferRegistry::instance().begin(what, [this] { cancel(); }))
{
}

SftpTransferTicket::~SftpTransferTicket()
{
    end();
}

void SftpTransferTicket::follow(SshConnection* connection)
{
    m_connections.removeAll(nullptr);
    m_connections.append(connection);
    if (m_cancelled && connection)
        connection->cancelTransfers();
}

void SftpTransferTicket::end()
{
    // Zeroing the id makes a second call, such as the destructor's, do nothing.
    if (m_id != 0)
        TransferRegistry::instance().end(std::exchange(m_id, 0));
}

void SftpTransferTicket::cancel()
{
    m_cancelled = true;
    m_localCancel->store(true);
    for (const QPointer<SshConnection>& connection : m_connections)
        if (connection)
            connection->cancelTransfers();
}
