#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <string_view>

namespace server {

// Too many hashes were asked for at once: the request should be answered "try again" rather
// than wait on.
class HasherBusy : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Argon2id password hashing (libsodium's interactive limits). Each hash takes 64 MiB and tens of
// milliseconds, so only a few run at once however many requests arrive together. A request does
// not wait for a turn for ever, nor do many wait at once: otherwise a burst of sign-ins parks every
// HTTP worker here and routes that hash nothing get no answer.
class PasswordHasher {
public:
    // `workers` is how many requests the server runs at once: hashing (running or waiting for a
    // turn) may take half of them, at least one, so the other half is always free for the routes
    // that hash nothing.
    explicit PasswordHasher(int workers);

    // Throws HasherBusy when no turn came within the deadline or too many already wait, and
    // std::runtime_error when memory for the hash cannot be had.
    std::string hash(std::string_view password);
    bool verify(const std::string& storedHash, std::string_view password);
    // Spends the same effort as a real check, so an unknown address answers as slowly as a wrong
    // password.
    void verifyNothing(std::string_view password);

    // Hashes running at once (one per core, within the share), requests allowed to wait for a
    // turn (the rest of the share), and how long one waits before it is turned away.
    int concurrentHashes() const { return m_slotCount; }
    int maxWaiting() const { return m_maxWaiting; }
    static constexpr std::chrono::milliseconds turnDeadline{3000};

private:
    class Turn;

    int m_slotCount;
    int m_maxWaiting;
    std::counting_semaphore<64> m_slots;
    std::atomic<int> m_inside{0};
    std::once_flag m_decoyOnce;
    std::string m_decoy;
};

} // namespace server
