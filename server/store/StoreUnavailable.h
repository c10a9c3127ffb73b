#pragma once

#include <stdexcept>
#include <string>

namespace server {

// The database could not be reached, or stayed busy past the time a request may wait for it: not
// a fault of the request, and one that passes, so the caller is told to come back (503) rather
// than that the server broke. The message is the database's own text, safe to log.
class StoreUnavailable : public std::runtime_error {
public:
    explicit StoreUnavailable(const std::string& what) : std::runtime_error(what) {}
};

} // namespace server
