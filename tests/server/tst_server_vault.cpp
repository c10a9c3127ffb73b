// What the backend keeps of the secrets a client seals itself: an account's wrapped vault key,
// kept once and handed back with every signed-in answer, and host passwords sealed on the client,
// stored and answered exactly as sent. Neither the database, nor the log, nor the server key file,
// nor the memory of the running server after a listing holds such a host password in clear.

#include "ApiClient.h"
#include "BackendProcess.h"
#include "ProcessMemory.h"
#include "SecretLedger.h"
#include "ServerDatabase.h"
#include "TestAccount.h"

#include "platform/securestore/VaultKey.h"

#include <QJsonArray>
#include <QTest>
#include <QUuid>

#include <memory>

namespace {

const QString vaultField = QStringLiteral("vault");

QJsonObject hostBody(const QString& owner, const QString& nombre, const QString& password)
{
    return {{QStringLiteral("nombre"), nombre},
            {QStringLiteral("usuario"), QStringLiteral("deploy")},
            {QStringLiteral("owner"), owner},
            {QStringLiteral("direccionip"), QStringLiteral("192.0.2.30")},
            {QStringLiteral("port"), 22},
            {QStringLiteral("password"), password},
            {QStringLiteral("img"), QStringLiteral("assets/icons/ubuntu.svg")}};
}

} // namespace

class ServerVaultTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void vaultKeyIsKeptOnceAndHandedBack();
    void vaultRouteRefusals_data();
    void vaultRouteRefusals();
    void clientSealedPasswordsAreKeptAsSent();

private:
    TestAccount account(const QString& nombre);

    BackendProcess m_backend;
    std::unique_ptr<ApiClient> m_api;
};

void ServerVaultTest::initTestCase()
{
    QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    m_api = std::make_unique<ApiClient>(m_backend.baseUrl());
}

void ServerVaultTest::cleanupTestCase()
{
    SSHDESK_VERIFY_NO_SECRETS(m_backend);
}

TestAccount ServerVaultTest::account(const QString& nombre)
{
    static int serial = 0;
    m_api->setToken(QString());
    const QString correo = QStringLiteral("%1.%2@example.com").arg(nombre.toLower()).arg(++serial);
    QString problem;
    TestAccount made = TestAccount::create(*m_api, m_backend, nombre, correo, true, &problem);
    if (made.id.isEmpty())
        qWarning("%s", qPrintable(problem));
    return made;
}

void ServerVaultTest::vaultKeyIsKeptOnceAndHandedBack()
{
    const TestAccount owner = account(QStringLiteral("Vera"));
    const TestAccount other = account(QStringLiteral("Walo"));
    QVERIFY(!owner.id.isEmpty() && !other.id.isEmpty());
    const auto signIn = [this](const TestAccount& who) {
        m_api->setToken(QString());
        return m_api->post(QStringLiteral("/auth/login"),
                           {{QStringLiteral("correo"), who.correo}, {QStringLiteral("password"), who.password}});
    };

    // An account from before vaults: its sign-in carries no key.
    const ApiReply before = signIn(owner);
    QCOMPARE(before.status, 200);
    QVERIFY(!before.json().contains(vaultField));

    const QString first = QStringLiteral("argon2id$1$2$67108864$c2FsdA==$first-") + owner.id;
    const QString second = QStringLiteral("argon2id$1$2$67108864$c2FsdA==$second-") + owner.id;
    m_api->setToken(before.json().value(QStringLiteral("token")).toString());
    const ApiReply kept = m_api->post(QStringLiteral("/auth/vault"), {{vaultField, first}});
    QCOMPARE(kept.status, 200);
    QCOMPARE(kept.json().value(vaultField).toString(), first);
    // A second machine that made its own key meanwhile is told the account's.
    const ApiReply again = m_api->post(QStringLiteral("/auth/vault"), {{vaultField, second}});
    QCOMPARE(again.status, 200);
    QCOMPARE(again.json().value(vaultField).toString(), first);

    // Handed back at sign-in and with a renewal; never to another account.
    const ApiReply after = signIn(owner);
    QCOMPARE(after.json().value(vaultField).toString(), first);
    m_api->setToken(after.json().value(QStringLiteral("token")).toString());
    QCOMPARE(m_api->get(QStringLiteral("/auth")).json().value(vaultField).toString(), first);
    QVERIFY(!signIn(other).json().contains(vaultField));
}

void ServerVaultTest::vaultRouteRefusals_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("no session") << false << QByteArray(R"({"vault":"argon2id$1$x"})") << 401;
    QTest::newRow("empty key") << true << QByteArray(R"({"vault":""})") << 400;
    QTest::newRow("not a text") << true << QByteArray(R"({"vault":12})") << 400;
    QTest::newRow("missing") << true << QByteArray(R"({})") << 400;
    QTest::newRow("too long") << true << (R"({"vault":")" + QByteArray(1025, 'a') + R"("})") << 400;
}

void ServerVaultTest::vaultRouteRefusals()
{
    QFETCH(bool, signedIn);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    const TestAccount owner = account(QStringLiteral("Xime"));
    QVERIFY(!owner.id.isEmpty());
    m_api->setToken(signedIn ? owner.token : QString());
    QCOMPARE(m_api->postRaw(QStringLiteral("/auth/vault"), body).status, status);
    // Nothing was kept: the account's first real key is still taken.
    m_api->setToken(owner.token);
    const ApiReply kept = m_api->post(QStringLiteral("/auth/vault"), {{vaultField, QStringLiteral("argon2id$real")}});
    QCOMPARE(kept.json().value(vaultField).toString(), QStringLiteral("argon2id$real"));
}

void ServerVaultTest::clientSealedPasswordsAreKeptAsSent()
{
    const TestAccount owner = account(QStringLiteral("Yago"));
    QVERIFY(!owner.id.isEmpty());
    m_api->setToken(owner.token);
    const VaultKey key = VaultKey::generate();
    // Distinct per run, so nothing but this test could have put it anywhere.
    const QString clear = QStringLiteral("Sealed-On-Client-") + QUuid::createUuid().toString(QUuid::Id128);
    const QString sealed = key.seal(clear, owner.id.toUtf8());
    SecretLedger::remember(clear);

    const ApiReply created = m_api->post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("boveda"), sealed));
    QCOMPARE(created.status, 201);
    const QString id = created.json().value(QStringLiteral("_id")).toString();
    QCOMPARE(created.json().value(QStringLiteral("password")).toString(), sealed);

    // Stored as sent, marked as the client's, and answered as sent by every route.
    ServerDatabase db(m_backend.databasePath());
    QCOMPARE(db.value("SELECT seal_version FROM hosts WHERE id = ?", {id}).toInt(), 3);
    QCOMPARE(db.value("SELECT password_sealed FROM hosts WHERE id = ?", {id}).toByteArray(), sealed.toUtf8());
    QCOMPARE(m_api->get(QStringLiteral("/host/hostpersonal/") + id).json().value(QStringLiteral("password")).toString(),
             sealed);

    // A host the backend sealed itself (an older client) takes the client's value in one change.
    const ApiReply older =
        m_api->post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("antes"), QStringLiteral("Older-Pw-1")));
    QCOMPARE(older.status, 201);
    const QString olderId = older.json().value(QStringLiteral("_id")).toString();
    QCOMPARE(db.value("SELECT seal_version FROM hosts WHERE id = ?", {olderId}).toInt(), 2);
    const QString resealed = key.seal(QStringLiteral("Older-Pw-1"), owner.id.toUtf8());
    QCOMPARE(m_api
                 ->put(QStringLiteral("/host/") + olderId,
                       {{QStringLiteral("nombre"), QStringLiteral("antes")},
                        {QStringLiteral("usuario"), QStringLiteral("deploy")},
                        {QStringLiteral("direccionip"), QStringLiteral("192.0.2.30")},
                        {QStringLiteral("password"), resealed},
                        {QStringLiteral("port"), QStringLiteral("22")},
                        {QStringLiteral("img"), QStringLiteral("assets/icons/ubuntu.svg")}})
                 .status,
             200);
    QCOMPARE(db.value("SELECT seal_version FROM hosts WHERE id = ?", {olderId}).toInt(), 3);

    const ApiReply listing = m_api->get(QStringLiteral("/host/listar/") + owner.id);
    QCOMPARE(listing.status, 200);
    QStringList listed;
    for (const QJsonValue& host : listing.json().value(QStringLiteral("conexiones")).toArray())
        listed << host[QStringLiteral("password")].toString();
    QVERIFY2(listed.contains(sealed) && listed.contains(resealed), qPrintable(listed.join(QLatin1Char(' '))));

    // The running server after that listing: the sealed text is in its memory (the search reads
    // what it should), the clear password is not.
    QString problem;
    const qint64 pid = m_backend.processId();
    QVERIFY(pid > 0);
    QVERIFY2(ProcessMemory::contains(pid, sealed.toUtf8(), &problem), qPrintable(problem));
    QVERIFY2(!ProcessMemory::contains(pid, clear.toUtf8(), &problem), "the server's memory holds the password");
    QVERIFY(!ProcessMemory::contains(pid, clear.toUtf8().toBase64(), &problem));
}

QTEST_GUILESS_MAIN(ServerVaultTest)
#include "tst_server_vault.moc"
