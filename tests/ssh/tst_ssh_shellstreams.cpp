// The shell's standard output and standard error arrive on one channel, interleaved: a character
// split between two reads of one stream comes out whole even when bytes of the other stream came
// in between. OpenSSH's sshd sends a pseudo-terminal's output on standard output only, so the
// server here is one of the test's own, made with libssh's server side, which sends each step of
// a script on the stream it names.

#include "platform/ssh/SshConnection.h"

#include "SshTestSupport.h"
#include "TestHostKeyPrompt.h"

#include <libssh/libssh.h>
#include <libssh/server.h>

#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

using namespace SshTestSupport;

namespace {

struct ShellStep {
    bool toStderr;
    QByteArray bytes;
};

// Takes one connection with any password, accepts the pseudo-terminal and shell requests, sends
// the script's steps apart from one another (so the client reads them one by one), then ends the
// shell.
class ScriptedShellServer {
public:
    explicit ScriptedShellServer(QList<ShellStep> steps) : m_steps(std::move(steps)) {}
    ~ScriptedShellServer()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_bind)
            ssh_bind_free(m_bind);
    }
    ScriptedShellServer(const ScriptedShellServer&) = delete;
    ScriptedShellServer& operator=(const ScriptedShellServer&) = delete;

    // The port it listens on, 0 when it could not start.
    quint16 start()
    {
        ssh_key key = nullptr;
        m_bind = ssh_bind_new();
        unsigned int anyPort = 0;
        if (!m_bind || ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key) != SSH_OK ||
            ssh_bind_options_set(m_bind, SSH_BIND_OPTIONS_IMPORT_KEY, key) != SSH_OK ||
            ssh_bind_options_set(m_bind, SSH_BIND_OPTIONS_BINDADDR, "127.0.0.1") != SSH_OK ||
            ssh_bind_options_set(m_bind, SSH_BIND_OPTIONS_BINDPORT, &anyPort) != SSH_OK ||
            ssh_bind_listen(m_bind) != SSH_OK)
            return 0;
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (::getsockname(ssh_bind_get_fd(m_bind), reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return 0;
        m_thread = std::thread([this] { serve(); });
        return ntohs(address.sin_port);
    }

private:
    void serve()
    {
        ssh_session session = ssh_new();
        if (ssh_bind_accept(m_bind, session) == SSH_OK && ssh_handle_key_exchange(session) == SSH_OK) {
            if (ssh_channel channel = openShell(session)) {
                for (const ShellStep& step : m_steps) {
                    const auto size = static_cast<uint32_t>(step.bytes.size());
                    if (step.toStderr)
                        ssh_channel_write_stderr(channel, step.bytes.constData(), size);
                    else
                        ssh_channel_write(channel, step.bytes.constData(), size);
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                }
                ssh_channel_send_eof(channel);
                ssh_channel_close(channel);
                ssh_channel_free(channel);
            }
            ssh_disconnect(session);
        }
        ssh_free(session);
    }

    static ssh_channel openShell(ssh_session session)
    {
        ssh_channel channel = nullptr;
        while (ssh_message message = ssh_message_get(session)) {
            bool shell = false;
            const int type = ssh_message_type(message);
            const int subtype = ssh_message_subtype(message);
            if (type == SSH_REQUEST_AUTH && subtype == SSH_AUTH_METHOD_PASSWORD) {
                ssh_message_auth_reply_success(message, 0);
            } else if (type == SSH_REQUEST_AUTH) {
                ssh_message_auth_set_methods(message, SSH_AUTH_METHOD_PASSWORD);
                ssh_message_reply_default(message);
            } else if (type == SSH_REQUEST_CHANNEL_OPEN && subtype == SSH_CHANNEL_SESSION && !channel) {
                channel = ssh_message_channel_request_open_reply_accept(message);
            } else if (type == SSH_REQUEST_CHANNEL && channel) {
                ssh_message_channel_request_reply_success(message);
                shell = subtype == SSH_CHANNEL_REQUEST_SHELL;
            } else {
                ssh_message_reply_default(message);
            }
            ssh_message_free(message);
            if (shell)
                return channel;
        }
        if (channel)
            ssh_channel_free(channel);
        return nullptr;
    }

    QList<ShellStep> m_steps;
    ssh_bind m_bind = nullptr;
    std::thread m_thread;
};

// Whether `text` is `a` and `b` merged, each keeping its own order.
bool interleaves(const QString& text, const QString& a, const QString& b)
{
    if (text.size() != a.size() + b.size())
        return false;
    // can[i][j]: the first i of a and j of b make the first i + j of text.
    QList<QList<bool>> can(a.size() + 1, QList<bool>(b.size() + 1, false));
    can[0][0] = true;
    for (qsizetype i = 0; i <= a.size(); ++i)
        for (qsizetype j = 0; j <= b.size(); ++j) {
            if (i > 0 && can[i - 1][j] && a[i - 1] == text[i + j - 1])
                can[i][j] = true;
            if (j > 0 && can[i][j - 1] && b[j - 1] == text[i + j - 1])
                can[i][j] = true;
        }
    return can[a.size()][b.size()];
}

} // namespace

class TestSshShellStreams : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitCharacterWithTheOtherStreamBetween_data();
    void splitCharacterWithTheOtherStreamBetween();
};

void TestSshShellStreams::splitCharacterWithTheOtherStreamBetween_data()
{
    QTest::addColumn<QList<ShellStep>>("steps");
    QTest::addColumn<QString>("stdoutText");
    QTest::addColumn<QString>("stderrText");
    // "é" is C3 A9, "€" is E2 82 AC.
    QTest::newRow("stdout split, stderr between") << QList<ShellStep>{{false, "a\xC3"},
                                                                      {true, "err"},
                                                                      {false, "\xA9"
                                                                              "b"}}
                                                  << QStringLiteral("aéb") << QStringLiteral("err");
    QTest::newRow("stderr split, stdout between")
        << QList<ShellStep>{{true, "<\xE2\x82"}, {false, "out"}, {true, "\xAC>"}} << QStringLiteral("out")
        << QStringLiteral("<€>");
}

void TestSshShellStreams::splitCharacterWithTheOtherStreamBetween()
{
    QFETCH(QList<ShellStep>, steps);
    QFETCH(QString, stdoutText);
    QFETCH(QString, stderrText);
    ScriptedShellServer server(steps);
    const quint16 port = server.start();
    QVERIFY(port != 0);
    QTemporaryDir dir;
    SshConnectionParams params;
    params.host = QStringLiteral("127.0.0.1");
    params.port = port;
    params.user = QStringLiteral("anyone");
    params.password = QStringLiteral("anything");
    params.knownHostsPath = dir.filePath(QStringLiteral("known_hosts"));
    params.hostKeyPrompt = acceptingPrompt();
    SshConnection ssh(params);
    QByteArray output;
    bool ended = false;
    connect(&ssh, &SshConnection::shellOutput, this, [&output](const QByteArray& chunk) { output += chunk; });
    connect(&ssh, &SshConnection::shellClosed, this, [&ended] { ended = true; });
    const QFuture<void> opened = ssh.openShell(80, 24);
    QVERIFY(finishes(opened));
    QCOMPARE(failureText(opened), QString());
    QTRY_VERIFY_WITH_TIMEOUT(ended, 20000);

    // Each stream's characters whole, in the stream's order; where the streams meet may vary.
    const QString text = QString::fromUtf8(output);
    QVERIFY2(!text.contains(QChar::ReplacementCharacter), qPrintable(text));
    QVERIFY2(interleaves(text, stdoutText, stderrText), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestSshShellStreams)
#include "tst_ssh_shellstreams.moc"
