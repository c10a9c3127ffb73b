#pragma once

#include "store/Records.h"

#include <string>

namespace server {

// A signed-in account and the token that proves it: the body of every AuthResponse.
struct Session {
    UserRecord user;
    std::string token;
};

} // namespace server
