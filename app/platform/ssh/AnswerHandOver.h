#pragma once

#include "platform/ssh/SshSocket.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

// The hand-over of one answer from the UI thread to a connection's worker: the worker waits in
// wait() while the UI thread asks the user and then calls give(). An abort of the connection ends
// the wait without an answer, so a dialog nobody answers never keeps a thread alive.
template <typename T> class AnswerHandOver {
public:
    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_answer.reset();
    }

    void give(T answer)
    {
        {
            std::lock_guard lock(m_mutex);
            m_answer = std::move(answer);
        }
        m_changed.notify_all();
    }

    // Worker thread: blocks until give() (the answer, taken) or until the socket is aborted
    // (nullopt).
    std::optional<T> wait(const SshSocket& socket)
    {
        std::unique_lock lock(m_mutex);
        // abort() does not know about this wait, so look at the flag now and then.
        while (!m_answer && !socket.isAborted()) {
            m_changed.wait_for(lock, std::chrono::milliseconds(50));
        }
        if (socket.isAborted())
            return std::nullopt;
        return std::exchange(m_answer, std::nullopt);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<T> m_answer;
};
