#include "platform/ssh/SftpClient.h"

#include "platform/ssh/SftpCopyPipe.h"
#include "platform/ssh/SshError.h"
#include "platform/ssh/SshLog.h"
#include "platform/ssh/SshTexts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Reads: size of one request and how many are in flight at once. libssh 0.10 only offers
// asynchronous reads; a single synchronous read at a time would wait one round trip per chunk.
constexpr quint32 kReadChunk = 64 * 1024;
constexpr int kReadsInFlight = 64;
// Writes: libssh 0.10 has no asynchronous write, so each write waits for its status reply; large
// requests keep the number of round trips down. OpenSSH's server takes messages up to 256 KiB;
// others are only required to take 32 KiB.
constexpr qint64 kOpenSshWriteChunk = 192 * 1024;
constexpr qint64 kPortableWriteChunk = 32 * 1024;

// The benchmarks compare request sizes through these variables; the tests use them to make a
// real server answer reads short.
int tuning(const char* variable, int fallback, int lowest, int highest)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok ? qBound(lowest, value, highest) : fallback;
}
// Progress reports are spaced out; the last one always goes out.
constexpr qint64 kProgressIntervalMs = 50;

QByteArray remote(const QString& path)
{
    return path.toUtf8();
}

// A download lands in one large buffer that is written once, front to back. With 4 KiB pages
// every page costs a fault on first touch; huge pages cut that by 512 (a fifth of the download
// time on loopback). Only the 2 MiB-aligned inside of the buffer qualifies.
void preferHugePages(QByteArray& buffer)
{
    constexpr quintptr huge = 2 * 1024 * 1024;
    const auto begin = (reinterpret_cast<quintptr>(buffer.data()) + huge - 1) & ~(huge - 1);
    const auto end = (reinterpret_cast<quintptr>(buffer.data()) + static_cast<quintptr>(buffer.size())) & ~(huge - 1);
    if (end > begin) {
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
}

class ProgressThrottle {
public:
    explicit ProgressThrottle(const SftpClient::Progress& progress) : m_progress(progress) { m_clock.start(); }
    void report(qint64 done, qint64 total, bool force = false)
    {
        if (m_progress && (force || m_clock.elapsed() >= kProgressIntervalMs)) {
            m_progress(done, total);
            m_clock.restart();
        }
    }

private:
    const SftpClient::Progress& m_progress;
    QElapsedTimer m_clock;
};

} // namespace

SftpClient::SftpClient(ssh_session session)
    : m_session(session), m_sftp(sftp_new(session)),
      m_readChunk(static_cast<quint32>(tuning("SSHDESK_SFTP_READ_CHUNK", kReadChunk, 1024, 1024 * 1024))),
      m_readsInFlight(static_cast<std::size_t>(tuning("SSHDESK_SFTP_READS_IN_FLIGHT", kReadsInFlight, 1, 1024)))
{
    if (!m_sftp) {
        throw SshError(SshTexts::sftpFailed(QString::fromUtf8(ssh_get_error(session))), SshError::Kind::Channel);
    }
    if (sftp_init(m_sftp.get()) != SSH_OK) {
        const QString reason = QString::fromUtf8(ssh_get_error(session));
        m_sftp.reset();
        throw SshError(SshTexts::sftpFailed(reason), SshError::Kind::Channel);
    }
}

void SftpClient::fail(const QString& what, const QString& path) const
{
    if (ssh_is_connected(m_session) == 0) {
        throw SshError(SshTexts::connectionLost(QString::fromUtf8(ssh_get_error(m_session))),
                       SshError::Kind::ConnectionLost);
    }
    throw SshError(SshTexts::sftpRequestFailed(what, path, sftp_get_error(m_sftp.get()),
                                               QString::fromUtf8(ssh_get_error(m_session))),
                   SshError::Kind::Sftp);
}

qint64 SftpClient::writeChunkSize() const
{
    if (const int forced = tuning("SSHDESK_SFTP_WRITE_CHUNK", 0, 1024, 255 * 1024); forced > 0) {
        return forced;
    }
    // The OpenSSH server announces extensions named "...@openssh.com".
    const unsigned count = sftp_extensions_get_count(m_sftp.get());
    for (unsigned i = 0; i < count; ++i) {
        const char* name = sftp_extensions_get_name(m_sftp.get(), i);
        if (name && QByteArray(name).endsWith("@openssh.com")) {
            return kOpenSshWriteChunk;
        }
    }
    return kPortableWriteChunk;
}

SftpEntryList SftpClient::listDirectory(const QString& path)
{
    const SftpDirPtr dir(sftp_opendir(m_sftp.get(), remote(path).constData()));
    if (!dir) {
        fail(QStringLiteral("No se pudo abrir la carpeta"), path);
    }
    SftpEntryList entries;
    while (entries.size() <= sftpListingLimit) {
        const SftpAttributesPtr attributes(sftp_readdir(m_sftp.get(), dir.get()));
        if (!attributes) {
            break;
        }
        entries.append({QString::fromUtf8(attributes->name), QString::fromUtf8(attributes->longname)});
    }
    if (entries.size() <= sftpListingLimit && !sftp_dir_eof(dir.get())) {
        fail(QStringLiteral("No se pudo leer la carpeta"), path);
    }
    return entries;
}

QString SftpClient::readLink(const QString& path)
{
    const LibsshCharPtr target(sftp_readlink(m_sftp.get(), remote(path).constData()));
    if (!target) {
        fail(QStringLiteral("No se pudo leer el enlace"), path);
    }
    return QString::fromUtf8(target.get());
}

void SftpClient::makeDirectory(const QString& path, quint32 permissions)
{
    if (sftp_mkdir(m_sftp.get(), remote(path).constData(), permissions) != SSH_OK) {
        fail(QStringLiteral("No se pudo crear la carpeta"), path);
    }
}

void SftpClient::removeFile(const QString& path)
{
    if (sftp_unlink(m_sftp.get(), remote(path).constData()) != SSH_OK) {
        fail(QStringLiteral("No se pudo eliminar"), path);
    }
}

void SftpClient::createFile(const QString& path)
{
    const SftpFilePtr file(sftp_open(m_sftp.get(), remote(path).constData(), O_WRONLY | O_CREAT, 0666));
    if (!file) {
        fail(QStringLiteral("No se pudo crear el archivo"), path);
    }
}

QString SftpClient::stagingPathFor(const QString& path, const QString& unique)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    return folder + QLatin1Char('.') + name + QLatin1Char('.') + unique + QStringLiteral(".part");
}

qint64 SftpClient::upload(const QString& path, qint64 total, const Source& source, const CancelCheck& cancelled,
                          const Progress& progress)
{
    if (cancelled && cancelled()) {
        throw SshError(SshTexts::transferCancelled(), SshError::Kind::Cancelled);
    }
    // A link is written through, as before: replacing it by a file would change what it is.
    const SftpAttributesPtr existing(sftp_lstat(m_sftp.get(), remote(path).constData()));
    const bool isLink = existing && existing->type == SSH_FILEXFER_TYPE_SYMLINK;
    const QString staging =
        stagingPathFor(path, QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFull, 16));
    SftpFilePtr file;
    QString written = path;
    if (!isLink && !path.endsWith(QLatin1Char('/'))) {
        file.reset(sftp_open(m_sftp.get(), remote(staging).constData(), O_WRONLY | O_CREAT | O_EXCL, 0666));
        if (file) {
            written = staging;
        }
    }
    // A folder where a new file cannot be made may still let an existing file be rewritten.
    if (!file) {
        file.reset(sftp_open(m_sftp.get(), remote(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
    }
    if (!file) {
        fail(QStringLiteral("No se pudo abrir para escribir"), path);
    }
    try {
        const qint64 done = writeAll(file.get(), path, total, source, cancelled, progress);
        // The close reply is the server's last word on the data: a failure there is a failed upload.
        if (sftp_close(file.release()) != SSH_OK) {
            fail(QStringLiteral("No se pudo cerrar"), path);
        }
        if (written == staging) {
            commitStaged(staging, path);
        }
        return done;
    } catch (const SshError&) {
        file.reset();
        // Whatever was written is incomplete; when the channel still works, take it away (a file
        // written in place is already truncated, so a partial copy is worse than none).
        if (!isLink && ssh_is_connected(m_session) != 0) {
            sftp_unlink(m_sftp.get(), remote(written).constData());
        }
        throw;
    }
}

qint64 SftpClient::writeAll(sftp_file file, const QString& path, qint64 total, const Source& source,
                            const CancelCheck& cancelled, const Progress& progress)
{
    const qint64 chunkSize = writeChunkSize();
    std::vector<char> buffer(static_cast<std::size_t>(chunkSize));
    ProgressThrottle throttle(progress);
    QElapsedTimer clock;
    clock.start();
    qint64 done = 0;
    throttle.report(0, total, true);
    while (true) {
        if (cancelled && cancelled()) {
            throw SshError(SshTexts::transferCancelled(), SshError::Kind::Cancelled);
        }
        QString readError;
        const qint64 n = source(buffer.data(), chunkSize, &readError);
        if (n < 0) {
            throw SshError(readError, SshError::Kind::LocalFile);
        }
        if (n == 0) {
            break;
        }
        qint64 offset = 0;
        while (offset < n) {
            const ssize_t written = sftp_write(file, buffer.data() + offset, static_cast<size_t>(n - offset));
            if (written <= 0) {
                fail(QStringLiteral("No se pudo escribir"), path);
            }
            offset += written;
        }
        done += n;
        throttle.report(done, total);
    }
    throttle.report(done, total, true);
    qCInfo(lcSsh) << "upload of" << done << "bytes to" << path << "in" << clock.elapsed() << "ms";
    return done;
}

void SftpClient::commitStaged(const QString& staging, const QString& path)
{
    const QByteArray from = remote(staging);
    const QByteArray to = remote(path);
    // The new file keeps the permissions of the one it replaces; a new one keeps those it was
    // created with (0666 less the server's umask, as a plain create gives).
    const SftpAttributesPtr old(sftp_stat(m_sftp.get(), to.constData()));
    if (old && old->type == SSH_FILEXFER_TYPE_REGULAR) {
        sftp_chmod(m_sftp.get(), from.constData(), old->permissions & 07777);
    }
    if (sftp_rename(m_sftp.get(), from.constData(), to.constData()) == SSH_OK) {
        return;
    }
    // Version 3 servers refuse to rename onto an existing file: make room first.
    if (old && sftp_unlink(m_sftp.get(), to.constData()) == SSH_OK &&
        sftp_rename(m_sftp.get(), from.constData(), to.constData()) == SSH_OK) {
        return;
    }
    fail(QStringLiteral("No se pudo reemplazar"), path);
}

// Where the replies of a download land. bufferFor() gives the memory a reply of `length` bytes at
// `offset` is read into; stored() is told how much of it arrived.
class SftpClient::ReadTarget {
public:
    virtual ~ReadTarget() = default;
    // The file is open: the size it had then, when the server says.
    virtual void opened(std::optional<quint64>) {}
    virtual char* bufferFor(quint64 offset, quint32 length) = 0;
    virtual void stored(quint64 offset, qint64 count) = 0;
    virtual void finish(quint64 size) = 0;
};

namespace {

class MemoryTarget : public SftpClient::ReadTarget {
public:
    explicit MemoryTarget(quint32 chunk) : m_chunk(chunk) {}
    // The size is the server's word, not a promise: the buffer is made ready for it only up to a
    // bound, and grows with the bytes that really come.
    void opened(std::optional<quint64> size) override
    {
        constexpr quint64 trusted = 256 * 1024 * 1024;
        if (size) {
            m_data.resize(static_cast<qsizetype>(std::min(*size, trusted) + m_chunk));
            preferHugePages(m_data);
        }
    }
    char* bufferFor(quint64 offset, quint32 length) override
    {
        const quint64 needed = offset + length;
        if (static_cast<quint64>(m_data.size()) < needed) {
            m_data.resize(static_cast<qsizetype>(std::max<quint64>(needed, static_cast<quint64>(m_data.size()) * 2)));
            preferHugePages(m_data);
        }
        return m_data.data() + offset;
    }
    void stored(quint64, qint64) override {}
    void finish(quint64 size) override { m_data.resize(static_cast<qsizetype>(size)); }
    QByteArray take() { return std::move(m_data); }

private:
    quint32 m_chunk;
    QByteArray m_data;
};

// Writes each reply at its offset into a hidden file beside the target, which takes the target's
// name in one rename once complete (replacing what was there). Until then the target is untouched;
// a failure or a cancel removes the hidden file. No sync to disk before the rename: the data is
// as safe as any ordinary write, and a sync of a large file costs seconds of waiting.
class FileTarget : public SftpClient::ReadTarget {
public:
    FileTarget(const QString& localPath, quint32 chunk) : m_path(localPath), m_buffer(chunk)
    {
        const QFileInfo info(localPath);
        // A fresh name each attempt; O_EXCL keeps us off anything that is already there.
        for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
            m_part = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
                                       QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFull, 16) +
                                       QStringLiteral(".part"));
            m_fd = ::open(m_part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST) {
                break;
            }
        }
        if (m_fd < 0) {
            failed(errno);
        }
    }
    ~FileTarget() override
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        if (!m_committed && !m_part.isEmpty()) {
            ::unlink(m_part.constData());
        }
    }
    FileTarget(const FileTarget&) = delete;
    FileTarget& operator=(const FileTarget&) = delete;

    char* bufferFor(quint64, quint32 length) override
    {
        if (m_buffer.size() < length) {
            m_buffer.resize(length);
        }
        return m_buffer.data();
    }
    void stored(quint64 offset, qint64 count) override
    {
        // Replies land at their own offsets: a re-asked tail may come after later chunks.
        qint64 done = 0;
        while (done < count) {
            const ssize_t n = ::pwrite(m_fd, m_buffer.data() + done, static_cast<size_t>(count - done),
                                       static_cast<off_t>(offset) + done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                failed(n < 0 ? errno : ENOSPC);
            }
            done += n;
        }
    }
    void finish(quint64 size) override
    {
        if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0) {
            failed(errno);
        }
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0) {
            failed(errno);
        }
        if (::rename(m_part.constData(), QFile::encodeName(m_path).constData()) != 0) {
            failed(errno);
        }
        m_committed = true;
    }

private:
    [[noreturn]] void failed(int error) const
    {
        throw SshError(SshTexts::localFileUnwritable(m_path, qt_error_string(error)), SshError::Kind::LocalFile);
    }

    QString m_path;
    QByteArray m_part;
    int m_fd = -1;
    bool m_committed = false;
    std::vector<char> m_buffer;
};

// Hands the replies to a copy's pipe in file order: a reply that comes before the ones in front
// of it (a re-asked tail arrives after later chunks) waits here, so at most the requests in
// flight are held. The size the server gave at opening is the size copied: a file that turns out
// longer or shorter fails the copy with a text that says so, and the destination never hears
// that the bytes are complete.
class PipeTarget : public SftpClient::ReadTarget {
public:
    PipeTarget(SftpCopyPipe& pipe, QString path, SftpCopyPipe::Wait wait)
        : m_pipe(pipe), m_path(std::move(path)), m_wait(std::move(wait))
    {
    }

    void opened(std::optional<quint64> size) override
    {
        m_expected = size;
        m_pipe.open(size ? static_cast<qint64>(*size) : -1);
    }
    char* bufferFor(quint64, quint32 length) override
    {
        if (m_spare.empty()) {
            m_current.resize(length);
        } else {
            m_current = std::move(m_spare.back());
            m_spare.pop_back();
            m_current.resize(length);
        }
        return m_current.data();
    }
    void stored(quint64 offset, qint64 count) override
    {
        if (m_expected && offset + static_cast<quint64>(count) > *m_expected) {
            throw SshError(SshTexts::copySourceGrew(m_path, *m_expected), SshError::Kind::Sftp);
        }
        m_current.resize(static_cast<std::size_t>(count));
        m_waiting.emplace(offset, std::move(m_current));
        m_current = {};
        for (auto next = m_waiting.begin(); next != m_waiting.end() && next->first == m_next;
             next = m_waiting.begin()) {
            if (!m_pipe.put(next->second.data(), static_cast<qint64>(next->second.size()), m_wait)) {
                throw SshError(SshTexts::transferCancelled(), SshError::Kind::Cancelled);
            }
            m_next += next->second.size();
            m_spare.push_back(std::move(next->second));
            m_waiting.erase(next);
        }
    }
    void finish(quint64 size) override
    {
        if (m_expected && size != *m_expected) {
            throw SshError(SshTexts::copySourceShrank(m_path, *m_expected, size), SshError::Kind::Sftp);
        }
        m_pipe.finish();
    }

private:
    SftpCopyPipe& m_pipe;
    QString m_path;
    SftpCopyPipe::Wait m_wait;
    std::optional<quint64> m_expected;
    quint64 m_next = 0;
    std::vector<char> m_current;
    std::map<quint64, std::vector<char>> m_waiting;
    std::vector<std::vector<char>> m_spare;
};

} // namespace

QByteArray SftpClient::download(const QString& path, const CancelCheck& cancelled, const Progress& progress)
{
    MemoryTarget target(m_readChunk);
    readAll(path, cancelled, progress, target);
    return target.take();
}

qint64 SftpClient::downloadToFile(const QString& path, const QString& localPath, const CancelCheck& cancelled,
                                  const Progress& progress)
{
    if (cancelled && cancelled()) {
        throw SshError(SshTexts::transferCancelled(), SshError::Kind::Cancelled);
    }
    FileTarget target(localPath, m_readChunk);
    return static_cast<qint64>(readAll(path, cancelled, progress, target));
}

quint64 SftpClient::copyToPipe(const QString& path, SftpCopyPipe& pipe, const SftpCopyPipe::Wait& wait,
                               const CancelCheck& cancelled, const Progress& progress)
{
    if (cancelled && cancelled()) {
        throw SshError(SshTexts::transferCancelled(), SshError::Kind::Cancelled);
    }
    PipeTarget target(pipe, path, wait);
    return readAll(path, cancelled, progress, target);
}

quint64 SftpClient::readAll(const QString& path, const CancelCheck& cancelled, const Progress& progress,
                            ReadTarget& target)
{
    SftpFilePtr file(sftp_open(m_sftp.get(), remote(path).constData(), O_RDONLY, 0));
    if (!file) {
        fail(QStringLiteral("No se pudo abrir"), path);
    }
    const SftpAttributesPtr attributes(sftp_fstat(file.get()));
    const bool sizeKnown = attributes && (attributes->flags & SSH_FILEXFER_ATTR_SIZE) != 0;
    const quint64 expected = sizeKnown ? attributes->size : 0;
    target.opened(sizeKnown ? std::optional<quint64>(expected) : std::nullopt);

    // Requests go out at explicit offsets. A reply may carry less than asked (servers cap their
    // reads); the missing tail of such a request is asked for again. A reply of no data marks the
    // end of the file at that offset. With a known size, requests stop at that size but one
    // beyond it, which confirms the end (or finds that the file grew meanwhile).
    struct Request {
        int id;
        quint64 offset;
        quint32 length;
    };
    std::deque<Request> inFlight;
    quint64 nextOffset = 0;
    quint64 endOffset = UINT64_MAX; // lowest offset answered with end-of-file
    quint64 received = 0;

    auto send = [&](quint64 offset, quint32 length) {
        sftp_seek64(file.get(), offset);
        const int id = sftp_async_read_begin(file.get(), length);
        if (id < 0) {
            fail(QStringLiteral("No se pudo leer"), path);
        }
        inFlight.push_back({id, offset, length});
    };
    bool grew = false; // data came from beyond the size the file had when opened
    auto refill = [&] {
        while (inFlight.size() < m_readsInFlight && nextOffset < endOffset &&
               (!sizeKnown || nextOffset <= expected || grew)) {
            send(nextOffset, m_readChunk);
            nextOffset += m_readChunk;
        }
    };
    // libssh marks the whole file at end after one end-of-file reply and from then on answers 0
    // without looking at the reply asked for. Our replies come for scattered offsets (a re-asked
    // tail arrives after later chunks), so each one is looked at for itself.
    auto collect = [&](const Request& r, char* into) {
        file->eof = 0;
        return sftp_async_read(file.get(), into, r.length, static_cast<uint32_t>(r.id));
    };
    // Replies of requests given up on must still be collected, or libssh keeps them queued.
    auto drain = [&] {
        std::vector<char> scratch(m_readChunk);
        for (const Request& r : inFlight) {
            collect(r, scratch.data());
        }
        inFlight.clear();
    };

    ProgressThrottle throttle(progress);
    QElapsedTimer clock;
    clock.start();
    throttle.report(0, static_cast<qint64>(expected), true);
    refill();
    while (!inFlight.empty()) {
        const Request r = inFlight.front();
        inFlight.pop_front();
        const int n = collect(r, target.bufferFor(r.offset, r.length));
        if (n < 0) {
            inFlight.clear();
            fail(QStringLiteral("No se pudo leer"), path);
        }
        if (n == 0) {
            endOffset = std::min(endOffset, r.offset);
        } else {
            try {
                target.stored(r.offset, n);
            } catch (const SshError&) {
                drain();
                throw;
            }
            received += static_cast<quint64>(n);
            grew = grew || r.offset + static_cast<quint64>(n) > expected;
            if (static_cast<quint32>(n) < r.length && r.offset + n < endOffset) {
                send(r.offset + static_cast<quint64>(n), r.length - static_cast<quint32>(n));
            }
        }
        throttle.report(static_cast<qint64>(received), static_cast<qint64>(expected));
        if (cancelled && cancelled()) {
            drain();
            throw SshError(SshTexts::transferCancelled(), SshError::Kind::Cancelled);
        }
        refill();
    }
    const quint64 size = endOffset == UINT64_MAX ? received : endOffset;
    target.finish(size);
    throttle.report(static_cast<qint64>(size), static_cast<qint64>(size), true);
    qCInfo(lcSsh) << "download of" << size << "bytes from" << path << "in" << clock.elapsed() << "ms";
    return size;
}

QString SftpClient::homeFolder()
{
    char* resolved = sftp_canonicalize_path(m_sftp.get(), ".");
    if (!resolved) {
        fail(QStringLiteral("No se pudo leer la carpeta personal"), QStringLiteral("."));
    }
    const LibsshCharPtr owner(resolved);
    return QString::fromUtf8(resolved);
}

SftpPathInfo SftpClient::statPath(const QString& path)
{
    const SftpAttributesPtr attributes(sftp_stat(m_sftp.get(), remote(path).constData()));
    SftpPathInfo info;
    if (!attributes) {
        if (sftp_get_error(m_sftp.get()) == SSH_FX_NO_SUCH_FILE) {
            return info;
        }
        fail(QStringLiteral("No se pudo consultar"), path);
    }
    info.exists = true;
    info.isDirectory = attributes->type == SSH_FILEXFER_TYPE_DIRECTORY;
    info.isRegularFile = attributes->type == SSH_FILEXFER_TYPE_REGULAR;
    info.permissions = attributes->permissions & 07777;
    info.size = attributes->size;
    return info;
}

QByteArray SftpClient::readSmallFile(const QString& path, qint64 maxBytes)
{
    const SftpFilePtr file(sftp_open(m_sftp.get(), remote(path).constData(), O_RDONLY, 0));
    if (!file) {
        fail(QStringLiteral("No se pudo abrir"), path);
    }
    QByteArray content;
    char buffer[16 * 1024];
    while (true) {
        const ssize_t n = sftp_read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            fail(QStringLiteral("No se pudo leer"), path);
        }
        if (n == 0) {
            return content;
        }
        if (content.size() + n > maxBytes) {
            throw SshError(
                QStringLiteral("El archivo %1 es demasiado grande (más de %2 bytes)").arg(path).arg(maxBytes),
                SshError::Kind::Sftp);
        }
        content.append(buffer, n);
    }
}

void SftpClient::appendToFile(const QString& path, const QByteArray& data, AppendTarget target, quint32 permissions)
{
    const int flags = O_WRONLY | O_APPEND | (target == AppendTarget::NewFile ? O_CREAT | O_EXCL : 0);
    const SftpFilePtr file(sftp_open(m_sftp.get(), remote(path).constData(), flags, permissions));
    if (!file) {
        fail(QStringLiteral("No se pudo abrir"), path);
    }
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = sftp_write(file.get(), data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n <= 0) {
            fail(QStringLiteral("No se pudo escribir"), path);
        }
        done += n;
    }
}
