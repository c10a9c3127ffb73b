/*
 * A fixed ring of bytes passed between two threads under one mutex and one condition variable. The
 * source calls open(), put() until done, then finish(); the destination calls take() until it
 * returns 0. Each change to the ring, the end mark or the failure wakes the waiting side. The
 * first fail() wins and ends both sides' calls, and it also settles the opened() future if open()
 * never ran.
 */
#include "platform/ssh/SftpCopyPipe.h"

#include "platform/ssh/SshError.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// How often a waiting side looks at its stop check: a cancel reaches a worker as a flag, not as
// a wake-up.
constexpr std::chrono::milliseconds kStopPoll{20};

} // namespace

SftpCopyPipe::SftpCopyPipe(qint64 capacity) : m_ring(static_cast<std::size_t>(capacity))
{
    m_opened.start();
}

// Returns true once `ready` holds and false when stopped. Both callbacks run with m_mutex held, so
// they must not call this pipe, which would deadlock.
template <typename Ready> bool SftpCopyPipe::waitFor(std::unique_lock<std::mutex>& lock, const Wait& wait, Ready ready)
{
    if (ready())
        return true;
    if (wait.idle)
        wait.idle(true);
    bool stopped = false;
    while (!ready() && !(stopped = wait.stopped && wait.stopped()))
        m_changed.wait_for(lock, kStopPoll);
    if (wait.idle)
        wait.idle(false);
    return !stopped;
}

void SftpCopyPipe::open(qint64 size)
{
    std::lock_guard lock(m_mutex);
    if (m_isOpen || m_failed != Side::None)
        return;
    m_isOpen = true;
    m_size = size;
    m_opened.addResult(size);
    m_opened.finish();
}

bool SftpCopyPipe::put(const char* data, qint64 count, const Wait& wait)
{
    const auto capacity = static_cast<qint64>(m_ring.size());
    std::unique_lock lock(m_mutex);
    while (count > 0) {
        if (!waitFor(lock, wait, [&] { return m_failed != Side::None || m_count < capacity; }) ||
            m_failed != Side::None)
            return false;
        const qint64 tail = (m_head + m_count) % capacity;
        // The copy stops at the ring's end and the loop wraps. With capacity 10, head 7, count 2
        // and 5 bytes to add, tail is 9: 1 byte goes in, then 4 at index 0.
        const qint64 n = std::min({count, capacity - m_count, capacity - tail});
        std::memcpy(m_ring.data() + tail, data, static_cast<std::size_t>(n));
        m_count += n;
        data += n;
        count -= n;
        m_changed.notify_all();
    }
    return true;
}

void SftpCopyPipe::finish()
{
    std::lock_guard lock(m_mutex);
    m_finished = true;
    m_changed.notify_all();
}

qint64 SftpCopyPipe::take(char* buffer, qint64 capacity, QString* error, const Wait& wait)
{
    const auto room = static_cast<qint64>(m_ring.size());
    std::unique_lock lock(m_mutex);
    if (!waitFor(lock, wait, [&] { return m_failed != Side::None || m_count > 0 || m_finished; })) {
        // The destination's own cancel: its caller throws the cancellation itself.
        *error = QString();
        return -1;
    }
    if (m_failed != Side::None) {
        *error = m_reason;
        return -1;
    }
    // Empty without a failure means finished, so bytes left at finish() are still delivered first.
    if (m_count == 0)
        return 0;
    const qint64 n = std::min({capacity, m_count, room - m_head});
    std::memcpy(buffer, m_ring.data() + m_head, static_cast<std::size_t>(n));
    m_head = (m_head + n) % room;
    m_count -= n;
    m_changed.notify_all();
    return n;
}

void SftpCopyPipe::fail(Side side, const QString& reason)
{
    std::lock_guard lock(m_mutex);
    if (m_failed != Side::None)
        return;
    m_failed = side;
    m_reason = reason;
    if (!m_isOpen) {
        m_opened.setException(SshError(reason));
        m_opened.finish();
        // Keeps a late open() from settling the promise twice.
        m_isOpen = true;
    }
    m_changed.notify_all();
}

SftpCopyPipe::Side SftpCopyPipe::failedSide() const
{
    std::lock_guard lock(m_mutex);
    return m_failed;
}

qint64 SftpCopyPipe::expectedSize() const
{
    std::lock_guard lock(m_mutex);
    return m_size;
}
