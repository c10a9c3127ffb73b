#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

// While it lives, every log line of the program and of libssh at its most talkative goes into
// lines() ("<category>: <message>"), for tests that look for secrets in the log. One at a time.
class VerboseLogCapture {
public:
    VerboseLogCapture()
    {
        qputenv("SSHDESK_LIBSSH_VERBOSITY", "4");
        QLoggingCategory::setFilterRules(QStringLiteral("sshdesk.*=true"));
        lines().clear();
        m_previous = qInstallMessageHandler(capture);
    }
    ~VerboseLogCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        qunsetenv("SSHDESK_LIBSSH_VERBOSITY");
    }
    VerboseLogCapture(const VerboseLogCapture&) = delete;
    VerboseLogCapture& operator=(const VerboseLogCapture&) = delete;

    // What the last capture gathered; it stays readable after the capture ends.
    static QStringList& lines()
    {
        static QStringList gathered;
        return gathered;
    }

private:
    static void capture(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        lines().append(QStringLiteral("%1: %2").arg(QString::fromLatin1(context.category), message));
    }

    QtMessageHandler m_previous;
};
