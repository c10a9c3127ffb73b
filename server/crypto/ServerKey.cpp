/*
 * Turns one master key, kept as a line of hex in a file, into five subkeys and uses each for a
 * single job: two kinds of sealed box, two keyed hashes and a fingerprint. loadOrCreate makes or
 * reads the file and hands the master to the private constructor, which derives the subkeys; the
 * object keeps those and not the master. The sealing methods put a fresh nonce in front of the
 * box, and the opening methods split it off again, answering nullopt for a box that is too short
 * or fails authentication.
 */
#include "ServerKey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace server {

namespace {

// Key is sized for the derivation function, but the ciphers read a fixed number of bytes from the
// pointer they get. A size mismatch would read past the array, so it stops the build instead.
static_assert(crypto_kdf_KEYBYTES == crypto_secretbox_KEYBYTES);
static_assert(crypto_kdf_KEYBYTES == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
// The hash takes a range of key lengths, hence a lower bound here and not equality.
static_assert(crypto_kdf_KEYBYTES >= crypto_generichash_KEYBYTES_MIN);

// The context goes into every subkey. Changing it changes them all: existing boxes would no longer
// open and stored hashes would no longer match.
constexpr char kdfContext[crypto_kdf_CONTEXTBYTES + 1] = "sshdeskk";
constexpr std::size_t hexLength = crypto_kdf_KEYBYTES * 2;

std::string errnoText(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// A read error ends the loop just as end of file does, and the caller's length check then rejects
// a cut-off key. The size limit is tested after each append, so at most 4096 + 256 bytes are ever
// held.
std::string readAll(int fd)
{
    std::string text;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > 4096) {
            break;
        }
    }
    return text;
}

// Returns raw digest bytes, which may include zeros, so the result must be handled as binary and
// not as a C string.
std::string keyedHash(const std::array<unsigned char, crypto_kdf_KEYBYTES>& key, std::string_view data)
{
    std::string out(crypto_generichash_BYTES, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), out.size(),
                       reinterpret_cast<const unsigned char*>(data.data()), data.size(), key.data(), key.size());
    return out;
}

} // namespace

ServerKey ServerKey::loadOrCreate(const std::string& path)
{
    Key master{};
    const std::filesystem::path file(path);
    if (file.has_parent_path()) {
        std::error_code ignored;
        // The error can be dropped: if the folder is still missing, the open below fails and
        // reports it.
        std::filesystem::create_directories(file.parent_path(), ignored);
    }
    // O_EXCL makes "create only if absent" one atomic step. An existing key is never overwritten,
    // and of two servers starting together only one generates a key.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        randombytes_buf(master.data(), master.size());
        char hex[hexLength + 1];
        sodium_bin2hex(hex, sizeof hex, master.data(), master.size());
        std::string line(hex, hexLength);
        line.push_back('\n');
        sodium_memzero(hex, sizeof hex);
        // A short write counts as a failure. The sync comes before the key is put to use, so
        // nothing gets sealed with a key that a crash could still lose.
        const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        const bool synced = ::fsync(fd) == 0;
        sodium_memzero(line.data(), line.size());
        ::close(fd);
        // A half-written file must go, or the next start would find it and refuse it as an invalid
        // key.
        if (!written || !synced) {
            ::unlink(path.c_str());
            throw std::runtime_error(errnoText("cannot write key file", path));
        }
        ServerKey key(master);
        sodium_memzero(master.data(), master.size());
        return key;
    }
    // EEXIST is the ordinary case on later starts and leads on to reading the file.
    if (errno != EEXIST) {
        throw std::runtime_error(errnoText("cannot create key file", path));
    }
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error(errnoText("cannot read key file", path));
    }
    struct stat status {};
    // Asks about the open descriptor, not the path, so the mode checked belongs to the very file
    // that is read, even if the path is replaced meanwhile.
    if (::fstat(fd, &status) != 0) {
        // Built before close, which may overwrite errno.
        const std::string reason = errnoText("cannot read key file", path);
        ::close(fd);
        throw std::runtime_error(reason);
    }
    // 077 covers the group and other bits: 0600 gives 0 and passes, 0640 leaves 040 and is
    // refused.
    if ((status.st_mode & 077) != 0) {
        ::close(fd);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        throw std::runtime_error("key file " + path + " can be read or changed by other users (mode " + mode +
                                 "); make it owner-only with: chmod 600 " + path);
    }
    std::string text = readAll(fd);
    ::close(fd);
    // The line written above ends in a newline, and an editor may add more. Leading blanks are not
    // removed and fail the length check.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    std::size_t used = 0;
    const bool ok =
        text.size() == hexLength &&
        sodium_hex2bin(master.data(), master.size(), text.data(), text.size(), nullptr, &used, nullptr) == 0 &&
        used == master.size();
    // Wiped before the result is looked at, so the hex text does not linger on the refusal path
    // either.
    sodium_memzero(text.data(), text.size());
    if (!ok) {
        throw std::runtime_error("key file " + path + " does not hold a key of " + std::to_string(hexLength) +
                                 " hex digits");
    }
    ServerKey key(master);
    sodium_memzero(master.data(), master.size());
    return key;
}

// The numbers 1 to 5 are subkey ids; each gives an unrelated key from the same master. They must
// stay as they are, since renumbering makes stored data unreadable, and a further key needs an
// unused id.
ServerKey::ServerKey(const Key& master)
{
    crypto_kdf_derive_from_key(m_sealKey.data(), m_sealKey.size(), 1, kdfContext, master.data());
    crypto_kdf_derive_from_key(m_tokenKey.data(), m_tokenKey.size(), 2, kdfContext, master.data());
    crypto_kdf_derive_from_key(m_codeKey.data(), m_codeKey.size(), 3, kdfContext, master.data());
    crypto_kdf_derive_from_key(m_checkKey.data(), m_checkKey.size(), 4, kdfContext, master.data());
    crypto_kdf_derive_from_key(m_boundSealKey.data(), m_boundSealKey.size(), 5, kdfContext, master.data());
}

// The arrays are copied, as they own nothing that could be handed over; the source wipes its own
// copy when it is destroyed. A new key member must be added here and in the destructor.
ServerKey::ServerKey(ServerKey&& other) noexcept
    : m_sealKey(other.m_sealKey), m_boundSealKey(other.m_boundSealKey), m_tokenKey(other.m_tokenKey),
      m_codeKey(other.m_codeKey), m_checkKey(other.m_checkKey)
{
}

ServerKey::~ServerKey()
{
    sodium_memzero(m_sealKey.data(), m_sealKey.size());
    sodium_memzero(m_tokenKey.data(), m_tokenKey.size());
    sodium_memzero(m_codeKey.data(), m_codeKey.size());
    sodium_memzero(m_checkKey.data(), m_checkKey.size());
    sodium_memzero(m_boundSealKey.data(), m_boundSealKey.size());
}

std::string ServerKey::seal(std::string_view plain, std::string_view associated) const
{
    constexpr std::size_t nonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    // Layout is 24 bytes of nonce, the ciphertext, then a 16-byte tag: 5 plain bytes give 45. The
    // associated text is authenticated but not stored, so the caller must be able to supply it
    // again.
    std::string out(nonceBytes + plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // The nonce is long enough for random picks not to repeat in practice, so no counter has to be
    // kept.
    randombytes_buf(nonce, nonceBytes);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + nonceBytes, &written,
                                               reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                               reinterpret_cast<const unsigned char*>(associated.data()),
                                               associated.size(), nullptr, nonce, m_boundSealKey.data());
    out.resize(nonceBytes + static_cast<std::size_t>(written));
    return out;
}

std::optional<std::string> ServerKey::open(std::string_view sealed, std::string_view associated) const
{
    constexpr std::size_t nonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    // Without this check the subtractions below would wrap round to a huge size. Exactly nonce
    // plus tag is accepted: it is a sealed empty string.
    if (sealed.size() < nonceBytes + crypto_aead_xchacha20poly1305_ietf_ABYTES) {
        return std::nullopt;
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    const std::size_t boxSize = sealed.size() - nonceBytes;
    std::string plain(boxSize - crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    unsigned long long opened = 0;
    // A wrong key, altered bytes and different associated text all end in the same nullopt; the
    // caller cannot tell them apart.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &opened, nullptr,
                                                   nonce + nonceBytes, boxSize,
                                                   reinterpret_cast<const unsigned char*>(associated.data()),
                                                   associated.size(), nonce, m_boundSealKey.data()) != 0) {
        return std::nullopt;
    }
    plain.resize(static_cast<std::size_t>(opened));
    return plain;
}

std::string ServerKey::sealUnbound(std::string_view plain) const
{
    std::string out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    // Here the tag comes before the ciphertext, unlike in seal(), and the nonce is again first.
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), nonce, m_sealKey.data());
    return out;
}

std::optional<std::string> ServerKey::openUnbound(std::string_view sealed) const
{
    if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return std::nullopt;
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    const auto* box = nonce + crypto_secretbox_NONCEBYTES;
    const std::size_t boxSize = sealed.size() - crypto_secretbox_NONCEBYTES;
    std::string plain(boxSize - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), box, boxSize, nonce,
                                   m_sealKey.data()) != 0) {
        return std::nullopt;
    }
    return plain;
}

std::string ServerKey::tokenHash(std::string_view token) const
{
    // The same token gives the same hash under the same key, so hashes can be compared for
    // equality.
    return keyedHash(m_tokenKey, token);
}

std::string ServerKey::codeHash(std::string_view userId, std::string_view code) const
{
    std::string input(userId);
    // The zero byte keeps the two parts apart: without it user "ab" with code "c" and user "a"
    // with code "bc" would both hash "abc".
    input.push_back('\0');
    input.append(code);
    return keyedHash(m_codeKey, input);
}

std::string ServerKey::fingerprint() const
{
    // The text is fixed, so the result depends on the key alone. Editing the text would look like
    // a changed key file.
    const std::string digest = keyedHash(m_checkKey, "sshdesk key check");
    char hex[crypto_generichash_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, reinterpret_cast<const unsigned char*>(digest.data()), digest.size());
    return hex;
}

} // namespace server
