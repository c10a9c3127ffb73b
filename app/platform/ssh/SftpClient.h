#pragma once

#include "platform/ssh/SftpCopyPipe.h"
#include "platform/ssh/SftpEntry.h"
#include "platform/ssh/SftpPathInfo.h"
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

    // Reads the folder across as many replies as the server sends, up to sftpListingLimit entries
    // and one more: a longer list than the limit says the folder holds more than was read.
    SftpEntryList listDirectory(const QString& path);
    QString readLink(const QString& path);
    // 0777 is what the server uses when no permissions are sent; its umask applies either way.
    void makeDirectory(const QString& path, quint32 permissions = 0777);
    void removeFile(const QString& path);
    // Opens for writing, creating the file when missing; an existing file is left as it is.
    void createFile(const QString& path);
    // Writes everything `source` yields from offset 0 into the remote file, so a longer old file
    // leaves no tail behind. The bytes go to a hidden name next to the file first and take its
    // name only once all of them are written; a failed or cancelled upload removes what it wrote
    // (over this channel, while it still works). Returns the bytes written.
    qint64 upload(const QString& path, qint64 total, const Source& source, const CancelCheck& cancelled,
                  const Progress& progress);
    // Reads the whole remote file into memory with many read requests in flight (for small
    // files; a copy between servers goes through copyToPipe).
    QByteArray download(const QString& path, const CancelCheck& cancelled, const Progress& progress);
    // The same reads, written straight into a local file as they arrive (never the whole file in
    // memory): into a hidden file beside it, which takes the name in one rename when complete. A
    // failure or a cancel leaves nothing behind and the old file, if any, as it was. Returns the
    // file's size.
    qint64 downloadToFile(const QString& path, const QString& localPath, const CancelCheck& cancelled,
                          const Progress& progress);

    // The file read into `pipe` in order, as fast as the other end of the pipe takes it (the
    // source half of a copy between servers). Exactly the size the server gave at opening is
    // read: a file that grows or shrinks meanwhile fails with a text that says so. Waits on the
    // pipe as `wait` says. Returns the size.
    quint64 copyToPipe(const QString& path, SftpCopyPipe& pipe, const SftpCopyPipe::Wait& wait,
                       const CancelCheck& cancelled, const Progress& progress);

    // Where the replies of a download land (memory or a local file); defined in the .cpp.
    class ReadTarget;

    // The hidden name an upload to `path` writes to before it takes the final name.
    static QString stagingPathFor(const QString& path, const QString& unique);

    // Small requests for files such as ~/.ssh/authorized_keys, where the mode matters.
    //
    // The folder the server starts in (the user's home on OpenSSH), as an absolute path.
    QString homeFolder();
    // Links followed; a missing path gives `exists == false`, other failures throw.
    SftpPathInfo statPath(const QString& path);
    // The whole file, refused when it holds more than `maxBytes`.
    QByteArray readSmallFile(const QString& path, qint64 maxBytes);
    enum class AppendTarget { ExistingFile, NewFile };
    // Adds `data` at the end of the file. The server opens it in append mode, so whatever the
    // file held stays as it was even when the write fails half-way. NewFile creates it with
    // `permissions` and fails if it exists meanwhile.
    void appendToFile(const QString& path, const QByteArray& data, AppendTarget target, quint32 permissions = 0600);

private:
    [[noreturn]] void fail(const QString& what, const QString& path) const;
    qint64 writeChunkSize() const;
    qint64 writeAll(sftp_file file, const QString& path, qint64 total, const Source& source,
                    const CancelCheck& cancelled, const Progress& progress);
    // Gives the staged file the final name, replacing what is there.
    void commitStaged(const QString& staging, const QString& path);
    quint64 readAll(const QString& path, const CancelCheck& cancelled, const Progress& progress, ReadTarget& target);

    ssh_session m_session;
    SftpPtr m_sftp;
    quint32 m_readChunk;
    std::size_t m_readsInFlight;
};
