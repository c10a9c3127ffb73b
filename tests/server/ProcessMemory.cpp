/*
 * Searches another process's memory for a byte string, using the area list in /proc/<pid>/maps to
 * decide which addresses to read from /proc/<pid>/mem. The process is not paused, so the result
 * describes memory that may change during the search.
 */
#include "ProcessMemory.h"

#include <QFile>
#include <QList>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Larger areas are reservations (address sanitizer's shadow and allocator space), not data.
constexpr quint64 largestArea = 512ull << 20;
constexpr qint64 chunkBytes = 8 << 20;

} // namespace

// False means either not found or not readable, so a caller that relies on absence must also check
// `problem`, which is left untouched when reading worked.
bool ProcessMemory::contains(qint64 pid, const QByteArray& needle, QString* problem)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    const int mem = ::open(QStringLiteral("/proc/%1/mem").arg(pid).toLocal8Bit().constData(), O_RDONLY);
    if (!maps.open(QIODevice::ReadOnly) || mem < 0) {
        if (problem)
            *problem = QStringLiteral("cannot read the memory of process %1").arg(pid);
        if (mem >= 0)
            ::close(mem);
        return false;
    }
    bool found = false;
    qint64 readBytes = 0;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // A line starting "1000-3000 rw-p" gives start 0x1000 and end 0x3000, an area of 8192
        // bytes.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2 || !fields[1].startsWith('r'))
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        const quint64 start = range.value(0).toULongLong(nullptr, 16);
        const quint64 end = range.value(1).toULongLong(nullptr, 16);
        if (end <= start || end - start > largestArea || line.contains("[vvar]"))
            continue;
        QByteArray carried;
        for (quint64 at = start; at < end && !found; at += quint64(chunkBytes)) {
            QByteArray chunk(qint64(qMin<quint64>(quint64(chunkBytes), end - at)), Qt::Uninitialized);
            const ssize_t got = ::pread(mem, chunk.data(), std::size_t(chunk.size()), off_t(at));
            // A failed read gives up on this area only; the search goes on with the next one.
            if (got <= 0)
                break;
            chunk.truncate(got);
            readBytes += got;
            // A needle may straddle two chunks.
            const QByteArray window = carried + chunk;
            found = window.contains(needle);
            // With a 10-byte needle split 4 and 6 over two chunks, the 10 bytes kept here put it
            // whole into the next window.
            carried = chunk.right(needle.size());
        }
        if (found)
            break;
    }
    ::close(mem);
    if (readBytes == 0 && problem)
        *problem = QStringLiteral("nothing of process %1 could be read").arg(pid);
    return found;
}
