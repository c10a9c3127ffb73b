#pragma once

#include <QException>
#include <QString>

// The failure of an SSH or SFTP operation, carried as a value in a failed QFuture. The text is
// meant for the user: the notice that reports the failure shows it as it is.
class SshError : public QException {
public:
    explicit SshError(QString text) : m_text(std::move(text)) {}

    const QString& text() const { return m_text; }

    void raise() const override { throw *this; }
    SshError* clone() const override { return new SshError(*this); }

private:
    QString m_text;
};
