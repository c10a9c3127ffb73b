/*
 * Stands in for a socket with two strings: reads move m_read forward through the stored request,
 * and writes collect in m_output without ever being partial.
 */
#include "MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace server {

MemoryStream::MemoryStream(std::string request, std::string remoteIp, int remotePort)
    : m_input(std::move(request)), m_remoteIp(std::move(remoteIp)), m_remotePort(remotePort)
{
}

bool MemoryStream::is_readable() const
{
    return m_read < m_input.size();
}

ssize_t MemoryStream::read(char* ptr, size_t size)
{
    // Clamped to what is left, so m_read never passes the end and a used-up request reads as 0
    // bytes, the usual end of stream.
    const std::size_t count = std::min(size, m_input.size() - m_read);
    std::memcpy(ptr, m_input.data() + m_read, count);
    m_read += count;
    return static_cast<ssize_t>(count);
}

ssize_t MemoryStream::write(const char* ptr, size_t size)
{
    m_output.append(ptr, size);
    return static_cast<ssize_t>(size);
}

void MemoryStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    ip = m_remoteIp;
    port = m_remotePort;
}

void MemoryStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    ip.clear();
    port = 0;
}

} // namespace server
