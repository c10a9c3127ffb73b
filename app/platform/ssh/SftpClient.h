#pragma once

#include "platform/ssh/SftpEntry.h"
#include "platform/ssh/SshHandles.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The SFTP version 3 channel of one connection and the requests the file browser needs, on the
// worker thread. Every method throws SshError with a text that names the path and the reason.
class SftpClient {
public:
    // Asked between requests of a transfer: true stops it ("Transferencia cancelada").
    using CancelCheck = std::function<bool()>;
    // Bytes done and total (0 when the size is not known beforehand).
    using Progress = std::function<void(qint64 done, qint64 total)>;
    // Fills at most `capacity` bytes of `buffer`; returns the count, 0 at the end, -1 on failure
    // (with `error` set).
    using Source = std::function<qint64(char* buffer, qint64 capacity, QString* error)>;

    explicit SftpClient(ssh_session session);
    SftpClient(const SftpClient&) = delete;
    SftpClient& operator=(const SftpClient&) = delete;

    // Reads the whole folder, across as many replies as the server sends.
    SftpEntryList listDirectory(const QString& path);
    QString readLink(const QString& path);
    void makeDirectory(const QString& path);
    void removeFile(const QString& path);
    // Opens for writing, creating the file when missing; an existing file is left as it is.
    void createFile(const QString& path);
    // Writes everything `source` yields from offset 0 into the remote file, which is created or
    // truncated first, so a longer old file leaves no tail behind. Returns the bytes written.
    qint64 upload(const QString& path, qint64 total, const Source& source, const CancelCheck& cancelled,
                  const Progress& progress);
    // Reads the whole remote file into memory with many read requests in flight.
    QByteArray download(const QString& path, const CancelCheck& cancelled, const Progress& progress);

private:
    [[noreturn]] void fail(const QString& what, const QString& path) const;
    qint64 writeChunkSize() const;

    ssh_session m_session;
    SftpPtr m_sftp;
    quint32 m_readChunk;
    std::size_t m_readsInFlight;
};
