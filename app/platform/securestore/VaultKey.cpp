/*
 * Makes, loads and exports a symmetric key and uses it to encrypt and decrypt text. The private
 * constructor starts libsodium and allocates the key memory; generate and fromBytes then fill it,
 * and fromExported ends in fromBytes. seal and open mirror each other and must agree on the
 * prefix, the nonce-first layout and the associated bytes, which are not stored in the sealed
 * text.
 */
#include "platform/securestore/VaultKey.h"

#include <sodium.h>

#include <algorithm>
#include <new>
#include <stdexcept>

namespace {

constexpr std::size_t keyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t nonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t tagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

const auto* data(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

} // namespace

void VaultKey::Wipe::operator()(unsigned char* key) const
{
    // sodium_free accepts only memory from sodium_malloc, so m_key must not be given a pointer
    // from elsewhere.
    sodium_free(key);
}

VaultKey::VaultKey()
{
    // Safe to call again and from any thread; the first call picks the random source.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not start");
    m_key.reset(static_cast<unsigned char*>(sodium_malloc(keyBytes)));
    if (!m_key)
        throw std::bad_alloc();
}

VaultKey VaultKey::generate()
{
    VaultKey key;
    randombytes_buf(key.m_key.get(), keyBytes);
    return key;
}

std::optional<VaultKey> VaultKey::fromBytes(const unsigned char* bytes, std::size_t size)
{
    // Checked before the copy, which would otherwise run past the key's memory or leave part of it
    // unset.
    if (size != keyBytes)
        return std::nullopt;
    VaultKey key;
    std::copy(bytes, bytes + size, key.m_key.get());
    return key;
}

std::optional<VaultKey> VaultKey::fromExported(const QString& text)
{
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QByteArray& raw = decoded.decoded;
    auto key = fromBytes(data(raw), std::size_t(raw.size()));
    sodium_memzero(raw.data(), std::size_t(raw.size()));
    return key;
}

QString VaultKey::exported() const
{
    QByteArray raw(reinterpret_cast<const char*>(m_key.get()), qsizetype(keyBytes));
    const QString text = QString::fromLatin1(raw.toBase64());
    sodium_memzero(raw.data(), std::size_t(raw.size()));
    return text;
}

const unsigned char* VaultKey::bytes() const
{
    return m_key.get();
}

// Looks at the prefix alone; a true answer does not mean that open will succeed.
bool VaultKey::isSealed(const QString& value)
{
    return value.startsWith(QLatin1String(kSealedPrefix));
}

QString VaultKey::seal(const QString& plain, const QByteArray& associated) const
{
    QByteArray message = plain.toUtf8();
    // Nonce, ciphertext, tag: "hello" takes 24 + 5 + 16 = 45 bytes, which is 60 characters of
    // base64 and 63 with the prefix.
    QByteArray box(qsizetype(nonceBytes + std::size_t(message.size()) + tagBytes), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(box.data());
    // A nonce must not repeat under one key; 24 random bytes are enough to pick one without
    // keeping a counter.
    randombytes_buf(out, nonceBytes);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out + nonceBytes, &written, data(message), std::size_t(message.size()),
                                               data(associated), std::size_t(associated.size()), nullptr, out,
                                               m_key.get());
    sodium_memzero(message.data(), std::size_t(message.size()));
    return QLatin1String(kSealedPrefix) + QString::fromLatin1(box.toBase64());
}

std::optional<QString> VaultKey::open(const QString& sealed, const QByteArray& associated) const
{
    if (!isSealed(sealed))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(sealed.mid(int(qstrlen(kSealedPrefix))).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray& box = decoded.decoded;
    // The length check keeps the subtractions below from wrapping round. Empty text seals to
    // exactly 24 + 16 = 40 bytes and still passes; 45 bytes give cipherBytes 21 and 5 bytes of
    // text.
    if (!decoded || std::size_t(box.size()) < nonceBytes + tagBytes)
        return std::nullopt;
    const std::size_t cipherBytes = std::size_t(box.size()) - nonceBytes;
    QByteArray plain(qsizetype(cipherBytes - tagBytes), Qt::Uninitialized);
    unsigned long long read = 0;
    const auto* in = data(box);
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &read, nullptr,
                                                   in + nonceBytes, cipherBytes, data(associated),
                                                   std::size_t(associated.size()), in, m_key.get()) != 0)
        return std::nullopt;
    QString text = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), std::size_t(plain.size()));
    return text;
}
