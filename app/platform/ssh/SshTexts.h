#pragma once

#include "platform/interfaces/HostKeyInfo.h"

#include <QString>
#include <QStringList>

// The failure texts of the SSH layer, in one place so the wording stays consistent. They reach
// the user inside the notices of the screens ("Error al ...: " + text), hence Spanish. A reason
// taken from libssh or the system is put in the user's words by SshReason on the way in.
class SshTexts {
public:
    static QString cancelled();
    static QString closed();
    static QString hostNotFound(const QString& host, const QString& reason);
    static QString tcpFailed(const QString& host, quint16 port, const QString& reason);
    static QString handshakeFailed(const QString& host, quint16 port, const QString& reason);
    // A key other than the accepted one: both fingerprints, and the line to remove if expected.
    static QString hostKeyChanged(const HostKeyInfo& info);
    // A failure on the chain's hop-th jump host (from 1, named by host:port), already in words of its own.
    static QString jumpFailed(int hop, const QString& host, const QString& text);
    // A jump host would not open its channel to the next machine.
    static QString jumpRefused(const QString& host, quint16 port, const QString& reason);
    static QString hostKeyTypeChanged(const HostKeyInfo& info);
    static QString hostKeyRefused(const QString& host, quint16 port);
    static QString knownHostsUnusable(const QString& path, const QString& reason);
    static QString authenticationFailed(const QString& user, const QString& host);
    static QString connectionLost(const QString& reason);
    // The cause of a connection given up after `keepAlives` keep-alives went unanswered.
    static QString serverNotResponding(int keepAlives);
    static QString shellFailed(const QString& reason);
    static QString sftpFailed(const QString& reason);
    static QString localFileUnreadable(const QString& path, const QString& reason);
    static QString localFileUnwritable(const QString& path, const QString& reason);
    static QString transferCancelled();
    // The source of a copy between servers changed while it was read (`size`: bytes at opening).
    static QString copySourceGrew(const QString& path, quint64 size);
    static QString copySourceShrank(const QString& path, quint64 size, quint64 ended);
    // "<what> <path>: <reason>" for a failed SFTP request, the reason taken from the status code.
    static QString sftpRequestFailed(const QString& what, const QString& path, int sftpStatus,
                                     const QString& sessionError);
    // --- sign-in with keys, the agent and keyboard-interactive ---
    // When the password alone is not what the host uses: which methods the server accepts, what
    // was tried, then why a key could not be used (each note a sentence).
    static QString authenticationFailedWith(const QString& user, const QString& host, const QStringList& accepted,
                                            const QStringList& tried, const QStringList& notes);
    // What was tried, as authenticationFailedWith lists it.
    static QString triedAgentKeys(int count);
    static QString triedKeyFile();
    static QString triedCertificate();
    static QString triedKeyboardInteractive();
    static QString triedPassword();
    // ssh's advice for a private key that group or others may read (mode as in 0644).
    static QString keyFileTooOpen(const QString& path, int mode);
    static QString keyFileUnreadable(const QString& path, const QString& reason);
    static QString keyNeedsPassphraseNoPrompt(const QString& path);
    static QString passphraseCancelled(const QString& path);
    static QString passphraseWrong(const QString& path, int attempts);
    static QString agentUnusable(const QString& socket, const QString& reason);
    static QString agentHasNoKeys(const QString& socket);
    static QString keyboardInteractiveCancelled();
    static QString noPasswordGiven();
    // The server ended the connection during sign-in (libssh's reason).
    static QString serverHungUp(const QString& reason);
};
