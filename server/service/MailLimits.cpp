#include "MailLimits.h"

#include "NetworkAddress.h"
#include "ServiceRefusal.h"

#include <algorithm>

namespace server {

namespace {

// A household or an office behind one address registers a few accounts; waits from a minute
// to an hour after that, forgotten after an hour without a request.
AttemptRule addressRule(int free)
{
    return AttemptRule{free, 60LL * 1000, 3600LL * 1000, 3600LL * 1000};
}

// One mailbox needs a code or two, and a few more when mail is slow to arrive; waits from ten
// minutes to six hours after that, forgotten after a day without a mail.
AttemptRule addresseeRule(int free)
{
    return AttemptRule{free, 10LL * 60 * 1000, 6LL * 3600 * 1000, 24LL * 3600 * 1000};
}

// One party's share of the address space: an IPv4 address, or the /64 an IPv6 one is in. A
// client address that is not an IP address (none is given outside the network side) counts as it is.
std::string addressKey(const std::string& client)
{
    const auto address = NetworkAddress::parse(client);
    return address ? NetworkAddress::limitKey(*address) : client;
}

std::string waitText(std::int64_t ms)
{
    if (ms < 2LL * 60 * 1000) {
        const std::int64_t seconds = std::max<std::int64_t>(1, (ms + 999) / 1000);
        return std::to_string(seconds) + (seconds == 1 ? " segundo" : " segundos");
    }
    const std::int64_t minutes = (ms + 59999) / 60000;
    return std::to_string(minutes) + " minutos";
}

} // namespace

MailLimits::MailLimits(Store& store, int perAddress, int perAddressee)
    : m_perAddress(store, "mail-address", addressRule(perAddress)),
      m_perAddressee(store, "mail-addressee", addresseeRule(perAddressee))
{
}

void MailLimits::check(const std::string& client, const std::string& correo, std::int64_t nowMs)
{
    if (const std::int64_t wait = m_perAddress.waitMs(addressKey(client), nowMs); wait > 0) {
        throw ServiceRefusal(RefusalKind::TooMany, "Demasiadas solicitudes desde esta red, espere " + waitText(wait));
    }
    if (const std::int64_t wait = m_perAddressee.waitMs(correo, nowMs); wait > 0) {
        throw ServiceRefusal(RefusalKind::TooMany,
                             "Demasiados correos enviados a esta dirección, espere " + waitText(wait));
    }
}

void MailLimits::requested(const std::string& client, std::int64_t nowMs)
{
    m_perAddress.failed(addressKey(client), nowMs);
}

void MailLimits::mailed(const std::string& correo, std::int64_t nowMs)
{
    m_perAddressee.failed(correo, nowMs);
}

} // namespace server
