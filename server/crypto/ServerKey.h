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
    // A key file that other users may read or change is refused, as OpenSSH refuses such a
    // private key: whoever reads it opens every host password in a copy of the database.
    // Throws std::runtime_error with a readable reason.
    static ServerKey loadOrCreate(const std::string& path);

    ~ServerKey();
    ServerKey(ServerKey&& other) noexcept;
    ServerKey(const ServerKey&) = delete;
    ServerKey& operator=(const ServerKey&) = delete;
    ServerKey& operator=(ServerKey&&) = delete;

    // Random nonce followed by the authenticated ciphertext (XChaCha20-Poly1305). `associated`
    // names what the secret belongs to: a box opens only with the same text, so a sealed value
    // copied into another row does not open there.
    std::string seal(std::string_view plain, std::string_view associated) const;
    std::optional<std::string> open(std::string_view sealed, std::string_view associated) const;
    // The older boxes (XSalsa20-Poly1305, bound to nothing) that databases written before may
    // still hold: readable, and written only by tests that need such a row.
    std::string sealUnbound(std::string_view plain) const;
    std::optional<std::string> openUnbound(std::string_view sealed) const;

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
    // A key of its own for the bound boxes: one key is never used by two ciphers.
    Key m_boundSealKey{};
    Key m_tokenKey{};
    Key m_codeKey{};
    Key m_checkKey{};
};

} // namespace server
