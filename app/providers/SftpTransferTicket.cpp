/*
 * Keeps a transfer registered until it ends, and passes a cancel to a shared flag and to the
 * connection being followed.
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
    m_connection = connection;
    // Passes on a cancel that arrived before this connection was being followed.
    if (m_cancelled && connection)
        connection->cancelTransfers();
}

void SftpTransferTicket::end()
{
    // Zero marks an ended ticket, so the destructor's later call does nothing.
    if (m_id != 0)
        TransferRegistry::instance().end(std::exchange(m_id, 0));
}

void SftpTransferTicket::cancel()
{
    m_cancelled = true;
    m_localCancel->store(true);
    if (m_connection)
        m_connection->cancelTransfers();
}
