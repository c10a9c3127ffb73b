#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>

class SshSocket;

// The hand-over of the user's answer about an unknown host key: the worker thread waits in
// wait() while the UI thread asks and then calls give(). An abort of the connection ends the
// wait with a refusal, so a dialog nobody answers never keeps a thread alive.
class HostKeyAnswer {
public:
    void reset();
    void give(bool accepted);
    // Worker thread: blocks until give() or until the socket is aborted (-> false).
    bool wait(const SshSocket& socket);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<bool> m_answer;
};
