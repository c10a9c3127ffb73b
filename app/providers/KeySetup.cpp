/*
 * Runs the move to a key as a chain of callbacks: make the pair on a worker thread, append its
 * public line over the host's usual sign-in, sign in again with that key alone, then save the new
 * methods through the catalogue. start() defines the steps last to first, because each lambda
 * captures a copy of the one that follows it. The steps share m_stage and m_keyFile, and one
 * promise carries the outcome to the caller.
 */
#include "providers/KeySetup.h"

#include "models/AppError.h"
#include "platform/ssh/KeyPairFile.h"
#include "platform/ssh/SshConnection.h"
#include "providers/HostSignIn.h"
#include "providers/KeySetupPassphrase.h"
#include "providers/SessionManager.h"
#include "providers/sshConexionProvider.h"
#include "services/HostLocalSettings.h"
#include "services/NotificationsService.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

namespace {

using Promise = std::shared_ptr<QPromise<void>>;

// The host's methods once the key is proven: the key first, then what the host used before
// (a record without methods signed in with the password alone).
QStringList switchedMethods(const Conexiones& host)
{
    QStringList before = host.metodosAuth.isEmpty() ? QStringList{HostSignIn::kPassword} : host.metodosAuth;
    // Removed before it is put in front, so it cannot appear twice: password, publickey becomes
    // publickey, password.
    before.removeAll(HostSignIn::kPublicKey);
    return QStringList{HostSignIn::kPublicKey} + before;
}

void closeLater(SshConnection* ssh)
{
    // Runs inside callbacks of the connection's own futures, so the object is left to the event
    // loop instead of being deleted on the spot.
    ssh->close();
    ssh->deleteLater();
}

} // namespace

KeySetup::KeySetup(sshConexionProvider& catalogue, QObject* parent) : QObject(parent), m_catalogue(catalogue) {}

KeySetup::~KeySetup() = default;

bool KeySetup::canSetUp(const Conexiones& host)
{
    // Asks configFor and not the record's list, so a host whose password could not be opened is
    // refused: the install step needs that password.
    const SshAuthConfig config = HostSignIn::configFor(host);
    return !host._id.isEmpty() && config.password && !config.publicKey;
}

QString KeySetup::localKeyFolder()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral(".ssh"));
}

QString KeySetup::keyBaseName(const Conexiones& host)
{
    static const QRegularExpression unwanted(QStringLiteral("[^a-z0-9_-]+"));
    // Lower case comes first because the pattern accepts only a-z. "Mi Servidor (1)" becomes
    // "mi_servidor_1_", each unwanted run giving one underscore, and "mi_servidor_1" after the
    // trim below.
    QString name = host.nombre.toLower().replace(unwanted, QStringLiteral("_"));
    name.remove(QRegularExpression(QStringLiteral("^_+|_+$")));
    if (name.isEmpty())
        name = QString(host._id).replace(unwanted, QStringLiteral("_"));
    return QStringLiteral("sshdesk_%1_ed25519").arg(name);
}

QString KeySetup::successText(const QString& hostName, const QString& keyFile)
{
    return QStringLiteral("Clave SSH configurada: %1 entra ahora con la clave %2").arg(hostName, keyFile);
}

QString KeySetup::failureText(const QString& reason)
{
    return QStringLiteral("No se pudo configurar la clave SSH: %1").arg(reason);
}

bool KeySetup::isRunning() const
{
    // Done and Failed count as not running, so a new run may follow either.
    return m_stage != Stage::Idle && m_stage != Stage::Done && m_stage != Stage::Failed;
}

void KeySetup::setStage(Stage stage)
{
    // Stored before the signal, so a listener that reads stage() sees the new value.
    m_stage = stage;
    Q_EMIT changed();
}

SshConnection* KeySetup::newConnection(const Conexiones& host, bool keyOnly, const QString& passphrase)
{
    // The defaults carry the known_hosts file, the host-key question and the window's prompts.
    SshConnectionParams params = SessionManager::sshDefaults();
    params.host = host.direccionip;
    params.port = quint16(std::clamp<qint64>(host.port, 0, 65535));
    params.user = host.usuario;
    if (keyOnly) {
        // The proof: this key and nothing else, so a success cannot come from the password or an
        // agent's key.
        params.auth = SshAuthConfig{};
        params.auth.publicKey = true;
        params.auth.useAgent = false;
        params.auth.keyboardInteractive = false;
        params.auth.password = false;
        params.auth.keyFile = m_keyFile;
        params.auth.hostId = host._id;
        // Replaces the prompt that came with the defaults, so the user is not asked for the
        // passphrase just chosen.
        params.authPrompt = std::make_shared<KeySetupPassphrase>(passphrase);
    } else {
        params.password = host.password;
        params.auth = HostSignIn::configFor(host);
    }
    // Parented to this object, so a connection still open when KeySetup is destroyed goes with it.
    return new SshConnection(std::move(params), this);
}

QFuture<void> KeySetup::start(const Conexiones& host, const QString& passphrase)
{
    // Shared because QPromise can only be moved, while several of the lambdas below need to finish
    // it.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> result = promise->future();
    promise->start();
    // A second call fails through its own future only; the stage and key file of the run in
    // progress stay untouched.
    if (isRunning()) {
        promise->setException(AppError(QStringLiteral("Ya se está configurando una clave SSH")));
        promise->finish();
        return result;
    }

    const auto fail = [this, promise](const QString& reason) {
        const QString text = failureText(reason);
        NotificationsService::showSnackbarError(text);
        // Set before the promise finishes, so whoever waits on the future finds isRunning()
        // already false.
        setStage(Stage::Failed);
        promise->setException(AppError(text));
        promise->finish();
    };
    const auto forgetKey = [this] {
        QFile::remove(m_keyFile);
        QFile::remove(m_keyFile + QStringLiteral(".pub"));
    };

    const auto save = [this, host, promise, fail] {
        setStage(Stage::Saving);
        // Loaded first so that the host's other local settings, such as its agent socket, are
        // handed back unchanged.
        HostLocalSettings local = HostLocalSettings::load(host._id);
        local.keyFile = m_keyFile;
        // The catalogue keeps the key file on this machine once the backend took the change.
        m_catalogue
            .actualizarConexion(host.nombre, host.usuario, host._id, host.direccionip, host.password, host.port,
                                host.owner, host.img, switchedMethods(host), local)
            .then(this,
                  [this, host, promise] {
                      NotificationsService::showSnackbar(successText(host.nombre, m_keyFile));
                      setStage(Stage::Done);
                      promise->finish();
                  })
            .onFailed(this,
                      [this, promise](const AppError& error) {
                          // The catalogue has shown the backend's text already; the host stays as it was.
                          setStage(Stage::Failed);
                          // Passes the catalogue's error on as it is; going through fail would
                          // show a second notice.
                          promise->setException(error);
                          promise->finish();
                      })
            .onFailed(this, [fail] { fail(QStringLiteral("error desconocido")); });
    };

    const auto prove = [this, host, passphrase, fail, save] {
        setStage(Stage::Proving);
        // Needs a connection of its own: the one that installed the key had already signed in by
        // the host's former methods and would prove nothing.
        SshConnection* ssh = newConnection(host, true, passphrase);
        ssh->connectToHost()
            .then(this,
                  [ssh, save] {
                      closeLater(ssh);
                      save();
                  })
            .onFailed(
                this,
                [this, ssh, fail](const SshError& error) {
                    closeLater(ssh);
                    fail(QStringLiteral("la clave se instaló pero no sirvió para entrar (%1); el host sigue con su "
                                        "contraseña y la clave queda en %2")
                             .arg(error.text(), m_keyFile));
                })
            .onFailed(this, [fail] { fail(QStringLiteral("error desconocido")); });
    };

    const auto install = [this, host, fail, forgetKey, prove](const QString& publicKeyLine) {
        setStage(Stage::Installing);
        SshConnection* ssh = newConnection(host, false, {});
        ssh->addAuthorizedKey(publicKeyLine)
            .then(this,
                  [ssh, prove](bool) {
                      // The bool is ignored: once the call succeeds, only the sign-in with the key
                      // decides whether the set-up worked.
                      closeLater(ssh);
                      prove();
                  })
            .onFailed(this,
                      [ssh, fail, forgetKey](const SshError& error) {
                          closeLater(ssh);
                          // Comes before fail, whose changed() signal may lead a listener to start
                          // a new run, and that clears the m_keyFile path needed here.
                          forgetKey();
                          fail(error.text());
                      })
            .onFailed(this, [fail] { fail(QStringLiteral("error desconocido")); });
    };

    // Leaves the idle stages before any work is queued, so a further call is refused from here on.
    setStage(Stage::Generating);
    // Otherwise a failed generation would leave keyFile() naming the previous run's key.
    m_keyFile.clear();
    const QString folder = localKeyFolder();
    const QString baseName = keyBaseName(host);
    const QString comment = KeyPairFile::defaultComment();
    // Encrypting the key with a passphrase takes a noticeable moment: off the UI thread.
    QtConcurrent::run([folder, baseName, passphrase, comment] {
        return KeyPairFile::generate(folder, baseName, passphrase, comment);
    })
        .then(this,
              [this, install](const KeyPairFile::Written& written) {
                  // With `this` as context the callback runs on this object's thread, not the
                  // worker's. The path must be stored before install, since forgetKey and
                  // newConnection read it.
                  m_keyFile = written.privateKeyPath;
                  install(written.publicKeyLine);
              })
        .onFailed(this, [fail](const SshError& error) { fail(error.text()); })
        .onFailed(this, [fail] { fail(QStringLiteral("error desconocido")); });
    // Returned while the pair is still being made; the callbacks finish it later.
    return result;
}
