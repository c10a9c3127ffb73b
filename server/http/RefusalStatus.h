#pragma once

#include "service/ServiceRefusal.h"

namespace server {

// The HTTP status that answers each kind of service refusal.
class RefusalStatus {
public:
    static int of(RefusalKind kind);
};

} // namespace server
