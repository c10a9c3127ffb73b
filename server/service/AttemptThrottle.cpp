/*
 * Keeps one stored counter per scope and key. Callers ask waitMs before an attempt and report its
 * outcome with failed or succeeded; failed does not look at the wait itself. Success deletes the
 * counter, so the next failure counts as the first.
 */
#include "AttemptThrottle.h"

#include "store/Store.h"

#include <algorithm>

namespace server {

AttemptThrottle::AttemptThrottle(Store& store, std::string scope, Rule rule)
    : m_store(store), m_scope(std::move(scope)), m_rule(rule)
{
}

std::int64_t AttemptThrottle::waitMs(const std::string& key, std::int64_t nowMs)
{
    const auto attempts = m_store.attempts(storedKey(key));
    // A lock that has already run out gives a negative difference, which counts as no wait.
    return attempts ? std::max<std::int64_t>(0, attempts->lockedUntilMs - nowMs) : 0;
}

void AttemptThrottle::failed(const std::string& key, std::int64_t nowMs)
{
    const auto transaction = m_store.begin();
    // Keys quiet for long enough go, so a spray of made-up addresses leaves nothing lasting.
    transaction->deleteQuietAttempts(nowMs);
    const auto earlier = transaction->lockAttempts(storedKey(key));
    std::int64_t failures = 0;
    if (earlier && nowMs - earlier->lastFailureMs <= m_rule.forgetAfterMs) {
        failures = earlier->failures;
    }
    ++failures;
    // With 5 free failures, 30 s and a 5 min cap, the fourth failure gives 0, the fifth 30 s, the
    // sixth 60 s and the ninth 5 min.
    const std::int64_t wait = m_rule.waitAfter(failures);
    transaction->putAttempts(storedKey(key),
                             AttemptRecord{failures, wait > 0 ? nowMs + wait : 0, nowMs, nowMs + m_rule.forgetAfterMs});
    transaction->commit();
}

void AttemptThrottle::succeeded(const std::string& key)
{
    m_store.deleteAttempts(storedKey(key));
}

} // namespace server
