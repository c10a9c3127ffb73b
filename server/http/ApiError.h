#pragma once

#include <stdexcept>
#include <string>

namespace server {

// A refusal meant for the caller: the HTTP status and the Spanish text that goes into {"msg"}.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, const std::string& msg) : std::runtime_error(msg), m_status(status) {}

    int status() const { return m_status; }
    std::string msg() const { return what(); }

private:
    int m_status;
};

} // namespace server
