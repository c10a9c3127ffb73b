#include "HostService.h"

#include "crypto/RandomText.h"
#include "crypto/ServerKey.h"
#include "ServiceRefusal.h"
#include "store/Store.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace server {

namespace {

const char* const notYours = "No tiene permiso sobre este host";

// A password the client sealed with its vault key comes with this prefix: the server keeps the
// text as it came and hands it back so; it has no key to open it with.
constexpr std::string_view clientSealedPrefix = "v2:";
constexpr int clientSealed = 3;

bool isClientSealed(const std::string& password)
{
    return password.compare(0, clientSealedPrefix.size(), clientSealedPrefix) == 0;
}

void checkPort(std::int64_t port)
{
    if (port < 1 || port > 65535) {
        throw ServiceRefusal(RefusalKind::Invalid, "El puerto debe estar entre 1 y 65535");
    }
}

// Printable ASCII without spaces, as the header's usual values (UUIDs, random text) are.
void checkRequestKey(const std::string& key)
{
    const bool printable = std::all_of(key.begin(), key.end(), [](char c) { return c > 0x20 && c < 0x7f; });
    if (key.size() > 128 || !printable) {
        throw ServiceRefusal(RefusalKind::Invalid, "La cabecera Idempotency-Key no es válida");
    }
}

} // namespace

HostService::HostService(Store& store, const ServerKey& key, HostSettings settings, const Clock& clock)
    : m_store(store), m_key(key), m_settings(settings), m_clock(clock)
{
}

std::string HostService::sealedFor(const std::string& hostId, const std::string& owner)
{
    // The separators keep any two pairs apart whatever the ids look like, not only as fixed-length hex.
    std::string binding("sshdesk host password");
    // The zero bytes are pushed one by one because one inside the literal would end the string.
    // Changing this text or its order would stop already bound passwords from opening.
    binding.push_back('\0');
    binding += hostId;
    binding.push_back('\0');
    binding += owner;
    return binding;
}

HostFields HostService::sealed(const std::string& hostId, const std::string& owner, const HostInput& input) const
{
    checkPort(input.port);
    const bool opaque = isClientSealed(input.password);
    return HostFields{input.nombre,
                      input.usuario,
                      input.direccionip,
                      input.port,
                      opaque ? input.password : m_key.seal(input.password, sealedFor(hostId, owner)),
                      opaque ? clientSealed : 2,
                      input.img,
                      input.metodosAuth.value_or(std::vector<std::string>{}),
                      input.saltos.value_or(std::vector<std::string>{})};
}

HostView HostService::opened(const HostRecord& record)
{
    if (record.fields.sealVersion == clientSealed) {
        return HostView{record, record.fields.sealedPassword};
    }
    const std::string binding = sealedFor(record.id, record.owner);
    if (record.fields.sealVersion == 1) {
        auto password = m_key.openUnbound(record.fields.sealedPassword);
        if (!password) {
            throw std::runtime_error("host " + record.id + ": stored password does not open with this server key");
        }
        // A row written before passwords were bound to their host: bind it now, so it stops being
        // one that could be copied into another row and still open.
        HostView view{record, std::move(*password)};
        const std::string resealed = m_key.seal(view.password, binding);
        if (m_store.resealHost(record.id, record.owner, record.fields.sealedPassword, resealed)) {
            view.record.fields.sealedPassword = resealed;
            view.record.fields.sealVersion = 2;
        }
        return view;
    }
    auto password = m_key.open(record.fields.sealedPassword, binding);
    if (!password) {
        // A different key file is refused at start-up; what is left is a sealed value that was
        // moved from another row (or damaged): never hand it out as this host's password.
        throw std::runtime_error("host " + record.id + ": stored password does not open for this host");
    }
    return HostView{record, std::move(*password)};
}

HostRecord HostService::owned(const UserRecord& user, const std::string& hostId)
{
    auto host = m_store.hostById(hostId);
    if (!host) {
        throw ServiceRefusal(RefusalKind::NotFound, "No existe un host con ese id");
    }
    if (host->owner != user.id) {
        throw ServiceRefusal(RefusalKind::Forbidden, notYours);
    }
    return *host;
}

std::optional<HostView> HostService::madeBefore(const UserRecord& user, const std::string& hostId)
{
    const auto host = m_store.hostById(hostId);
    if (!host || host->owner != user.id) {
        return std::nullopt;
    }
    return opened(*host);
}

void HostService::checkRoomFor(const UserRecord& user)
{
    // Counted before the insert, not with it: requests running at the same moment may pass the
    // cap by as many as they are, which bounds the list just the same.
    if (m_store.hostCount(user.id) >= m_settings.maxHostsPerAccount) {
        throw ServiceRefusal(RefusalKind::Conflict, "Esta cuenta ya tiene el máximo de hosts permitido (" +
                                                        std::to_string(m_settings.maxHostsPerAccount) +
                                                        "); elimine alguno antes de crear otro");
    }
}

HostView HostService::create(const UserRecord& user, const std::string& owner, const HostInput& input,
                             const std::string& requestKey)
{
    if (owner != user.id) {
        throw ServiceRefusal(RefusalKind::Forbidden, "Solo puede crear hosts a su propio nombre");
    }
    checkRequestKey(requestKey);
    HostRecord record;
    record.id = RandomText::recordId();
    record.owner = user.id;
    record.createdAtMs = m_clock.nowMs();
    if (!requestKey.empty()) {
        // The key decides the host's id: whichever request with it inserts first makes the host,
        // the primary key turns every other insert away, and each of them answers that one host.
        const RequestKeyBinding bound = m_store.bindRequestKey(user.id, requestKey, record.id, record.createdAtMs,
                                                               record.createdAtMs - m_settings.requestKeyKeepMs);
        record.id = bound.hostId;
        if (auto made = madeBefore(user, record.id)) {
            return std::move(*made);
        }
        if (bound.made) {
            // Its first answer said where the host is; making it again would undo a deletion.
            throw ServiceRefusal(RefusalKind::Conflict, "El host de esta petición ya se creó y después fue eliminado");
        }
    }
    checkRoomFor(user);
    record.fields = sealed(record.id, record.owner, input);
    try {
        m_store.createHost(record);
    } catch (const std::exception&) {
        // A request with the same key (on this instance or another) made the host meanwhile.
        if (!requestKey.empty()) {
            if (auto made = madeBefore(user, record.id)) {
                return std::move(*made);
            }
        }
        throw;
    }
    if (!requestKey.empty()) {
        m_store.requestKeyMade(user.id, requestKey);
    }
    return HostView{record, input.password};
}

std::vector<HostView> HostService::list(const UserRecord& user, const std::string& ownerId)
{
    if (ownerId != user.id) {
        throw ServiceRefusal(RefusalKind::Forbidden, "Solo puede ver sus propios hosts");
    }
    const std::vector<HostRecord> records = m_store.hostsOf(user.id);
    std::vector<HostView> views;
    views.reserve(records.size());
    for (const HostRecord& record : records) {
        views.push_back(opened(record));
    }
    return views;
}

HostView HostService::get(const UserRecord& user, const std::string& hostId)
{
    return opened(owned(user, hostId));
}

HostView HostService::update(const UserRecord& user, const std::string& hostId, const HostInput& input)
{
    checkPort(input.port);
    owned(user, hostId);
    auto record = m_store.updateHost(hostId, user.id, sealed(hostId, user.id, input),
                                     {!input.metodosAuth.has_value(), !input.saltos.has_value()});
    if (!record) {
        throw ServiceRefusal(RefusalKind::NotFound, "No existe un host con ese id");
    }
    return HostView{*record, input.password};
}

void HostService::remove(const UserRecord& user, const std::string& hostId)
{
    owned(user, hostId);
    if (!m_store.deleteHost(hostId, user.id)) {
        throw ServiceRefusal(RefusalKind::NotFound, "No existe un host con ese id");
    }
}

} // namespace server
