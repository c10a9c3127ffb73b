#pragma once

#include <httplib.h>

#include <string>

namespace server {

// One complete request, already received by the transport, as the stream the HTTP library's
// parser and router read from; what they write is kept for the transport to send.
class MemoryStream : public httplib::Stream {
public:
    MemoryStream(std::string request, std::string remoteIp, int remotePort);

    bool is_readable() const override;
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    using httplib::Stream::write;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return INVALID_SOCKET; }

    std::string& output() { return m_output; }

private:
    std::string m_input;
    std::size_t m_read = 0;
    std::string m_output;
    std::string m_remoteIp;
    int m_remotePort = 0;
};

} // namespace server
