#pragma once

#include "HostSettings.h"
#include "store/Records.h"
#include "WallClock.h"

#include <optional>
#include <string>
#include <vector>

namespace server {

class ServerKey;
class Store;

// What a caller sends for a host: the password in clear, as the desktop client carries it.
struct HostInput {
    std::string nombre;
    std::string usuario;
    std::string direccionip;
    std::int64_t port = 22;
    std::string password;
    std::string img;
    // Absent: none on a new host, the stored ones on a change (the sender knows nothing of them).
    std::optional<std::vector<std::string>> metodosAuth;
    // Absent as metodosAuth is: none on a new host, the stored chain on a change.
    std::optional<std::vector<std::string>> saltos;
};

// A stored host with its password opened again for the answer.
struct HostView {
    HostRecord record;
    std::string password;
};

// The saved hosts of each account. Every operation takes the signed-in account and refuses (403)
// anything that is not its own; passwords are sealed with the server key before they are stored,
// bound to the host's id and owner.
class HostService {
public:
    HostService(Store& store, const ServerKey& key, HostSettings settings = {},
                const Clock& clock = WallClock::shared());

    // `requestKey` (may be empty) names this creation: a repeat with the same key stores nothing
    // and answers the host the first one made, even when both run at once on two instances.
    HostView create(const UserRecord& user, const std::string& owner, const HostInput& input,
                    const std::string& requestKey = {});
    std::vector<HostView> list(const UserRecord& user, const std::string& ownerId);
    HostView get(const UserRecord& user, const std::string& hostId);
    HostView update(const UserRecord& user, const std::string& hostId, const HostInput& input);
    void remove(const UserRecord& user, const std::string& hostId);

private:
    HostRecord owned(const UserRecord& user, const std::string& hostId);
    HostFields sealed(const std::string& hostId, const std::string& owner, const HostInput& input) const;
    // Opens the stored password; one sealed the older way is re-sealed bound to its row on the way.
    HostView opened(const HostRecord& record);
    // What a host's sealed password is bound to.
    static std::string sealedFor(const std::string& hostId, const std::string& owner);
    // The host the first request with this key made, when it is there already.
    std::optional<HostView> madeBefore(const UserRecord& user, const std::string& hostId);
    void checkRoomFor(const UserRecord& user);

    Store& m_store;
    const ServerKey& m_key;
    HostSettings m_settings;
    const Clock& m_clock;
};

} // namespace server
