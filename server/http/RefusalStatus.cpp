/*
 * Maps each kind of service refusal to its HTTP status through one switch.
 */
#include "RefusalStatus.h"

namespace server {

int RefusalStatus::of(RefusalKind kind)
{
    switch (kind) {
    case RefusalKind::Invalid:
        return 400;
    case RefusalKind::Unauthenticated:
        return 401;
    case RefusalKind::Forbidden:
        return 403;
    case RefusalKind::NotFound:
        return 404;
    case RefusalKind::Conflict:
        return 409;
    case RefusalKind::TooMany:
        return 429;
    case RefusalKind::MailFailed:
        return 502;
    case RefusalKind::Busy:
        return 503;
    }
    // Reached only by a value outside the cases above, which then counts as a server error.
    return 500;
}

} // namespace server
