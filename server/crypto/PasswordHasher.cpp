#include "PasswordHasher.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace server {

namespace {

std::ptrdiff_t slotCount()
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<std::ptrdiff_t>(std::min(64u, cores * 2));
}

class SlotGuard {
public:
    explicit SlotGuard(std::counting_semaphore<64>& slots) : m_slots(slots) { m_slots.acquire(); }
    ~SlotGuard() { m_slots.release(); }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;

private:
    std::counting_semaphore<64>& m_slots;
};

} // namespace

PasswordHasher::PasswordHasher() : m_slots(slotCount()) {}

std::string PasswordHasher::hash(std::string_view password)
{
    SlotGuard slot(m_slots);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return out;
}

bool PasswordHasher::verify(const std::string& storedHash, std::string_view password)
{
    SlotGuard slot(m_slots);
    return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::verifyNothing(std::string_view password)
{
    std::call_once(m_decoyOnce, [this] {
        unsigned char random[16];
        randombytes_buf(random, sizeof random);
        m_decoy = hash(std::string_view(reinterpret_cast<const char*>(random), sizeof random));
    });
    verify(m_decoy, password);
}

} // namespace server
