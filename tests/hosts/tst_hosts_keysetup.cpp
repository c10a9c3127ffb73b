// Moving a saved host from its password to a key (KeySetup, and its dialog), against the real backend and an
// sshd of this test's own with an account of its own (sshdesk_keysetup), whose real
// ~/.ssh/authorized_keys it writes. HOME is the throw-away one of with-secret-service.sh, so the
// key pairs land in a ~/.ssh nobody else uses.

#include "api/restApi.h"
#include "models/AppError.h"
#include "platform/ssh/SshConnection.h"
#include "providers/HostSignIn.h"
#include "providers/KeySetup.h"
#include "providers/KeySetupPassphrase.h"
#include "providers/SessionManager.h"
#include "providers/sshConexionProvider.h"
#include "providers/TerminalProvider.h"
#include "services/HostLocalSettings.h"
#include "ui/dialogs/KeySetupDialog.h"
#include "ui/widgets/inputs/CustomInputField.h"

#include "../session/SessionTestKit.h"
#include "AcceptingHostKeyPrompt.h"
#include "HostsBackend.h"
#include "SshTestServer.h"
#include "ThrowAwayUser.h"
#include "VerboseLogCapture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

const QString kUser = QStringLiteral("sshdesk_keysetup");
const QString kPassword = QStringLiteral("sshdesk-KeySetup-Pass-1");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList localKeyFiles()
{
    return QDir(KeySetup::localKeyFolder()).entryList(QDir::Files, QDir::Name);
}

template <typename T> QString failureText(QFuture<T> future)
{
    try {
        future.waitForFinished();
    } catch (const AppError& error) {
        return error.text();
    } catch (const SshError& error) {
        return error.text();
    }
    return {};
}

} // namespace

class TestHostsKeySetup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void namesAndWhichHostsQualify_data();
    void namesAndWhichHostsQualify();
    void aRefusedPasswordLeavesNoKeyBehind();
    void aKeyTheServerWillNotTakeLeavesTheHostAsItWas();
    void theDialogWaitsForTheSetUpAndStaysAfterAFailure();
    void theHostMovesToTheKeyAndOpensWithoutPasswords_data();
    void theHostMovesToTheKeyAndOpensWithoutPasswords();

private:
    bool startServer(const QStringList& extra, quint16 port = 0);
    // Creates the host on the backend and returns it as the catalogue lists it.
    Conexiones savedHost(const QString& nombre, const QString& password);
    QJsonObject hostOnServer(const QString& id);
    QFuture<void> connectWith(const Conexiones& host, const QString& password, const QString& passphrase = {});

    HostsBackend m_backend;
    std::unique_ptr<SshTestServer> m_server;
    std::unique_ptr<RecordingNotices> m_notices;
    std::unique_ptr<sshConexionProvider> m_catalogue;
    QTemporaryDir m_dir;
};

void TestHostsKeySetup::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(qEnvironmentVariableIsSet("SSHDESK_SECRET_SERVICE"),
             "runs inside with-secret-service.sh (throw-away HOME)");
    QString problem;
    if (!ThrowAwayUser::ensure(kUser, kPassword, &problem))
        QSKIP(qPrintable(problem));
    QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    SshConnectionParams defaults;
    defaults.knownHostsPath = m_dir.filePath(QStringLiteral("known_hosts"));
    defaults.hostKeyPrompt = std::make_shared<AcceptingHostKeyPrompt>();
    SessionManager::setSshDefaults(defaults);
}

void TestHostsKeySetup::init()
{
    m_notices = std::make_unique<RecordingNotices>();
    m_catalogue = std::make_unique<sshConexionProvider>();
    QVERIFY(ThrowAwayUser::forgetSshFolder(kUser));
    QVERIFY(QDir(KeySetup::localKeyFolder()).removeRecursively());
}

void TestHostsKeySetup::cleanup()
{
    m_catalogue.reset();
    m_notices.reset();
    m_server.reset();
    for (const QJsonValue& host : m_backend.hostsOnServer())
        HostsBackend::waitFor(restApi::httpDelete(QStringLiteral("/host/") + host[QStringLiteral("_id")].toString()));
}

bool TestHostsKeySetup::startServer(const QStringList& extra, quint16 port)
{
    SshTestServer::Options options;
    options.configLines = QStringList{QStringLiteral("AllowUsers ") + kUser} + extra;
    options.port = port;
    QString problem;
    m_server.reset();
    m_server = SshTestServer::startPrivate(QStringLiteral("keysetup-hosts"), options, &problem);
    if (!m_server)
        qWarning("%s", qPrintable(problem));
    return m_server != nullptr;
}

Conexiones TestHostsKeySetup::savedHost(const QString& nombre, const QString& password)
{
    QFuture<void> created =
        m_catalogue->postConexion(nombre, kUser, m_backend.userId(), m_server->host(), m_server->port(), password,
                                  QStringLiteral("assets/icons/server.svg"));
    if (!HostsBackend::waitFor(created) || !HostsBackend::failureOf(created).isEmpty())
        return {};
    QFuture<void> loaded = m_catalogue->getconexionesHost(m_backend.userId());
    HostsBackend::waitFor(loaded);
    for (const Conexiones& host : m_catalogue->conexiones())
        if (host.nombre == nombre)
            return host;
    return {};
}

QJsonObject TestHostsKeySetup::hostOnServer(const QString& id)
{
    for (const QJsonValue& host : m_backend.hostsOnServer())
        if (host[QStringLiteral("_id")].toString() == id)
            return host.toObject();
    return {};
}

QFuture<void> TestHostsKeySetup::connectWith(const Conexiones& host, const QString& password, const QString& passphrase)
{
    SshConnectionParams params = SessionManager::sshDefaults();
    params.host = host.direccionip;
    params.port = quint16(host.port);
    params.user = host.usuario;
    params.password = password;
    params.auth = HostSignIn::configFor(host);
    params.authPrompt = std::make_shared<KeySetupPassphrase>(passphrase);
    auto* ssh = new SshConnection(params, this);
    QFuture<void> connected = ssh->connectToHost();
    connected.then(this, [ssh] { ssh->deleteLater(); }).onFailed(this, [ssh] { ssh->deleteLater(); });
    return connected;
}

void TestHostsKeySetup::namesAndWhichHostsQualify_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QStringList>("metodos");
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<bool>("qualifies");
    QTest::newRow("old record") << QStringLiteral("Web 1") << QStringList() << QStringLiteral("sshdesk_web_1_ed25519")
                                << true;
    QTest::newRow("password") << QStringLiteral("db.example") << QStringList{QStringLiteral("password")}
                              << QStringLiteral("sshdesk_db_example_ed25519") << true;
    QTest::newRow("key already") << QStringLiteral("x")
                                 << QStringList{QStringLiteral("publickey"), QStringLiteral("password")}
                                 << QStringLiteral("sshdesk_x_ed25519") << false;
    QTest::newRow("no password") << QStringLiteral("../../etc") << QStringList{QStringLiteral("keyboard-interactive")}
                                 << QStringLiteral("sshdesk_etc_ed25519") << false;
    QTest::newRow("name of nothing usable")
        << QStringLiteral("ñ/ñ") << QStringList() << QStringLiteral("sshdesk_h1_ed25519") << true;
}

void TestHostsKeySetup::namesAndWhichHostsQualify()
{
    QFETCH(QString, nombre);
    QFETCH(QStringList, metodos);
    QFETCH(QString, baseName);
    QFETCH(bool, qualifies);
    Conexiones host;
    host._id = QStringLiteral("h1");
    host.nombre = nombre;
    host.metodosAuth = metodos;
    QCOMPARE(KeySetup::keyBaseName(host), baseName);
    QCOMPARE(KeySetup::canSetUp(host), qualifies);
}

void TestHostsKeySetup::aRefusedPasswordLeavesNoKeyBehind()
{
    QVERIFY(startServer({QStringLiteral("PubkeyAuthentication yes")}));
    const Conexiones host = savedHost(QStringLiteral("mal"), QStringLiteral("not-the-password"));
    QVERIFY(!host._id.isEmpty());

    KeySetup setup(*m_catalogue);
    QFuture<void> done = setup.start(host, QString());
    QVERIFY(HostsBackend::waitFor(done, 60000));
    const QString text = failureText(done);
    QVERIFY2(text.startsWith(QStringLiteral("No se pudo configurar la clave SSH: ")), qPrintable(text));
    QCOMPARE(m_notices->errors, QStringList{text});
    QVERIFY(m_notices->successes.isEmpty());
    QCOMPARE(setup.stage(), KeySetup::Stage::Failed);
    // The key never reached the server: it is gone here too, and nothing changed there.
    QCOMPARE(localKeyFiles(), QStringList());
    QVERIFY(!QFileInfo::exists(SshTestServer::homeOf(kUser) + QStringLiteral("/.ssh")));
    QVERIFY(!hostOnServer(host._id).contains(QStringLiteral("metodosAuth")));
    QCOMPARE(HostLocalSettings::load(host._id), HostLocalSettings{});
}

void TestHostsKeySetup::aKeyTheServerWillNotTakeLeavesTheHostAsItWas()
{
    // The server lists the key afterwards but does not sign anybody in with keys at all.
    QVERIFY(startServer({QStringLiteral("PubkeyAuthentication no")}));
    const Conexiones host = savedHost(QStringLiteral("sin claves"), kPassword);
    QVERIFY(!host._id.isEmpty());

    KeySetup setup(*m_catalogue);
    QFuture<void> done = setup.start(host, QString());
    QVERIFY(HostsBackend::waitFor(done, 60000));
    const QString text = failureText(done);
    QCOMPARE(m_notices->errors, QStringList{text});
    QVERIFY2(text.contains(QStringLiteral("no sirvió para entrar")), qPrintable(text));
    QVERIFY2(text.contains(setup.keyFile()), qPrintable(text));
    QCOMPARE(localKeyFiles(), (QStringList{QStringLiteral("sshdesk_sin_claves_ed25519"),
                                           QStringLiteral("sshdesk_sin_claves_ed25519.pub")}));
    const QByteArray publicLine = readAll(setup.keyFile() + QStringLiteral(".pub"));
    QCOMPARE(readAll(SshTestServer::homeOf(kUser) + QStringLiteral("/.ssh/authorized_keys")), publicLine);
    // The host still signs in with its password, here and in the catalogue.
    QVERIFY(!hostOnServer(host._id).contains(QStringLiteral("metodosAuth")));
    QCOMPARE(HostLocalSettings::load(host._id), HostLocalSettings{});
    QFuture<void> withPassword = connectWith(host, kPassword);
    QVERIFY(HostsBackend::waitFor(withPassword, 30000));
    QCOMPARE(failureText(withPassword), QString());
}

void TestHostsKeySetup::theDialogWaitsForTheSetUpAndStaysAfterAFailure()
{
    QVERIFY(startServer({QStringLiteral("PubkeyAuthentication yes")}));
    const Conexiones host = savedHost(QStringLiteral("mal"), QStringLiteral("not-the-password"));
    QVERIFY(!host._id.isEmpty());
    QWidget window;
    window.resize(800, 600);
    window.show();
    QPointer<KeySetupDialog> dialog = KeySetupDialog::open(&window, *m_catalogue, host);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(!dialog->progressLabel()->isVisible());
    // It opens with the keys in its one field.
    QCOMPARE(QApplication::focusWidget(), dialog->passphraseField()->lineEdit());

    // Enter in the passphrase field confirms; while the set-up works nothing closes the dialog.
    QTest::keyClicks(dialog->passphraseField()->lineEdit(), QStringLiteral("secreta"));
    QTest::keyClick(dialog->passphraseField()->lineEdit(), Qt::Key_Return);
    QVERIFY(dialog->setup().isRunning());
    QVERIFY(!dialog->confirmButton()->isEnabled());
    QVERIFY(!dialog->cancelButton()->isEnabled());
    QVERIFY(dialog->progressLabel()->isVisible());
    QVERIFY(!dialog->progressLabel()->text().isEmpty());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(dialog && dialog->isVisible());

    // The refused password: the notice says why and the dialog stays for another try.
    QVERIFY(HostsBackend::waitUntil([&] { return !dialog->setup().isRunning(); }, 60000));
    QCOMPARE(m_notices->errors.size(), 1);
    QVERIFY(m_notices->errors.first().startsWith(QStringLiteral("No se pudo configurar la clave SSH: ")));
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(dialog->confirmButton()->isEnabled());
    QVERIFY(!dialog->progressLabel()->isVisible());
    QCOMPARE(localKeyFiles(), QStringList());

    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QVERIFY(HostsBackend::waitUntil([&] { return dialog.isNull(); }));
}

void TestHostsKeySetup::theHostMovesToTheKeyAndOpensWithoutPasswords_data()
{
    QTest::addColumn<QString>("passphrase");
    QTest::newRow("without passphrase") << QString();
    QTest::newRow("with passphrase") << QStringLiteral("una frase larga");
}

void TestHostsKeySetup::theHostMovesToTheKeyAndOpensWithoutPasswords()
{
    QFETCH(QString, passphrase);
    QVERIFY(startServer({QStringLiteral("PubkeyAuthentication yes")}));
    const Conexiones host = savedHost(QStringLiteral("Web"), kPassword);
    QVERIFY(!host._id.isEmpty());
    QVERIFY(KeySetup::canSetUp(host));

    KeySetup setup(*m_catalogue);
    auto capture = std::make_unique<VerboseLogCapture>();
    QFuture<void> done = setup.start(host, passphrase);
    QVERIFY(HostsBackend::waitFor(done, 60000));
    capture.reset();
    QCOMPARE(failureText(done), QString());
    QCOMPARE(setup.stage(), KeySetup::Stage::Done);

    // Nothing secret in the log: not the password, not the passphrase, no line of the private key.
    const QString log = VerboseLogCapture::lines().join(QLatin1Char('\n'));
    QVERIFY2(log.contains(QStringLiteral("publickey"), Qt::CaseInsensitive), "expected a verbose log to search");
    QVERIFY(!log.contains(kPassword));
    if (!passphrase.isEmpty())
        QVERIFY(!log.contains(passphrase));
    const QList<QByteArray> privateLines = readAll(setup.keyFile()).split('\n');
    QVERIFY(privateLines.size() > 3);
    for (const QByteArray& line : privateLines.mid(1, privateLines.size() - 3))
        QVERIFY2(!log.contains(QString::fromLatin1(line)), line.constData());
    QVERIFY(m_notices->errors.isEmpty());
    QCOMPARE(m_notices->successes, QStringList{KeySetup::successText(QStringLiteral("Web"), setup.keyFile())});
    QCOMPARE(setup.keyFile(), KeySetup::localKeyFolder() + QStringLiteral("/sshdesk_web_ed25519"));

    // The catalogue and this machine now say: the key first, the password kept behind it.
    QCOMPARE(hostOnServer(host._id).value(QStringLiteral("metodosAuth")).toArray(),
             (QJsonArray{QStringLiteral("publickey"), QStringLiteral("password")}));
    QCOMPARE(HostLocalSettings::load(host._id).keyFile, setup.keyFile());
    QVERIFY(HostsBackend::waitUntil([&] {
        for (const Conexiones& listed : m_catalogue->conexiones())
            if (listed._id == host._id)
                return !listed.metodosAuth.isEmpty();
        return false;
    }));
    Conexiones switched;
    for (const Conexiones& listed : m_catalogue->conexiones())
        if (listed._id == host._id)
            switched = listed;
    QVERIFY(!KeySetup::canSetUp(switched));

    // The same server, now refusing passwords: the password alone is turned away, the host's
    // own sign-in gets in.
    const quint16 port = m_server->port();
    QVERIFY(
        startServer({QStringLiteral("PubkeyAuthentication yes"), QStringLiteral("PasswordAuthentication no")}, port));
    QFuture<void> passwordOnly = connectWith(host, kPassword);
    QVERIFY(HostsBackend::waitFor(passwordOnly, 30000));
    QVERIFY(!failureText(passwordOnly).isEmpty());
    // An encrypted key's passphrase is answered as the window would, with the one chosen.
    QFuture<void> asTheHost = connectWith(switched, QString(), passphrase);
    QVERIFY(HostsBackend::waitFor(asTheHost, 30000));
    QCOMPARE(failureText(asTheHost), QString());
}

QTEST_MAIN(TestHostsKeySetup)
#include "tst_hosts_keysetup.moc"
