#pragma once

#include "platform/interfaces/HostKeyInfo.h"
#include "platform/interfaces/SshConnectionParams.h"
#include "platform/ssh/SftpCopyPipe.h"
#include "platform/ssh/SftpEntry.h"
#include "platform/ssh/SshError.h"
#include "platform/ssh/SshHandles.h"
#include "platform/ssh/SshSocket.h"
#include "platform/ssh/SshTexts.h"

#include <QByteArray>
#include <QObject>
#include <QPromise>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct AuthPromptAnswer;
class HostKeyAnswer;
class JumpRelay;
class QTimer;
class SftpClient;
class SshShell;

// One SSH connection, living on its own thread (libssh forbids using a session from two threads).
// The UI-side SshConnection posts each operation here; they run one after the other in the order
// asked. Blocking libssh calls are fine on this thread; what ends them early is an abort of the
// SshSocket from the UI thread. A failure to connect or a lost connection sticks: every later
// operation fails with the same text.
class SshWorker : public QObject {
    Q_OBJECT
public:
    SshWorker(SshConnectionParams params, std::shared_ptr<SshSocket> socket, std::shared_ptr<HostKeyAnswer> answer,
              std::shared_ptr<AuthPromptAnswer> authAnswer,
              std::shared_ptr<std::atomic<quint64>> transfersCancelledBelow);
    ~SshWorker() override;

    // Runs one operation and settles its promise: a result, or an SshError with the reason.
    template <typename T, typename Fn> void run(QPromise<T>& promise, Fn&& operation)
    {
        // The connection's watchdog looks at the socket while a request on an established
        // connection blocks here (not while connecting: a host-key question waits on the user).
        struct Waiting {
            SshSocket& socket;
            ~Waiting() { socket.setWaiting(false); }
        } waiting{*m_socket};
        m_socket->setWaiting(m_connected);
        try {
            if (aborted()) {
                throw SshError(SshTexts::cancelled(), SshError::Kind::Cancelled);
            }
            if constexpr (std::is_void_v<T>) {
                operation(*this);
            } else {
                promise.addResult(operation(*this));
            }
        } catch (const SshError& error) {
            promise.setException(settle(error));
        } catch (const std::exception& error) {
            promise.setException(settle(SshError(QString::fromLocal8Bit(error.what()))));
        }
        promise.finish();
    }

    // TCP, key exchange, host-key check, sign-in. Does nothing once connected.
    void ensureConnected();
    void openShell(int cols, int rows);
    void writeShell(const QByteArray& data);
    void resizeShell(int cols, int rows);
    void acknowledgeOutput(qint64 bytes);

    void openSftp();
    SftpEntryList listDirectory(const QString& path);
    QString readLink(const QString& path);
    void makeDirectory(const QString& path);
    void removeFile(const QString& path);
    void createFile(const QString& path);
    void uploadFile(const QString& localPath, const QString& remotePath, quint64 transfer);
    void uploadData(const QByteArray& data, const QString& remotePath, quint64 transfer);
    QByteArray download(const QString& remotePath, quint64 transfer);
    qint64 downloadToFile(const QString& remotePath, const QString& localPath, quint64 transfer);
    // The two halves of a copy between servers; a failure of either tells the pipe, so the other
    // half stops too.
    qint64 copyToPipe(const QString& remotePath, const std::shared_ptr<SftpCopyPipe>& pipe, quint64 transfer);
    void uploadFromPipe(const std::shared_ptr<SftpCopyPipe>& pipe, const QString& remotePath, quint64 transfer);

    // Closes shell, SFTP channel, session and socket without waiting on the server, then ends
    // the thread.
    void shutdown();

    // Adds a public key to the signed-in user's ~/.ssh/authorized_keys (SftpAuthorizedKeys):
    // true when added, false when the file already had it.
    bool addAuthorizedKey(const QString& publicKeyLine);

Q_SIGNALS:
    void tcpConnected();
    void hostKeyQuestion(const HostKeyInfo& info);
    void hostKeyChanged(const HostKeyInfo& info);
    // Sign-in questions for the AuthPrompt; the answer comes back through AuthPromptAnswer.
    void passphraseQuestion(const PassphraseRequest& request);
    void passphraseWorked(const PassphraseRequest& request, const QString& passphrase, bool keep);
    void passphraseFailed(const PassphraseRequest& request);
    void keyboardInteractiveQuestion(const KeyboardInteractiveRequest& request);
    void shellOutput(const QByteArray& chunk);
    void shellFinished(const QString& reason);
    void transferProgress(qint64 done, qint64 total);

private:
    bool aborted() const;
    // The failure an operation ends with; remembered when the connection is gone for good.
    SshError settle(const SshError& error);
    void connectAndAuthenticate();
    // A session over fd (taken over), past its host-key check and signed in with params.
    SessionPtr signIn(const SshConnectionParams& params, int fd);
    // Signs in on a jump host over fd and opens its channel to next: the descriptor next runs over.
    int openHop(const SshConnectionParams& hop, int fd, const SshConnectionParams& next);
    void configure(ssh_session session, const SshConnectionParams& params, int fd);
    void verifyHostKey(ssh_session session, const SshConnectionParams& params);
    void authenticate(ssh_session session, const SshConnectionParams& params);
    void sendKeepAlive();
    // The server stopped answering: the connection fails for good, an open shell ends with why.
    void giveUpSilentLink();
    void releaseConnection();
    SftpClient& sftp();
    std::function<bool()> cancelCheck(quint64 transfer) const;
    // How this connection waits on a copy's pipe: stopped by a cancel, and not taken for a silent
    // server meanwhile.
    SftpCopyPipe::Wait pipeWait(quint64 transfer) const;

    SshConnectionParams m_params;
    std::shared_ptr<SshSocket> m_socket;
    std::shared_ptr<HostKeyAnswer> m_answer;
    std::shared_ptr<AuthPromptAnswer> m_authAnswer;
    std::shared_ptr<std::atomic<quint64>> m_transfersCancelledBelow;
    SessionPtr m_session;
    std::vector<std::unique_ptr<JumpRelay>> m_relays;
    std::unique_ptr<SftpClient> m_sftp;
    SshShell* m_shell = nullptr;
    QTimer* m_keepAlive = nullptr;
    // What libssh has read from the server, counted by libssh itself: any packet is a sign of life.
    ssh_counter_struct m_socketCounter{};
    ssh_counter_struct m_packetCounter{};
    quint64 m_packetsAtLastKeepAlive = 0;
    int m_unansweredKeepAlives = 0;
    std::optional<SshError> m_failure;
    bool m_connected = false;
    bool m_shutDown = false;
};
