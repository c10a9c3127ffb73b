#pragma once

#include <mutex>
#include <semaphore>
#include <string>
#include <string_view>

namespace server {

// Argon2id password hashing (libsodium's interactive limits). Each hash takes 64 MiB and tens of
// milliseconds, so only a few run at once however many requests arrive together.
class PasswordHasher {
public:
    PasswordHasher();

    // Throws std::runtime_error when memory for the hash cannot be had.
    std::string hash(std::string_view password);
    bool verify(const std::string& storedHash, std::string_view password);
    // Spends the same effort as a real check, so an unknown address answers as slowly as a wrong
    // password.
    void verifyNothing(std::string_view password);

private:
    std::counting_semaphore<64> m_slots;
    std::once_flag m_decoyOnce;
    std::string m_decoy;
};

} // namespace server
