#include "HostService.h"

#include "crypto/RandomText.h"
#include "crypto/ServerKey.h"
#include "http/ApiError.h"
#include "store/Store.h"
#include "TimeText.h"

#include <stdexcept>

namespace server {

namespace {

const char* const notYours = "No tiene permiso sobre este host";

void checkPort(std::int64_t port)
{
    if (port < 1 || port > 65535) {
        throw ApiError(400, "El puerto debe estar entre 1 y 65535");
    }
}

} // namespace

HostService::HostService(Store& store, const ServerKey& key) : m_store(store), m_key(key) {}

std::string HostService::sealedFor(const std::string& hostId, const std::string& owner)
{
    // The separators keep any two pairs apart whatever the ids look like, not only as fixed-length hex.
    std::string binding("sshdesk host password");
    binding.push_back('\0');
    binding += hostId;
    binding.push_back('\0');
    binding += owner;
    return binding;
}

HostFields HostService::sealed(const std::string& hostId, const std::string& owner, const HostInput& input) const
{
    checkPort(input.port);
    return HostFields{input.nombre,
                      input.usuario,
                      input.direccionip,
                      input.port,
                      m_key.seal(input.password, sealedFor(hostId, owner)),
                      2,
                      input.img,
                      input.metodosAuth.value_or(std::vector<std::string>{})};
}

HostView HostService::opened(const HostRecord& record)
{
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
        throw ApiError(404, "No existe un host con ese id");
    }
    if (host->owner != user.id) {
        throw ApiError(403, notYours);
    }
    return *host;
}

HostView HostService::create(const UserRecord& user, const std::string& owner, const HostInput& input)
{
    if (owner != user.id) {
        throw ApiError(403, "Solo puede crear hosts a su propio nombre");
    }
    HostRecord record;
    record.id = RandomText::recordId();
    record.owner = user.id;
    record.fields = sealed(record.id, record.owner, input);
    record.createdAtMs = TimeText::nowMs();
    m_store.createHost(record);
    return HostView{record, input.password};
}

std::vector<HostView> HostService::list(const UserRecord& user, const std::string& ownerId)
{
    if (ownerId != user.id) {
        throw ApiError(403, "Solo puede ver sus propios hosts");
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
    auto record = m_store.updateHost(hostId, user.id, sealed(hostId, user.id, input), !input.metodosAuth.has_value());
    if (!record) {
        throw ApiError(404, "No existe un host con ese id");
    }
    return HostView{*record, input.password};
}

void HostService::remove(const UserRecord& user, const std::string& hostId)
{
    owned(user, hostId);
    if (!m_store.deleteHost(hostId, user.id)) {
        throw ApiError(404, "No existe un host con ese id");
    }
}

} // namespace server
