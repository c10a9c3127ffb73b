/*
 * Encrypts a vault key under a password, so that it can be kept as text and recovered with that
 * password. wrap derives a key from the password and a fresh salt, encrypts the vault key with it,
 * and writes six fields joined by $: scheme, version, operations limit, memory limit, salt and
 * box. unwrap reads the limits and salt back from the text, derives the same key and decrypts;
 * rewrap chains the two. header builds the first five fields for both sides.
 */
#include "platform/securestore/WrappedVaultKey.h"

#include <sodium.h>

#include <QByteArray>
#include <QStringList>

#include <array>
#include <stdexcept>

namespace {

constexpr std::size_t derivedBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t nonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t tagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t vaultBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
const QString scheme = QStringLiteral("argon2id");
const QString formatVersion = QStringLiteral("1");

const auto* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// The derived key, wiped however the caller leaves.
class DerivedKey {
public:
    DerivedKey() = default;
    DerivedKey(const DerivedKey&) = delete;
    DerivedKey& operator=(const DerivedKey&) = delete;
    ~DerivedKey() { sodium_memzero(m_key.data(), m_key.size()); }

    // False when libsodium refuses the limits or cannot get the memory. The salt must hold
    // crypto_pwhash_SALTBYTES bytes, because crypto_pwhash reads that many and takes no length.
    bool derive(const QString& password, const QByteArray& salt, std::size_t ops, std::size_t mem)
    {
        QByteArray secret = password.toUtf8();
        const int failed = crypto_pwhash(m_key.data(), m_key.size(), secret.constData(),
                                         static_cast<unsigned long long>(secret.size()), bytes(salt), ops, mem,
                                         crypto_pwhash_ALG_ARGON2ID13);
        sodium_memzero(secret.data(), std::size_t(secret.size()));
        return failed == 0;
    }
    const unsigned char* data() const { return m_key.data(); }

private:
    std::array<unsigned char, derivedBytes> m_key{};
};

// The wrap is bound to its own header, so its limits and salt cannot be swapped for others.
QByteArray header(std::size_t ops, std::size_t mem, const QByteArray& salt)
{
    // With ops 3 and mem 1048576 this gives argon2id$1$3$1048576$ and then the salt. Base64 has no
    // $, so unwrap can split on it. A change here stops existing wraps from opening.
    return QStringList{scheme, formatVersion, QString::number(ops), QString::number(mem),
                       QString::fromLatin1(salt.toBase64())}
        .join(QLatin1Char('$'))
        .toLatin1();
}

std::optional<QByteArray> base64(const QString& text)
{
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

// The limits travel in the wrapped text, so changing the defaults affects new wraps and leaves
// older ones readable.
std::size_t WrappedVaultKey::defaultOpsLimit()
{
    return crypto_pwhash_OPSLIMIT_INTERACTIVE;
}

std::size_t WrappedVaultKey::defaultMemLimit()
{
    return crypto_pwhash_MEMLIMIT_INTERACTIVE;
}

QString WrappedVaultKey::wrap(const VaultKey& key, const QString& password)
{
    return wrap(key, password, defaultOpsLimit(), defaultMemLimit());
}

// The limits must lie in the range unwrap accepts, or the result cannot be opened again.
QString WrappedVaultKey::wrap(const VaultKey& key, const QString& password, std::size_t opsLimit, std::size_t memLimit)
{
    QByteArray salt(crypto_pwhash_SALTBYTES, Qt::Uninitialized);
    randombytes_buf(salt.data(), std::size_t(salt.size()));
    DerivedKey derived;
    if (!derived.derive(password, salt, opsLimit, memLimit))
        throw std::runtime_error("Argon2id could not run with these limits");
    const QByteArray associated = header(opsLimit, memLimit, salt);
    QByteArray box(qsizetype(nonceBytes + vaultBytes + tagBytes), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(out, nonceBytes);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out + nonceBytes, &written, key.bytes(), vaultBytes, bytes(associated),
                                               std::size_t(associated.size()), nullptr, out, derived.data());
    return QString::fromLatin1(associated) + QLatin1Char('$') + QString::fromLatin1(box.toBase64());
}

std::optional<VaultKey> WrappedVaultKey::unwrap(const QString& wrapped, const QString& password)
{
    const QStringList parts = wrapped.split(QLatin1Char('$'));
    if (parts.size() != 6 || parts[0] != scheme || parts[1] != formatVersion)
        return std::nullopt;
    bool opsRead = false;
    bool memRead = false;
    const qulonglong ops = parts[2].toULongLong(&opsRead);
    const qulonglong mem = parts[3].toULongLong(&memRead);
    // These limits come from the text and decide how much time and memory derive spends, so they
    // are bounded before it runs.
    if (!opsRead || !memRead || ops < crypto_pwhash_OPSLIMIT_MIN || ops > crypto_pwhash_OPSLIMIT_SENSITIVE ||
        mem < crypto_pwhash_MEMLIMIT_MIN || mem > crypto_pwhash_MEMLIMIT_SENSITIVE)
        return std::nullopt;
    const auto salt = base64(parts[4]);
    const auto box = base64(parts[5]);
    // The decrypt call below reads a fixed 32 + 16 = 48 bytes after the 24-byte nonce, so the box
    // must be exactly 72 bytes.
    if (!salt || !box || salt->size() != crypto_pwhash_SALTBYTES ||
        std::size_t(box->size()) != nonceBytes + vaultBytes + tagBytes)
        return std::nullopt;
    DerivedKey derived;
    if (!derived.derive(password, *salt, std::size_t(ops), std::size_t(mem)))
        return std::nullopt;
    // Rebuilt from the parsed values; it must match wrap's header byte for byte or the tag check
    // fails.
    const QByteArray associated = header(std::size_t(ops), std::size_t(mem), *salt);
    std::array<unsigned char, vaultBytes> plain{};
    unsigned long long read = 0;
    const auto* in = bytes(*box);
    // A wrong password derives a different key and fails the tag check just as damaged text does,
    // so callers get nullopt for both.
    const bool opened = crypto_aead_xchacha20poly1305_ietf_decrypt(
                            plain.data(), &read, nullptr, in + nonceBytes, vaultBytes + tagBytes, bytes(associated),
                            std::size_t(associated.size()), in, derived.data()) == 0;
    std::optional<VaultKey> key = opened ? VaultKey::fromBytes(plain.data(), plain.size()) : std::nullopt;
    sodium_memzero(plain.data(), plain.size());
    return key;
}

std::optional<QString> WrappedVaultKey::rewrap(const QString& wrapped, const QString& oldPassword,
                                               const QString& newPassword)
{
    const std::optional<VaultKey> key = unwrap(wrapped, oldPassword);
    if (!key)
        return std::nullopt;
    // The vault key stays the same, so values sealed with it still open. The salt and nonce are
    // new, and the limits are the current defaults, whatever the old wrap used. The old text still
    // opens with the old password.
    return wrap(*key, newPassword);
}
