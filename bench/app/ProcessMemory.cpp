/*
 * Reads text files under /proc and glibc's malloc statistics and turns them into numbers. The
 * per-process memory figures go through fieldNumber(), which finds one labelled line, and the
 * parent links behind withDescendants() come from the same helper. Nothing is cached, so a call
 * shows the processes as they are at that moment.
 */
#include "ProcessMemory.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <cstdio>
#include <cstdlib>

#include <malloc.h>

namespace {

qint64 fieldNumber(const QString& path, const QByteArray& field)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // For "VmRSS:" the line "VmRSS:   5120 kB" is cut to "5120 kB" and gives 5120. A missing
        // file or field gives -1, as for a process that has ended.
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

namespace ProcessMemory {

qint64 residentKib(pid_t pid)
{
    return fieldNumber(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS:");
}

qint64 residentAnonymousKib(pid_t pid)
{
    return fieldNumber(QStringLiteral("/proc/%1/status").arg(pid), "RssAnon:");
}

qint64 residentFileKib(pid_t pid)
{
    return fieldNumber(QStringLiteral("/proc/%1/status").arg(pid), "RssFile:");
}

qint64 proportionalKib(pid_t pid)
{
    return fieldNumber(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), "Pss:");
}

Heap ownHeap()
{
    Heap heap;
    const struct mallinfo2 info = mallinfo2();
    // hblkhd adds the blocks malloc mapped on their own, which uordblks leaves out.
    heap.inUseKib = qint64((info.uordblks + info.hblkhd) / 1024);
    heap.heldFreeKib = qint64(info.fordblks / 1024);
    char* text = nullptr;
    size_t size = 0;
    if (FILE* out = open_memstream(&text, &size)) {
        malloc_info(0, out);
        // fclose brings text and size up to date; the buffer is then the caller's to free.
        std::fclose(out);
        heap.arenas = int(QByteArray(text, qsizetype(size)).count("<heap nr="));
        std::free(text);
    }
    return heap;
}

QString commandName(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().trimmed()) : QString();
}

QList<pid_t> withDescendants(pid_t pid)
{
    QHash<pid_t, QList<pid_t>> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const pid_t child = pid_t(entry.toInt(&isPid));
        if (!isPid)
            continue;
        const qint64 parent = fieldNumber(QStringLiteral("/proc/%1/status").arg(child), "PPid:");
        if (parent > 0)
            children[pid_t(parent)] << child;
    }
    QList<pid_t> all{pid};
    // The list grows while it is walked: if 10 started 11 and 12, and 11 started 13, it becomes
    // 10, 11, 12, 13.
    for (int i = 0; i < all.size(); ++i)
        all << children.value(all[i]);
    return all;
}

} // namespace ProcessMemory
