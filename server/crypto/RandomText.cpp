/*
 * Draws random bytes from libsodium and turns them into text; record ids and session tokens share
 * one hex helper and differ only in byte count.
 */
#include "RandomText.h"

#include <sodium.h>

#include <cstdio>
#include <vector>

namespace server {

std::string RandomText::hex(std::size_t bytes)
{
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    // sodium_bin2hex also writes a terminating zero: 12 bytes need 25 characters, and pop_back
    // drops the last.
    std::string text(bytes * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), raw.data(), raw.size());
    text.pop_back();
    sodium_memzero(raw.data(), raw.size());
    return text;
}

std::string RandomText::recordId()
{
    return hex(12);
}

std::string RandomText::sessionToken()
{
    return hex(32);
}

std::string RandomText::sixDigitCode()
{
    char text[8];
    std::snprintf(text, sizeof text, "%06u", static_cast<unsigned>(randombytes_uniform(1000000)));
    return text;
}

} // namespace server
