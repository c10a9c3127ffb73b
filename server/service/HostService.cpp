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

HostFields HostService::sealed(const HostInput& input) const
{
    checkPort(input.port);
    return HostFields{input.nombre, input.usuario, input.direccionip, input.port, m_key.seal(input.password),
                      input.img};
}

HostView HostService::opened(const HostRecord& record) const
{
    auto password = m_key.open(record.fields.sealedPassword);
    if (!password) {
        // Only a different key file gets here, and start-up refuses that; say so loudly anyway.
        throw std::runtime_error("host " + record.id + ": stored password does not open with this server key");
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
    record.fields = sealed(input);
    record.createdAtMs = TimeText::nowMs();
    m_store.createHost(record);
    return HostView{record, input.password};
}

std::vector<HostView> HostService::list(const UserRecord& user, const std::string& ownerId)
{
    if (ownerId != user.id) {
        throw ApiError(403, "Solo puede ver sus propios hosts");
    }
    std::vector<HostView> views;
    for (const HostRecord& record : m_store.hostsOf(user.id)) {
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
    const HostFields fields = sealed(input);
    owned(user, hostId);
    auto record = m_store.updateHost(hostId, fields);
    if (!record) {
        throw ApiError(404, "No existe un host con ese id");
    }
    return HostView{*record, input.password};
}

void HostService::remove(const UserRecord& user, const std::string& hostId)
{
    owned(user, hostId);
    if (!m_store.deleteHost(hostId)) {
        throw ApiError(404, "No existe un host con ese id");
    }
}

} // namespace server
