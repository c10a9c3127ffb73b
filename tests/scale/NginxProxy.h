#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A real nginx on a free loopback port, passing requests round-robin to the given backends
// (127.0.0.1:PORT each), started for one test from a temporary configuration. Its access log
// names the backend that answered each request. A backend that failed is tried again on the next
// request (tests stop and freeze backends on purpose, and look at every answer).
class NginxProxy {
public:
    NginxProxy() = default;
    ~NginxProxy();
    NginxProxy(const NginxProxy&) = delete;
    NginxProxy& operator=(const NginxProxy&) = delete;

    // `readTimeoutSeconds`: how long nginx waits for a backend's answer before it answers 504.
    bool start(const QList<quint16>& backendPorts, int readTimeoutSeconds = 60);
    void stop();
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QString errorString() const { return m_error; }
    // "127.0.0.1:PORT" of the backend behind each request so far, in order.
    QStringList upstreams() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
};
