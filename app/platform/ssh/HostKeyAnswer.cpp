#include "platform/ssh/HostKeyAnswer.h"

#include "platform/ssh/SshSocket.h"

#include <chrono>

void HostKeyAnswer::reset()
{
    std::lock_guard lock(m_mutex);
    m_answer.reset();
}

void HostKeyAnswer::give(bool accepted)
{
    {
        std::lock_guard lock(m_mutex);
        m_answer = accepted;
    }
    m_changed.notify_all();
}

bool HostKeyAnswer::wait(const SshSocket& socket)
{
    std::unique_lock lock(m_mutex);
    // abort() does not know about this wait, so look at the flag now and then.
    while (!m_answer && !socket.isAborted()) {
        m_changed.wait_for(lock, std::chrono::milliseconds(50));
    }
    return m_answer.value_or(false) && !socket.isAborted();
}
