#pragma once

#include <cstdint>

namespace server {

// Timing rules of sessions, verification codes and sign-in limits. The first three are set from
// the command line; the others keep these values.
struct AccountSettings {
    std::int64_t tokenTtlMs = 7LL * 24 * 3600 * 1000;
    std::int64_t codeTtlMs = 15LL * 60 * 1000;
    std::int64_t resendCooldownMs = 60LL * 1000;

    // However often a token is renewed, its session ends this long after the sign-in.
    std::int64_t sessionLifetimeMs = 30LL * 24 * 3600 * 1000;
    // A renewed token keeps working this long, for other windows that renew with it at once.
    std::int64_t renewGraceMs = 30LL * 1000;
    // An account that never gave its code renews its token this long after the sign-in only; then
    // it signs in again, and the client asks for the code.
    std::int64_t unverifiedRenewalMs = 24LL * 3600 * 1000;

    // Wrong codes an account may try (over all the codes it is sent) before it must wait; the wait
    // doubles with each spent budget, up to the longest.
    int maxCodeAttempts = 5;
    std::int64_t codeLockMs = 5LL * 60 * 1000;
    std::int64_t maxCodeLockMs = 24LL * 3600 * 1000;

    // Verification mails (registrations and new codes) free of any wait, per client address and
    // per addressee (MailLimits); set from the command line.
    int mailsPerAddress = 10;
    int mailsPerAddressee = 5;
};

} // namespace server
