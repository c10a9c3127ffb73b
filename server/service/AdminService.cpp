/*
 * Lets developers list accounts without a role, set roles, rename accounts and switch them on or
 * off. Methods that take a caller run requireDeveloper on that record first, then their own
 * checks, then the store call. For role and active changes the store also gets the caller's id,
 * and changed() turns its outcome into a record or an ApiError. grantDeveloper has no caller and
 * so skips the role check.
 */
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

UserRecord changed(const UserChange& change)
{
    // The store can still answer CallerNotDeveloper after requireDeveloper has passed, because the
    // caller's record was read earlier and may be out of date.
    switch (change.outcome) {
    case AdminChange::Done:
        break;
    case AdminChange::NotFound:
        throw ApiError(404, "No existe un usuario con ese id");
    case AdminChange::CallerNotDeveloper:
        throw ApiError(403, "Se necesita el rol de desarrollador");
    case AdminChange::LastDeveloper:
        throw ApiError(409, "Debe quedar al menos un desarrollador activo");
    }
    return found(change.user);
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
    // The comparison is exact, so "dev_role" is refused, and an account cannot be put back to
    // having no role here.
    if (rol != developerRole && rol != userRole) {
        throw ApiError(400, "El rol debe ser USER_ROLE o DEV_ROLE");
    }
    // A developer who demotes themselves may lock every administrator out; another developer
    // (or grant-dev on the server) has to do it.
    if (userId == caller.id && rol != developerRole) {
        throw ApiError(403, "No puede quitarse a sí mismo el rol de desarrollador");
    }
    UserRecord user = changed(m_store.setRole(userId, rol, caller.id));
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
    // A rename touches neither role nor active state, so a missing account is the one refusal to
    // translate.
    return found(m_store.rename(userId, name));
}

UserRecord AdminService::toggleActive(const UserRecord& caller, const std::string& userId)
{
    requireDeveloper(caller);
    if (userId == caller.id) {
        throw ApiError(403, "No puede desactivar su propia cuenta");
    }
    UserRecord user = changed(m_store.toggleActive(userId, caller.id));
    // The returned record shows the state after the toggle, so estado names what was just done.
    Log::info("account " + userId + (user.estado ? " switched on" : " switched off") + " by " + caller.id);
    return user;
}

bool AdminService::grantDeveloper(Store& store, const std::string& correo)
{
    return store.grantRoleByCorreo(correo, developerRole);
}

} // namespace server
