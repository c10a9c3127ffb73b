#pragma once

#include <QString>

#include <atomic>
#include <mutex>

// The TCP connection under one SSH session, plus the means to end it from any thread.
//
// libssh calls block (key exchange, authentication, SFTP requests), and a blocked call cannot be
// told to stop. So we open the socket ourselves and give libssh a duplicate of it: abort() shuts
// the socket down from whatever thread calls it, which wakes every blocking libssh call with an
// error, and our own descriptor stays valid (no reuse of the number by another open) until the
// worker closes it. Shared between the UI-side handle and the worker thread.
class SshSocket {
public:
    SshSocket() = default;
    ~SshSocket();
    SshSocket(const SshSocket&) = delete;
    SshSocket& operator=(const SshSocket&) = delete;

    // Worker thread: resolves the host and connects, trying each address in turn. Throws SshError
    // with a readable text on failure or when aborted meanwhile. No time limit of our own.
    void connectTo(const QString& host, quint16 port);

    // Worker thread: a new descriptor for the same connection, for libssh to own and close.
    int duplicateForLibssh() const;
    int fd() const { return m_fd; }

    // Any thread: stop everything on this connection now.
    void abort();
    bool isAborted() const { return m_aborted.load(); }

    // Worker thread: a request on the established connection is under way inside libssh, or over.
    // Such a call blocks the worker, so its keep-alives cannot go out meanwhile.
    void setWaiting(bool waiting) { m_waiting.store(waiting); }
    // Any thread: while a request is under way and nothing at all has come in for silentMs or
    // more, shuts the connection down as abort() does (the blocked call wakes with an error) and
    // remembers why. A server that froze mid-request would otherwise hold the request forever.
    bool shutDownIfSilent(int silentMs);
    bool wentSilent() const { return m_silent.load(); }

    // Worker thread: closes fd if it is still a duplicate of this socket. libssh 0.10 leaves a
    // descriptor it was given open after ssh_disconnect() (ssh_free() alone would close it, but
    // then the server gets no disconnect message); comparing with our own, still open
    // descriptor makes sure a number meanwhile reused by someone else is left alone.
    void closeDuplicate(int fd);
    // Worker thread: closes our descriptor.
    void close();

private:
    int connectOne(const void* address, unsigned addressLength, int family, QString* error);

    std::atomic<bool> m_aborted{false};
    std::atomic<bool> m_waiting{false};
    std::atomic<bool> m_silent{false};
    mutable std::mutex m_mutex; // guards m_fd against close() racing abort()
    int m_fd = -1;
};
