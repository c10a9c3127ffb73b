#pragma once

#include <stdexcept>
#include <string>

namespace server {

// A failed PostgreSQL call. The message is the server's primary text (never its DETAIL, which may
// quote stored values) so it is safe to log; `state()` is the five-character SQLSTATE.
class PgError : public std::runtime_error {
public:
    PgError(std::string state, const std::string& what) : std::runtime_error(what), m_state(std::move(state)) {}

    const std::string& state() const { return m_state; }
    // 40001 and 40P01: the transaction lost a race with another one and may simply be run again.
    bool retryable() const { return m_state == "40001" || m_state == "40P01"; }

private:
    std::string m_state;
};

} // namespace server
