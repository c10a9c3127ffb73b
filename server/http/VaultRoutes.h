#pragma once

#include "ApiRouter.h"

namespace server {

class AccountService;
struct Session;

// "/auth/vault": where a client leaves the account's wrapped vault key, and the field that hands
// it back with every signed-in answer. The key is wrapped with one derived from the account
// password on the client; nothing here can open it.
class VaultRoutes {
public:
    static void install(ApiRouter& router, AccountService& accounts);
    // Adds "vault" to an answer that carries a session, when the account has a key.
    static void addVault(Reply& reply, const Session& session, AccountService& accounts);
};

} // namespace server
