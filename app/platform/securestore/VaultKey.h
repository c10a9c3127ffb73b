#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// The account's vault key: 32 random bytes made on the client, in memory that libsodium keeps out
// of swap and wipes when freed. Host secrets are sealed with it (XChaCha20-Poly1305) before they
// leave this machine, bound to `associated`, so a sealed value opens only where it was sealed for.
//
// Sealed values are text: "v2:" and the base64 of nonce and ciphertext.
class VaultKey {
public:
    static constexpr const char* kSealedPrefix = "v2:";

    static VaultKey generate();
    // From exported(): std::nullopt for anything that is not a key.
    static std::optional<VaultKey> fromExported(const QString& text);
    static std::optional<VaultKey> fromBytes(const unsigned char* bytes, std::size_t size);

    // Base64 of the key, for the Secret Service only.
    QString exported() const;
    const unsigned char* bytes() const;

    QString seal(const QString& plain, const QByteArray& associated) const;
    // std::nullopt when the value was damaged, sealed with another key, or for something else.
    std::optional<QString> open(const QString& sealed, const QByteArray& associated) const;
    static bool isSealed(const QString& value);

private:
    struct Wipe {
        void operator()(unsigned char* key) const;
    };
    VaultKey();

    std::unique_ptr<unsigned char, Wipe> m_key;
};
