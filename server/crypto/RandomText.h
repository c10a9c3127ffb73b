#pragma once

#include <cstddef>
#include <string>

namespace server {

// Unpredictable values from the system's CSPRNG (libsodium).
class RandomText {
public:
    // 24 lower-case hex digits, like the ids of a document store.
    static std::string recordId();
    // 256 random bits as 64 hex digits.
    static std::string sessionToken();
    // Six decimal digits, each value equally likely, leading zeros kept.
    static std::string sixDigitCode();

private:
    static std::string hex(std::size_t bytes);
};

} // namespace server
