#pragma once

#include "models/Conexiones.h"

#include <QFuture>
#include <QObject>
#include <QString>

class sshConexionProvider;
class SshConnection;

// Moves a host that signs in with its password over to a key, in one go: a new ed25519 key pair
// in this user's ~/.ssh, its public half appended to the server's ~/.ssh/authorized_keys (signed
// in with the password, over SFTP), a sign-in with that key alone to prove it works, and only
// then the host switched to the key. Talks to the user through NotificationsService only.
//
// Once proven, the host's methods become "publickey" first with the methods it had kept after
// it (the password, for a password host): the key is what signs in from now on, and the password
// is still there for a machine that does not have the key file. The key file's path is kept on
// this machine (HostLocalSettings), never in the catalogue.
//
// A failure tells the user why and leaves the host as it was: a key that never reached the
// server is deleted again; one that reached it but did not sign in is kept (the server already
// lists it) and its path named in the notice.
class KeySetup : public QObject {
    Q_OBJECT
public:
    enum class Stage { Idle, Generating, Installing, Proving, Saving, Done, Failed };

    explicit KeySetup(sshConexionProvider& catalogue, QObject* parent = nullptr);
    ~KeySetup() override;

    // A host this set-up is meant for: it signs in with its password and not with a key yet.
    static bool canSetUp(const Conexiones& host);
    // ~/.ssh of this user (QDir::homePath()).
    static QString localKeyFolder();
    // "sshdesk_<host name>_ed25519", the name reduced to letters, digits, '-' and '_' (the id
    // when nothing is left of it).
    static QString keyBaseName(const Conexiones& host);

    // Runs the whole set-up; completes when the host uses the key, fails (AppError) otherwise,
    // after the notice. One run at a time.
    QFuture<void> start(const Conexiones& host, const QString& passphrase);

    Stage stage() const { return m_stage; }
    bool isRunning() const;
    // The private key written by the last run (empty before).
    const QString& keyFile() const { return m_keyFile; }

    // The user-facing texts, kept in one place.
    static QString successText(const QString& hostName, const QString& keyFile);
    static QString failureText(const QString& reason);

Q_SIGNALS:
    void changed();

private:
    void setStage(Stage stage);
    SshConnection* newConnection(const Conexiones& host, bool keyOnly, const QString& passphrase);

    sshConexionProvider& m_catalogue;
    Stage m_stage = Stage::Idle;
    QString m_keyFile;
};
