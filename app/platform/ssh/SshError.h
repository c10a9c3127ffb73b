#pragma once

#include <QException>
#include <QString>

// The failure of an SSH or SFTP operation, carried as a value in a failed QFuture. The text is
// meant for the user: the notice that reports the failure shows it as it is. The kind lets a
// caller react to a class of failure (e.g. "could not reach the server") without parsing text.
class SshError : public QException {
public:
    enum class Kind {
        Network,        // host name not found, TCP connection refused or unreachable
        Handshake,      // the SSH protocol failed before authentication (key exchange, ...)
        HostKey,        // host key changed, of another type, refused, or known_hosts unusable
        Authentication, // no sign-in method (password, key, answers) was accepted
        Channel,        // the server refused a shell or the SFTP channel
        Sftp,           // an SFTP request failed (no such file, permission denied, ...)
        LocalFile,      // a local file could not be read
        ConnectionLost, // the connection broke after it was up
        Cancelled,      // abort() or cancelTransfers()
        Closed,         // asked after close()
        Other,
    };

    explicit SshError(QString text, Kind kind = Kind::Other) : m_text(std::move(text)), m_kind(kind) {}

    const QString& text() const { return m_text; }
    Kind kind() const { return m_kind; }

    void raise() const override { throw *this; }
    SshError* clone() const override { return new SshError(*this); }

private:
    QString m_text;
    Kind m_kind;
};
