/*
 * Runs account administration in two steps: a quick check of the role in the caller's record, then
 * the change itself. Changes to a role or to the active state go through asDeveloper, which holds
 * one lock and one transaction around the check, the change and the count of developers left.
 * Renaming cannot alter who is a developer, so it goes straight to the store.
 */
#include "AdminService.h"

#include "Log.h"
#include "ServiceRefusal.h"
#include "store/Store.h"
#include "TrimmedText.h"

namespace server {

namespace {

UserRecord found(const std::optional<UserRecord>& user)
{
    // The store answers an unknown id with no record; this turns that into the refusal the caller
    // sees.
    if (!user) {
        throw ServiceRefusal(RefusalKind::NotFound, "No existe un usuario con ese id");
    }
    return *user;
}

} // namespace

AdminService::AdminService(Store& store) : m_store(store) {}

UserRecord AdminService::asDeveloper(const UserRecord& caller, const Change& change)
{
    const auto transaction = m_store.begin();
    // The lock comes before both checks, so neither can be outdated by another change made through
    // here before the commit.
    transaction->lockAdministration();
    // The caller's role is looked at again here: another developer may have just taken it.
    if (!transaction->isActiveDeveloper(caller.id)) {
        throw ServiceRefusal(RefusalKind::Forbidden, "Se necesita el rol de desarrollador");
    }
    const auto user = found(change(*transaction));
    // Asked after the change, so the answer already counts it. Throwing here skips the commit, and
    // the change is not kept.
    if (!transaction->anyActiveDeveloper()) {
        throw ServiceRefusal(RefusalKind::Conflict, "Debe quedar al menos un desarrollador activo");
    }
    transaction->commit();
    return user;
}

void AdminService::requireDeveloper(const UserRecord& caller)
{
    // Looks only at the record passed in, which may be out of date; asDeveloper asks the database
    // again before it writes.
    if (caller.rol != developerRole) {
        throw ServiceRefusal(RefusalKind::Forbidden, "Se necesita el rol de desarrollador");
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
        throw ServiceRefusal(RefusalKind::Invalid, "El rol debe ser USER_ROLE o DEV_ROLE");
    }
    // A developer who demotes themselves may lock every administrator out; another developer
    // (or grant-dev on the server) has to do it.
    if (userId == caller.id && rol != developerRole) {
        throw ServiceRefusal(RefusalKind::Forbidden, "No puede quitarse a sí mismo el rol de desarrollador");
    }
    UserRecord user =
        asDeveloper(caller, [&](StoreTransaction& transaction) { return transaction.updateRole(userId, rol); });
    Log::info("account " + userId + " given role " + rol + " by " + caller.id);
    return user;
}

UserRecord AdminService::rename(const UserRecord& caller, const std::string& userId, const std::string& nombre)
{
    requireDeveloper(caller);
    // Trimmed before the test, so a name made only of blanks is refused too.
    const std::string name = TrimmedText::of(nombre);
    if (name.empty()) {
        throw ServiceRefusal(RefusalKind::Invalid, "El nombre es obligatorio");
    }
    return found(m_store.rename(userId, name));
}

UserRecord AdminService::toggleActive(const UserRecord& caller, const std::string& userId)
{
    requireDeveloper(caller);
    if (userId == caller.id) {
        throw ServiceRefusal(RefusalKind::Forbidden, "No puede desactivar su propia cuenta");
    }
    UserRecord user = asDeveloper(caller, [&](StoreTransaction& transaction) {
        auto flipped = transaction.flipActive(userId);
        // A switched-off account is signed out everywhere at once, on every instance.
        if (flipped && !flipped->estado) {
            // Done in the same transaction as the flip, so the account is never left switched off
            // with its sessions still stored.
            transaction.deleteSessionsOf(userId);
        }
        return flipped;
    });
    Log::info("account " + userId + (user.estado ? " switched on" : " switched off") + " by " + caller.id);
    return user;
}

bool AdminService::grantDeveloper(Store& store, const std::string& correo)
{
    return store.grantRoleByCorreo(correo, developerRole);
}

} // namespace server
