/*
 * Hashes and checks passwords with libsodium behind one gate. hash and verify each hold a Turn,
 * which counts the request in m_inside and then takes a semaphore slot, so requests beyond the
 * share fail at once and the others wait up to the deadline. verifyNothing passes the same gate
 * with a decoy hash made on first use.
 */
#include "PasswordHasher.h"

#include <sodium.h>

#include <algorithm>
#include <thread>

namespace server {

namespace {

int hashingShare(int workers)
{
    // The upper bound matches the semaphore's compile-time maximum of 64, since slotCount never
    // exceeds this share.
    return std::clamp(workers / 2, 1, 64);
}

int slotCount(int workers)
{
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::min(cores, hashingShare(workers));
}

} // namespace

// One running hash: a slot taken within the deadline, given back on leaving scope. Requests are
// counted from the moment they ask, running or waiting, against the hashing share.
class PasswordHasher::Turn {
public:
    explicit Turn(PasswordHasher& hasher) : m_hasher(hasher)
    {
        // With 16 workers on 4 cores the share is 8, so a ninth request finds 8 inside and is
        // refused. A throwing constructor gets no destructor call, so each failing path takes its
        // own count back.
        if (m_hasher.m_inside.fetch_add(1) >= m_hasher.m_slotCount + m_hasher.m_maxWaiting) {
            m_hasher.m_inside.fetch_sub(1);
            throw HasherBusy("too many password hashes asked for at once");
        }
        if (!m_hasher.m_slots.try_acquire_for(turnDeadline)) {
            m_hasher.m_inside.fetch_sub(1);
            throw HasherBusy("no turn for a password hash within the deadline");
        }
    }
    ~Turn()
    {
        m_hasher.m_slots.release();
        m_hasher.m_inside.fetch_sub(1);
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    PasswordHasher& m_hasher;
};

PasswordHasher::PasswordHasher(int workers)
    : m_slotCount(slotCount(workers)), m_maxWaiting(hashingShare(workers) - m_slotCount), m_slots(m_slotCount)
{
}

std::string PasswordHasher::hash(std::string_view password)
{
    Turn turn(*this);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return out;
}

bool PasswordHasher::verify(const std::string& storedHash, std::string_view password)
{
    Turn turn(*this);
    return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::verifyNothing(std::string_view password)
{
    // If hash throws, the flag stays unset and the next call tries again. Its turn is released
    // before verify asks for one.
    std::call_once(m_decoyOnce, [this] {
        unsigned char random[16];
        randombytes_buf(random, sizeof random);
        m_decoy = hash(std::string_view(reinterpret_cast<const char*>(random), sizeof random));
    });
    verify(m_decoy, password);
}

} // namespace server
