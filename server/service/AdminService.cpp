#include "AdminService.h"

#include "http/ApiError.h"
#include "http/FieldCheck.h"
#include "Log.h"
#include "store/Store.h"

namespace server {

namespace {

UserRecord found(const std::optional<UserRecord>& user)
{
    if (!user) {
        throw ApiError(404, "No existe un usuario con ese id");
    }
    return *user;
}

} // namespace

AdminService::AdminService(Store& store) : m_store(store) {}

void AdminService::requireDeveloper(const UserRecord& caller)
{
    if (caller.rol != developerRole) {
        throw ApiError(403, "Se necesita el rol de desarrollador");
    }
}

std::vector<UserRecord> AdminService::withoutRole(const UserRecord& caller)
{
    requireDeveloper(caller);
    return m_store.usersWithoutRole();
}

UserRecord AdminService::setRole(const UserRecord& caller, const std::string& userId, const std::string& rol)
{
    requireDeveloper(caller);
    if (rol != developerRole && rol != userRole) {
        throw ApiError(400, "El rol debe ser USER_ROLE o DEV_ROLE");
    }
    UserRecord user = found(m_store.setRole(userId, rol));
    Log::info("account " + userId + " given role " + rol + " by " + caller.id);
    return user;
}

UserRecord AdminService::rename(const UserRecord& caller, const std::string& userId, const std::string& nombre)
{
    requireDeveloper(caller);
    const std::string name = FieldCheck::trimmed(nombre);
    if (name.empty()) {
        throw ApiError(400, "El nombre es obligatorio");
    }
    return found(m_store.rename(userId, name));
}

UserRecord AdminService::toggleActive(const UserRecord& caller, const std::string& userId)
{
    requireDeveloper(caller);
    UserRecord user = found(m_store.toggleActive(userId));
    Log::info("account " + userId + (user.estado ? " switched on" : " switched off") + " by " + caller.id);
    return user;
}

} // namespace server
