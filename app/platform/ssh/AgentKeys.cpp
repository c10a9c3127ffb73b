/*
 * Asks an ssh-agent over its Unix socket for its identities and turns the answer into libssh keys.
 * list() connects, sends one request, then reads a four-byte length and that many bytes, with
 * transfer() serving both directions. readU32() and readString() walk the body through a shared
 * position and an ok flag that they only ever clear, so callers must check it before using a
 * result.
 */
#include "platform/ssh/AgentKeys.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kRequestIdentities = 11; // SSH_AGENTC_REQUEST_IDENTITIES
constexpr char kIdentitiesAnswer = 12;  // SSH_AGENT_IDENTITIES_ANSWER
// The agent protocol's own limit on a message.
constexpr quint32 kMaxMessage = 256 * 1024;
constexpr int kTimeoutMs = 5000;

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Moves exactly size bytes or fails with *problem set. A stream socket may take or give fewer
// bytes at a time, so done tracks the progress; kTimeoutMs bounds each wait, not the whole
// transfer.
bool transfer(int fd, char* data, size_t size, bool sending, QString* problem)
{
    size_t done = 0;
    while (done < size) {
        pollfd p{fd, short(sending ? POLLOUT : POLLIN), 0};
        if (::poll(&p, 1, kTimeoutMs) <= 0) {
            *problem = QStringLiteral("el agente no responde");
            return false;
        }
        const ssize_t n =
            sending ? ::send(fd, data + done, size - done, MSG_NOSIGNAL) : ::recv(fd, data + done, size - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *problem =
                n == 0 ? QStringLiteral("el agente cerró la conexión") : QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Reads a big-endian number and moves *at past it: bytes 0, 0, 1, 2 give 258. With fewer than four
// bytes left it clears *ok and returns 0, which alone could also be a real value.
quint32 readU32(const QByteArray& data, qsizetype* at, bool* ok)
{
    if (*at + 4 > data.size()) {
        *ok = false;
        return 0;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData() + *at);
    *at += 4;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

QByteArray readString(const QByteArray& data, qsizetype* at, bool* ok)
{
    const quint32 size = readU32(data, at, ok);
    // A length beyond the bytes left is refused here, because mid() would silently return a
    // shorter string.
    if (!*ok || qsizetype(size) > data.size() - *at) {
        *ok = false;
        return {};
    }
    QByteArray s = data.mid(*at, qsizetype(size));
    *at += qsizetype(size);
    return s;
}

// A key blob of the SSH wire format as a libssh key (base64 is the form libssh imports).
KeyPtr keyFromBlob(const QByteArray& blob)
{
    qsizetype at = 0;
    bool ok = true;
    // The blob opens with its own type name, which the import wants apart from the base64 of the
    // whole blob.
    const QByteArray type = readString(blob, &at, &ok);
    if (!ok)
        return nullptr;
    const ssh_keytypes_e keyType = ssh_key_type_from_name(type.constData());
    if (keyType == SSH_KEYTYPE_UNKNOWN)
        return nullptr; // a kind libssh cannot use (a security key, say): it would not offer it either
    ssh_key key = nullptr;
    if (ssh_pki_import_pubkey_base64(blob.toBase64().constData(), keyType, &key) != SSH_OK)
        return nullptr;
    return KeyPtr(key);
}

} // namespace

QString AgentKeys::socketFor(const QString& socketPath)
{
    if (!socketPath.isEmpty())
        return socketPath;
    return QFile::decodeName(qgetenv("SSH_AUTH_SOCK"));
}

std::vector<KeyPtr> AgentKeys::list(const QString& socketPath, QString* problem)
{
    std::vector<KeyPtr> keys;
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for a closing zero, which the zeroed address supplies, as memcpy
    // copies only the path's own bytes.
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path)) {
        *problem = QStringLiteral("ruta del agente no válida");
        return keys;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    Descriptor socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0 || ::connect(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        *problem = QString::fromLocal8Bit(std::strerror(errno));
        return keys;
    }
    // A big-endian length of 1, counting just the type byte that follows it.
    char request[] = {0, 0, 0, 1, kRequestIdentities};
    if (!transfer(socket.fd, request, sizeof(request), true, problem))
        return keys;
    QByteArray head(4, '\0');
    if (!transfer(socket.fd, head.data(), 4, false, problem))
        return keys;
    qsizetype at = 0;
    bool ok = true;
    const quint32 size = readU32(head, &at, &ok);
    // The type byte must be there for body.at(0) below, and the upper limit bounds the allocation
    // made from a number the agent sent.
    if (size == 0 || size > kMaxMessage) {
        *problem = QStringLiteral("respuesta del agente no válida");
        return keys;
    }
    QByteArray body(qsizetype(size), '\0');
    if (!transfer(socket.fd, body.data(), size, false, problem))
        return keys;
    if (body.at(0) != kIdentitiesAnswer) {
        *problem = QStringLiteral("el agente rechazó la petición");
        return keys;
    }
    at = 1;
    const quint32 count = readU32(body, &at, &ok);
    // A count larger than the entries really present ends at the first failed read.
    for (quint32 i = 0; ok && i < count; ++i) {
        const QByteArray blob = readString(body, &at, &ok);
        readString(body, &at, &ok); // the comment
        if (!ok)
            break;
        // A key libssh cannot import is skipped, so the list can be shorter than count.
        if (KeyPtr key = keyFromBlob(blob))
            keys.push_back(std::move(key));
    }
    if (!ok)
        *problem = QStringLiteral("respuesta del agente no válida");
    return keys;
}
