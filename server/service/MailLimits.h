#pragma once

#include "AttemptThrottle.h"

#include <cstdint>
#include <string>

namespace server {

class Store;

// How often anyone may make the server send a verification mail: registrations and requests for
// a new code, counted per client address (an IPv6 network by its /64) and per addressee, in the
// database like the sign-in counters so every instance on it counts the same requests. The first
// ones are free; after them each one starts a wait that doubles, and a quiet spell forgets them.
// (Each account also waits between two codes of its own: that cooldown is the store's.)
class MailLimits {
public:
    // `perAddress` requests from one address and `perAddressee` mails to one address cost nothing.
    MailLimits(Store& store, int perAddress, int perAddressee);

    // Refuses (429) while the client's address or the addressee has to wait.
    void check(const std::string& client, const std::string& correo, std::int64_t nowMs);
    // Every request that passed check() counts for the client's address, whether it mails or not.
    void requested(const std::string& client, std::int64_t nowMs);
    // A mail on its way to `correo`.
    void mailed(const std::string& correo, std::int64_t nowMs);

private:
    AttemptThrottle m_perAddress;
    AttemptThrottle m_perAddressee;
};

} // namespace server
