#pragma once

#include <sodium.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// The server's own secret, kept in a file outside the database (created owner-only on first
// start). Separate subkeys are derived from it for sealing host passwords and for the keyed
// hashes of tokens and codes, so a copy of the database alone reveals none of them.
class ServerKey {
public:
    // Reads the key file, or creates it (mode 0600, parent folders 0700) when it does not exist.
    // Throws std::runtime_error with a readable reason.
    static ServerKey loadOrCreate(const std::string& path);

    ~ServerKey();
    ServerKey(ServerKey&& other) noexcept;
    ServerKey(const ServerKey&) = delete;
    ServerKey& operator=(const ServerKey&) = delete;
    ServerKey& operator=(ServerKey&&) = delete;

    // Random nonce followed by the authenticated ciphertext.
    std::string seal(std::string_view plain) const;
    std::optional<std::string> open(std::string_view sealed) const;

    std::string tokenHash(std::string_view token) const;
    // Bound to the account, so one account's code hash says nothing about another's.
    std::string codeHash(std::string_view userId, std::string_view code) const;
    // A public value that changes with the key: stored in the database to notice a key file that
    // was swapped or lost, before any host password is sealed with the wrong key.
    std::string fingerprint() const;

private:
    using Key = std::array<unsigned char, crypto_kdf_KEYBYTES>;
    explicit ServerKey(const Key& master);

    Key m_sealKey{};
    Key m_tokenKey{};
    Key m_codeKey{};
    Key m_checkKey{};
};

} // namespace server
