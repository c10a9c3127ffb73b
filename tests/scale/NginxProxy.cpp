/*
 * Runs a private nginx as a child process for a test, balancing requests over local backends.
 * Starting it writes a configuration into the object's temporary folder, launches nginx on it and
 * waits until the port accepts a connection. A failed attempt is torn down and repeated with a
 * newly probed port. The access log in the same folder is read back to tell which backends were
 * used, so that record lasts as long as the object, even after nginx has been stopped.
 */
#include "NginxProxy.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace {

// Listening on port 0 lets the kernel choose; the number is read before the probe's destructor
// closes the socket and releases the port for nginx. Returns 0 if listening fails.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace

// The body runs before the members are destroyed, so nginx has ended by the time the temporary
// folder is removed.
NginxProxy::~NginxProxy()
{
    stop();
}

bool NginxProxy::start(const QList<quint16>& backendPorts, int readTimeoutSeconds)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder");
        return false;
    }
    // nginx's workers drop root for "nobody", who must still reach the temporary folder.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QString upstream;
    for (const quint16 port : backendPorts) {
        upstream += QStringLiteral("        server 127.0.0.1:%1 max_fails=0;\n").arg(port);
    }
    // A port is free when probed, but another process may take it before nginx binds: retry.
    for (int attempt = 0; attempt < 10; ++attempt) {
        m_port = freePort();
        const QString dir = m_dir.path();
        // The first arg call fills %1 and %2 in one pass, the next two fill %3 (the port) and %4
        // (the timeout). One worker keeps a single round-robin position, which strict alternation
        // depends on. Reusing backend connections through keepalive needs both HTTP/1.1 and the
        // emptied Connection header.
        const QString config = QStringLiteral("worker_processes 1;\n"
                                              "pid %1/nginx.pid;\n"
                                              "error_log %1/error.log warn;\n"
                                              "events { worker_connections 1024; }\n"
                                              "http {\n"
                                              "    log_format upstream '$upstream_addr';\n"
                                              "    access_log %1/access.log upstream;\n"
                                              "    client_body_temp_path %1/tmp;\n"
                                              "    proxy_temp_path %1/tmp;\n"
                                              "    fastcgi_temp_path %1/tmp;\n"
                                              "    uwsgi_temp_path %1/tmp;\n"
                                              "    scgi_temp_path %1/tmp;\n"
                                              "    upstream sshdesk {\n%2"
                                              "        keepalive 16;\n"
                                              "    }\n"
                                              "    server {\n"
                                              "        listen 127.0.0.1:%3;\n"
                                              "        location / {\n"
                                              "            proxy_pass http://sshdesk;\n"
                                              "            proxy_http_version 1.1;\n"
                                              "            proxy_set_header Connection \"\";\n"
                                              "            proxy_set_header X-Forwarded-For $remote_addr;\n"
                                              "            proxy_read_timeout %4s;\n"
                                              "        }\n"
                                              "    }\n"
                                              "}\n")
                                   .arg(dir, upstream)
                                   .arg(m_port)
                                   .arg(readTimeoutSeconds);
        QFile file(m_dir.filePath(QStringLiteral("nginx.conf")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config.toUtf8()) < 0) {
            m_error = QStringLiteral("cannot write the nginx configuration");
            return false;
        }
        // Closing flushes QFile's buffer, so nginx reads a complete configuration.
        file.close();
        m_process = std::make_unique<QProcess>();
        // Runs in the child before nginx is executed: the kernel sends it SIGTERM if the test dies
        // without reaching stop().
        m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        // With "daemon off" nginx stays the direct child, so the process id and state seen here
        // belong to its master, which stop() signals.
        m_process->start(QStringLiteral("nginx"),
                         {QStringLiteral("-e"), m_dir.filePath(QStringLiteral("error.log")), QStringLiteral("-p"), dir,
                          QStringLiteral("-c"), m_dir.filePath(QStringLiteral("nginx.conf")), QStringLiteral("-g"),
                          QStringLiteral("daemon off;")});
        // A program that can't be launched won't be helped by another port, so this returns
        // instead of retrying.
        if (!m_process->waitForStarted(10000)) {
            m_error = QStringLiteral("cannot run nginx: %1").arg(m_process->errorString());
            m_process.reset();
            return false;
        }
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(200)) {
                return true;
            }
            QThread::msleep(50);
        }
        m_process->waitForFinished(1000);
        // Merged channels put nginx's stderr in this text. It must be read before stop() destroys
        // the process object; after ten failed attempts the last message remains.
        m_error = QStringLiteral("nginx did not start: %1").arg(QString::fromUtf8(m_process->readAll()));
        stop();
    }
    return false;
}

// Does nothing when no process is held, so repeated calls and the destructor after an explicit
// stop are harmless. Can block for about 15 seconds: 10 for a graceful end, then 5 after the
// forced kill.
void NginxProxy::stop()
{
    if (!m_process) {
        return;
    }
    if (m_process->state() != QProcess::NotRunning) {
        // QUIT: nginx finishes the requests on their way, then ends with its worker.
        ::kill(static_cast<pid_t>(m_process->processId()), SIGQUIT);
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

QStringList NginxProxy::upstreams() const
{
    QFile file(m_dir.filePath(QStringLiteral("access.log")));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Skipping empty parts drops the piece after the final newline: "a\nb\n" gives two entries,
    // not three. The list covers the whole log, so a caller interested in recent requests skips
    // the count it saw earlier.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines;
}
