#pragma once

#include "platform/ssh/SshHandles.h"

#include <atomic>
#include <thread>

// One jump host's part of a chain: the hop's signed-in session and its direct-tcpip channel to
// the next machine, pumped to one end of a local socket pair whose other end is the next
// session's descriptor. libssh cannot run a session over a channel (SSH_OPTIONS_FD wants a real
// descriptor) and its ProxyJump support runs its own connection and prompts outside our
// known_hosts and sign-in rules, so each hop gets a relay thread of its own. The hop's session is
// used by that thread only, from hand-over to the end.
class JumpRelay {
public:
    JumpRelay(SessionPtr session, ChannelPtr channel, int pairEnd);
    ~JumpRelay();
    JumpRelay(const JumpRelay&) = delete;
    JumpRelay& operator=(const JumpRelay&) = delete;

private:
    void pump();

    SessionPtr m_session;
    ChannelPtr m_channel;
    int m_pairEnd;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
