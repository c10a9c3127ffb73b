#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

// The bytes of one copy from a server to another on their way between the two connections'
// threads: the source's worker puts them in as it reads, the destination's worker takes them out
// as it writes. The room is fixed, so a copy of any size holds at most this much in between; the
// faster side waits for the slower one. Either side may give up, and the other then stops with
// the reason. Shared by both workers and the UI thread (through a shared_ptr); every method is
// safe from any thread.
class SftpCopyPipe {
public:
    // How a side waits for the other: `stopped` is asked meanwhile (true ends the wait: the
    // transfer was cancelled or aborted); `idle` is told when the wait starts and ends, as the
    // side's connection is then waiting on us rather than on its server.
    struct Wait {
        std::function<bool()> stopped;
        std::function<void(bool)> idle;
    };
    enum class Side { None, Source, Destination };

    explicit SftpCopyPipe(qint64 capacity = 8 * 1024 * 1024);

    // --- source side ---
    // The source file is open; `size` is what the server says it holds (-1 when it does not say).
    void open(qint64 size);
    // Adds the bytes, waiting for room. False when the destination gave up (or the wait was stopped)
    // before all of them went in.
    bool put(const char* data, qint64 count, const Wait& wait);
    // Every byte is in: the destination may finish its file.
    void finish();

    // --- destination side ---
    // Up to `capacity` bytes, waiting for some; 0 at the end; -1 when the source failed or the wait
    // was stopped (with `error` set to the source's reason).
    qint64 take(char* buffer, qint64 capacity, QString* error, const Wait& wait);

    // Either side's failure: the other side stops with `reason`. The first one counts.
    void fail(Side side, const QString& reason);
    Side failedSide() const;

    // The size the source gave at opening; -1 until then or when it did not say.
    qint64 expectedSize() const;
    // Settles once the source has opened its file (with the size, or -1) or failed before that.
    QFuture<qint64> opened() { return m_opened.future(); }

private:
    template <typename Ready> bool waitFor(std::unique_lock<std::mutex>& lock, const Wait& wait, Ready ready);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<char> m_ring;
    qint64 m_head = 0; // next byte to take
    qint64 m_count = 0;
    bool m_finished = false;
    bool m_isOpen = false;
    qint64 m_size = -1;
    Side m_failed = Side::None;
    QString m_reason;
    QPromise<qint64> m_opened;
};
