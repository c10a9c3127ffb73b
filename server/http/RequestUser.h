#pragma once

#include "store/Records.h"

#include <optional>

namespace server {

struct HttpRequest;

class AccountService;

// The account behind a request's "x-token" header.
class RequestUser {
public:
    // 401 with a reason when the header is missing, unknown, expired or the account is switched off.
    static UserRecord require(const HttpRequest& request, AccountService& accounts);
    // The same lookup without a refusal, for routes that work with or without a session.
    static std::optional<UserRecord> optional(const HttpRequest& request, AccountService& accounts);
};

} // namespace server
