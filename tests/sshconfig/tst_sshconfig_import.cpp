// Importing aliases of a ~/.ssh/config into the host catalogue against the real reference
// backend: what a new host holds, what counts as imported already, and a second import that
// adds nothing and leaves the user's own changes alone.

#include "models/AppError.h"
#include "platform/ssh/SshConfigHosts.h"
#include "providers/AuthProvider.h"
#include "providers/sshConexionProvider.h"
#include "providers/SshConfigImport.h"
#include "services/HostLocalSettings.h"

#include "../hosts/HostsBackend.h"
#include "../session/SessionTestKit.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

class TestSshConfigImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void importAddsOnlyWhatIsNewAndKeepsEdits();

private:
    QString fixtureHome() const { return QStringLiteral(SSHCONFIG_FIXTURE "/home"); }
    SshConfigHost fixtureHost(const QString& alias) const;
    QJsonObject hostOnServer(const QString& nombre);
    int importNow(sshConexionProvider& catalogue, const QStringList& aliases);

    HostsBackend m_backend;
    QList<SshConfigHost> m_fixture;
};

void TestSshConfigImport::initTestCase()
{
    QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    m_fixture = SshConfigHosts::read(SshConfigPaths::ofHome(fixtureHome()));
    QVERIFY(!m_fixture.isEmpty());
}

SshConfigHost TestSshConfigImport::fixtureHost(const QString& alias) const
{
    for (const SshConfigHost& host : m_fixture) {
        if (host.alias == alias)
            return host;
    }
    qFatal("the fixture has no alias %s", qPrintable(alias));
}

QJsonObject TestSshConfigImport::hostOnServer(const QString& nombre)
{
    for (const QJsonValue& host : m_backend.hostsOnServer()) {
        if (host[QStringLiteral("nombre")].toString() == nombre)
            return host.toObject();
    }
    return {};
}

int TestSshConfigImport::importNow(sshConexionProvider& catalogue, const QStringList& aliases)
{
    // The dialog offers what the catalogue holds when it opens: a fresh list first.
    const QFuture<void> load = catalogue.getconexionesHost(m_backend.userId());
    if (!HostsBackend::waitFor(load) || !HostsBackend::failureOf(load).isEmpty())
        return -1;
    QList<SshConfigHost> chosen;
    for (const QString& alias : aliases)
        chosen << fixtureHost(alias);
    QFuture<int> run = SshConfigImport::importHosts(catalogue, chosen, m_backend.userId());
    if (!HostsBackend::waitFor(run))
        return -1;
    try {
        return run.result();
    } catch (const AppError& error) {
        qWarning("import failed: %s", qPrintable(error.text()));
        return -1;
    }
}

void TestSshConfigImport::importAddsOnlyWhatIsNewAndKeepsEdits()
{
    RecordingNotices notices;
    sshConexionProvider catalogue;

    // Before any import the user has two hosts of their own: one typed in by hand for the very
    // account "web" reaches, one named "db" whose address the user set differently.
    const QString byHand =
        m_backend.createHost(QStringLiteral("produccion"), fixtureHost(QStringLiteral("web")).hostName);
    QVERIFY(!byHand.isEmpty());
    QVERIFY(HostsBackend::waitFor(catalogue.actualizarConexion(
        QStringLiteral("produccion"), QStringLiteral("deploy"), byHand, QStringLiteral("WEB.example.org"),
        QStringLiteral("secreto"), 2201, m_backend.userId(), QStringLiteral("assets/icons/ubuntu.svg"))));
    QVERIFY(!m_backend.createHost(QStringLiteral("db"), QStringLiteral("10.9.9.9")).isEmpty());
    QVERIFY(HostsBackend::waitFor(catalogue.getconexionesHost(m_backend.userId())));

    QStringList offered;
    for (const SshConfigHost& host : m_fixture) {
        if (!SshConfigImport::isInCatalogue(host, catalogue.conexiones()))
            offered << host.alias;
    }
    QCOMPARE(offered, (QStringList{QStringLiteral("app"), QStringLiteral("cache"), QStringLiteral("bastion"),
                                   QStringLiteral("web-alias"), QStringLiteral("gateway"), QStringLiteral("pc"),
                                   QStringLiteral("plain")}));
    const QJsonObject byHandBefore = hostOnServer(QStringLiteral("produccion"));
    const QJsonObject dbBefore = hostOnServer(QStringLiteral("db"));

    // Ticked: two new ones, and the two the catalogue has already (a stale dialog could offer them).
    QCOMPARE(importNow(catalogue, {QStringLiteral("web-alias"), QStringLiteral("bastion"), QStringLiteral("web"),
                                   QStringLiteral("db")}),
             2);
    QVERIFY(notices.errors.isEmpty());
    QCOMPARE(m_backend.hostsOnServer().size(), 4);
    QCOMPARE(hostOnServer(QStringLiteral("produccion")), byHandBefore);
    QCOMPARE(hostOnServer(QStringLiteral("db")), dbBefore);

    struct Expected {
        QString nombre, direccionip, usuario;
        int port;
        QString keyFile;
    };
    const QString ssh = fixtureHome() + QStringLiteral("/.ssh/");
    const Expected expected[] = {
        {QStringLiteral("web-alias"), QStringLiteral("web-alias.example.org"), QStringLiteral("deploy"), 2201,
         ssh + QStringLiteral("id_web")},
        {QStringLiteral("bastion"), QStringLiteral("bastion.example.org"), QStringLiteral("everyone"), 2222,
         ssh + QStringLiteral("id bastion")},
    };
    for (const Expected& want : expected) {
        const QJsonObject made = hostOnServer(want.nombre);
        QVERIFY2(!made.isEmpty(), qPrintable(want.nombre));
        QCOMPARE(made[QStringLiteral("direccionip")].toString(), want.direccionip);
        QCOMPARE(made[QStringLiteral("usuario")].toString(), want.usuario);
        QCOMPARE(made[QStringLiteral("port")].toInt(), want.port);
        // The backend takes a host without a password.
        QCOMPARE(made[QStringLiteral("password")].toString(), QString());
        QCOMPARE(made[QStringLiteral("img")].toString(), SshConfigImport::kDefaultIcon);
        // Keys first, then whatever the server asks in a dialog; never an empty password.
        QCOMPARE(made[QStringLiteral("metodosAuth")].toArray(),
                 (QJsonArray{QStringLiteral("publickey"), QStringLiteral("keyboard-interactive")}));
        // The key path stays on this machine, under the new host's id.
        QCOMPARE(HostLocalSettings::load(made[QStringLiteral("_id")].toString()).keyFile, want.keyFile);
    }

    // The user renames one imported host and points the other at another key; a second import
    // of everything adds nothing and undoes neither.
    const QJsonObject renamed = hostOnServer(QStringLiteral("web-alias"));
    const QString renamedId = renamed[QStringLiteral("_id")].toString();
    QVERIFY(HostsBackend::waitFor(catalogue.actualizarConexion(
        QStringLiteral("mi web"), renamed[QStringLiteral("usuario")].toString(), renamedId,
        renamed[QStringLiteral("direccionip")].toString(), QString(), renamed[QStringLiteral("port")].toInt(),
        m_backend.userId(), renamed[QStringLiteral("img")].toString())));
    const QString bastionId = hostOnServer(QStringLiteral("bastion"))[QStringLiteral("_id")].toString();
    HostLocalSettings::save(bastionId, HostLocalSettings{QStringLiteral("/elsewhere/key"), {}});
    const QJsonArray before = m_backend.hostsOnServer();

    QCOMPARE(importNow(catalogue, {QStringLiteral("web-alias"), QStringLiteral("bastion"), QStringLiteral("web"),
                                   QStringLiteral("db")}),
             0);
    QCOMPARE(m_backend.hostsOnServer(), before);
    QCOMPARE(HostLocalSettings::load(bastionId).keyFile, QStringLiteral("/elsewhere/key"));
    QCOMPARE(HostLocalSettings::load(renamedId).keyFile, ssh + QStringLiteral("id_web"));
    QVERIFY(notices.errors.isEmpty());
}

QTEST_GUILESS_MAIN(TestSshConfigImport)
#include "tst_sshconfig_import.moc"
