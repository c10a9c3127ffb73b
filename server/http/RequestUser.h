#pragma once

#include "store/Records.h"

#include <optional>

namespace httplib {
struct Request;
}

namespace server {

class AccountService;

// The account behind a request's "x-token" header.
class RequestUser {
public:
    // 401 with a reason when the header is missing, unknown, expired or the account is switched off.
    static UserRecord require(const httplib::Request& request, AccountService& accounts);
    // The same lookup without a refusal, for routes that work with or without a session.
    static std::optional<UserRecord> optional(const httplib::Request& request, AccountService& accounts);
};

} // namespace server
