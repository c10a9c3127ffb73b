/*
 * Runs one request through httplib's parsing and routing on an in-memory stream and returns what
 * was written there.
 */
#include "RouteTable.h"

#include "MemoryStream.h"

namespace server {

HttpTransport::Answer RouteTable::handle(std::string request, const std::string& remoteIp, int remotePort)
{
    MemoryStream stream(std::move(request), remoteIp, remotePort);
    bool clientCloses = false;
    const bool answered = process_request(stream, false, clientCloses, nullptr);
    // A request that process_request reports as not handled closes the connection too.
    return {std::move(stream.output()), clientCloses || !answered};
}

} // namespace server
