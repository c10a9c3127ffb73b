// Pieces of the server used directly, for what HTTP cannot show: the SMTP client demanding TLS
// away from this machine, the key file's mode, a database connection that fails half-way, host
// passwords sealed the older way, writes that name the owner, the sign-in limits over time, and
// older account passwords that no longer meet the registration rules.

#include "SmtpSink.h"
#include "StoreUnderTest.h"
#include "TestPostgres.h"

#include "crypto/PasswordHasher.h"
#include "crypto/ServerKey.h"
#include "mail/OutboxMailer.h"
#include "mail/SmtpMailer.h"
#include "postgres/PgStore.h"
#include "service/AccountService.h"
#include "service/AttemptThrottle.h"
#include "service/HostService.h"
#include "service/ServiceRefusal.h"
#include "sqlite/SqliteConnection.h"
#include "sqlite/SqliteError.h"
#include "sqlite/SqliteStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

using namespace server;

namespace {

int openDescriptors()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

UserRecord makeUser(Store& store, const std::string& id, const std::string& passwordHash = "x")
{
    UserRecord user;
    user.id = id;
    user.nombre = id;
    user.correo = id + "@example.com";
    user.passwordHash = passwordHash;
    user.verificado = true;
    user.createdAtMs = 1;
    if (!store.createUser(user, PendingCode{"h", 1, 2})) {
        qWarning("user %s not created", id.c_str());
    }
    return user;
}

std::unique_ptr<Store> openStore(const QTemporaryDir& dir)
{
    return openStoreUnderTest(dir);
}

// A number the store keeps to itself (fixed SQL from the test).
std::int64_t storedRows(Store& store, const QTemporaryDir& dir, const char* sql)
{
    if (auto* postgres = dynamic_cast<PgStore*>(&store)) {
        auto db = postgres->pool().acquire();
        return db->run(sql).integer(0, 0);
    }
    SqliteConnection db(dir.filePath(QStringLiteral("server.db")).toStdString());
    auto query = db.query(sql);
    return query->step() ? query->integer(0) : -1;
}

} // namespace

class ServerPartsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void smtpClearOnlyOnThisMachine_data();
    void smtpClearOnlyOnThisMachine();
    void smtpWithoutTlsIsNotUsed();
    void keyFileOpenToOthersIsRefused();
    void failedConnectionSetupLeavesNothingOpen();
    void olderSealedPasswordsAreReadAndBound();
    void hostWritesNameTheOwner();
    void signInWaitsGrowAndStayBounded();
    void olderPasswordsStillSignIn();
    void olderDatabaseIsUpgraded();
};

void ServerPartsTest::initTestCase()
{
    QVERIFY(sodium_init() >= 0);
}

void ServerPartsTest::smtpClearOnlyOnThisMachine_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("clear");

    QTest::newRow("localhost") << "smtp://localhost:25" << true;
    QTest::newRow("127.0.0.1 with credentials") << "smtp://user:pw@127.0.0.1:2525" << true;
    QTest::newRow("IPv6 loopback") << "smtp://[::1]:25" << true;
    QTest::newRow("relay by name") << "smtp://user:pw@mail.example.org:587" << false;
    QTest::newRow("name that starts like loopback") << "smtp://127.example.org:25" << false;
    QTest::newRow("127/8 beyond 127.0.0.1") << "smtp://127.1.2.3:25" << true;
    QTest::newRow("localhost as a sub-domain") << "smtp://localhost.example.org" << false;
    QTest::newRow("implicit TLS relay") << "smtps://mail.example.org:465" << false;
    QTest::newRow("not a URL") << "::::" << false;
}

void ServerPartsTest::smtpClearOnlyOnThisMachine()
{
    QFETCH(QString, url);
    QFETCH(bool, clear);
    QCOMPARE(SmtpMailer::mayStayInClear(url.toStdString()), clear);
}

void ServerPartsTest::smtpWithoutTlsIsNotUsed()
{
    // A relay named like a remote one but reached on loopback, offering no STARTTLS (as when a
    // man in the middle strips it): nothing may be handed over in clear.
    SmtpSink sink;
    QVERIFY(sink.listen());
    const std::string port = std::to_string(sink.port());
    auto sendThrough = [&](const std::string& url, const std::vector<std::string>& connectTo) {
        SmtpMailer mailer(url, "SSHDesk <alta@example.org>", connectTo);
        std::atomic<bool> done{false};
        std::string failure;
        std::thread sender([&] {
            try {
                mailer.send(MailMessage{"ana@example.com", "Código", "Su código es 123456"});
            } catch (const MailError& e) {
                failure = e.what();
            }
            done = true;
        });
        // The sink answers on this thread's event loop; libcurl gives up after 30 s by itself.
        while (!done.load()) {
            QTest::qWait(20);
        }
        sender.join();
        return failure;
    };

    const std::string refused = sendThrough("smtp://relay:relay-password@mail.example.org:" + port,
                                            {"mail.example.org:" + port + ":127.0.0.1:" + port});
    QVERIFY2(!refused.empty(), "the message went out without TLS");
    QCOMPARE(sink.messages().size(), 0);

    // The same sink named as what it is, a relay on this machine, takes the message in clear.
    QVERIFY(sendThrough("smtp://127.0.0.1:" + port, {}).empty());
    QCOMPARE(sink.messages().size(), 1);
}

void ServerPartsTest::keyFileOpenToOthersIsRefused()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("server.key")).toStdString();
    {
        const ServerKey created = ServerKey::loadOrCreate(path);
    }
    QCOMPARE(QFileInfo(QString::fromStdString(path)).permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());

    for (const mode_t mode : {0640, 0604, 0620}) {
        QCOMPARE(::chmod(path.c_str(), mode), 0);
        try {
            const ServerKey loaded = ServerKey::loadOrCreate(path);
            QFAIL(qPrintable(QStringLiteral("a key file of mode %1 was accepted").arg(mode, 4, 8, QLatin1Char('0'))));
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("chmod 600")), e.what());
        }
    }
    QCOMPARE(::chmod(path.c_str(), 0600), 0);
    const ServerKey loaded = ServerKey::loadOrCreate(path);
    QVERIFY(!loaded.fingerprint().empty());
}

void ServerPartsTest::failedConnectionSetupLeavesNothingOpen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("not-a-database.db"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();

    const int before = openDescriptors();
    for (int i = 0; i < 10; ++i) {
        try {
            SqliteConnection connection(path.toStdString());
            QFAIL("a file that is not a database was opened as one");
        } catch (const SqliteError&) {
        }
    }
    QCOMPARE(openDescriptors(), before);
}

void ServerPartsTest::olderSealedPasswordsAreReadAndBound()
{
    QTemporaryDir dir;
    const auto storeHandle = openStore(dir);
    Store& store = *storeHandle;
    const ServerKey key = ServerKey::loadOrCreate(dir.filePath(QStringLiteral("server.key")).toStdString());
    const UserRecord owner = makeUser(store, "owner");

    // A row as databases written before hold it: sealed without associated data.
    HostRecord older;
    older.id = "host-older";
    older.owner = owner.id;
    older.fields = HostFields{"n", "u", "d", 22, key.sealUnbound("older-password"), 1, "i"};
    older.createdAtMs = 1;
    store.createHost(older);

    HostService hosts(store, key);
    QCOMPARE(hosts.get(owner, older.id).password, std::string("older-password"));
    // Read once, the row is sealed again bound to this row (version 2), no longer in the unbound box.
    const auto resealed = store.hostById(older.id);
    QVERIFY(resealed);
    QCOMPARE(resealed->fields.sealVersion, 2);
    QVERIFY(resealed->fields.sealedPassword != older.fields.sealedPassword);
    QVERIFY(!key.openUnbound(resealed->fields.sealedPassword));
    QCOMPARE(hosts.get(owner, older.id).password, std::string("older-password"));
    QCOMPARE(hosts.list(owner, owner.id).size(), std::size_t{1});

    // A bound box opens only with the text it was bound to.
    const std::string box = key.seal("pw", "host a");
    QCOMPARE(key.open(box, "host a").value_or(""), std::string("pw"));
    QVERIFY(!key.open(box, "host b"));
    QVERIFY(!key.openUnbound(box));
}

void ServerPartsTest::hostWritesNameTheOwner()
{
    QTemporaryDir dir;
    const auto storeHandle = openStore(dir);
    Store& store = *storeHandle;
    const ServerKey key = ServerKey::loadOrCreate(dir.filePath(QStringLiteral("server.key")).toStdString());
    const UserRecord owner = makeUser(store, "owner");
    const UserRecord other = makeUser(store, "other");
    HostService hosts(store, key);
    const HostView created = hosts.create(owner, owner.id, HostInput{"n", "u", "d", 22, "pw", "i"});

    HostFields changed = created.record.fields;
    changed.nombre = "taken";
    QVERIFY(!store.updateHost(created.record.id, other.id, changed, {}));
    QVERIFY(!store.deleteHost(created.record.id, other.id));
    const auto stored = store.hostById(created.record.id);
    QVERIFY(stored);
    QCOMPARE(stored->fields.nombre, std::string("n"));
    QCOMPARE(stored->version, created.record.version);
    QVERIFY(store.deleteHost(created.record.id, owner.id));
}

void ServerPartsTest::signInWaitsGrowAndStayBounded()
{
    QTemporaryDir dir;
    const auto storeHandle = openStore(dir);
    Store& store = *storeHandle;
    // The per account-and-address rule: five free failures, then 30 s doubling to 5 min at most.
    AttemptThrottle throttle(store, "pair", AccountService::perAccountAndAddress);
    std::int64_t now = 1000000;
    for (int i = 0; i < 4; ++i) {
        throttle.failed("k", now);
        QCOMPARE(throttle.waitMs("k", now), 0);
    }
    const std::int64_t expected[] = {30000, 60000, 120000, 240000, 300000, 300000, 300000};
    for (const std::int64_t wait : expected) {
        throttle.failed("k", now);
        QCOMPARE(throttle.waitMs("k", now), wait);
        QCOMPARE(throttle.waitMs("other key", now), 0);
        now += wait;
        QCOMPARE(throttle.waitMs("k", now), 0);
    }
    // Rules keep their counts apart: the same key under another rule has failed nothing.
    AttemptThrottle otherRule(store, "address", AccountService::perAddress);
    QCOMPARE(otherRule.waitMs("k", now - 1), 0);
    // Fifteen quiet minutes and the key starts afresh; a success clears it at once.
    now += 15 * 60 * 1000 + 1;
    throttle.failed("k", now);
    QCOMPARE(throttle.waitMs("k", now), 0);
    for (int i = 0; i < 4; ++i) {
        throttle.failed("k", now);
    }
    QCOMPARE(throttle.waitMs("k", now), 30000);
    throttle.succeeded("k");
    QCOMPARE(throttle.waitMs("k", now), 0);

    // A spray of keys leaves nothing lasting: keys quiet for longer than a minute are forgotten
    // when others fail, and the ones that wait now are kept.
    AttemptThrottle small(store, "spray", AttemptThrottle::Rule{1, 1000, 1000, 60000});
    for (int i = 0; i < 1000; ++i) {
        small.failed("spray" + std::to_string(i), now);
        now += 2000;
    }
    QCOMPARE(small.waitMs("spray999", now - 2000), 1000);
    QCOMPARE(small.waitMs("spray0", now - 2000), 0);
    // Each instance has its own throttle object; the counts are the database's.
    AttemptThrottle sameRuleElsewhere(store, "spray", AttemptThrottle::Rule{1, 1000, 1000, 60000});
    QCOMPARE(sameRuleElsewhere.waitMs("spray999", now - 2000), 1000);
    // 60 s of failures 2 s apart: about 30 keys, not 1000.
    const std::int64_t kept = storedRows(store, dir, "SELECT COUNT(*) FROM attempt_counters WHERE key LIKE 'spray%'");
    QVERIFY2(kept > 0 && kept <= 31, qPrintable(QString::number(kept)));
}

void ServerPartsTest::olderPasswordsStillSignIn()
{
    QTemporaryDir dir;
    const auto storeHandle = openStore(dir);
    Store& store = *storeHandle;
    const ServerKey key = ServerKey::loadOrCreate(dir.filePath(QStringLiteral("server.key")).toStdString());
    OutboxMailer mailer(dir.filePath(QStringLiteral("outbox")).toStdString(), "SSHDesk <a@example.org>");
    PasswordHasher hasher(4);
    AccountService accounts(store, key, hasher, mailer, AccountSettings{});

    // An account made before the rules, with a password they would refuse today.
    makeUser(store, "antigua", hasher.hash("abc"));
    const Session session = accounts.signIn("antigua@example.com", "abc", "192.0.2.1");
    QCOMPARE(session.user.id, std::string("antigua"));
    QVERIFY(accounts.userForToken(session.token));

    try {
        accounts.registerAccount("Nueva", "nueva@example.com", "abc", "127.0.0.1");
        QFAIL("a new account was made with a password the rules refuse");
    } catch (const ServiceRefusal& e) {
        QCOMPARE(e.kind(), RefusalKind::Invalid);
        QCOMPARE(QString::fromStdString(e.msg()), QStringLiteral("La contraseña debe tener al menos 8 caracteres"));
    }
    QVERIFY(!store.userByCorreo("nueva@example.com"));
}

void ServerPartsTest::olderDatabaseIsUpgraded()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("server.db")).toStdString();
    const ServerKey key = ServerKey::loadOrCreate(dir.filePath(QStringLiteral("server.key")).toStdString());
    PasswordHasher hasher(4);
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    {
        // A database as the first released schema left it, with a session, a pending code with
        // four wrong attempts on it, and a host password sealed the older way.
        SqliteConnection older(path);
        older.exec(R"sql(
CREATE TABLE users (id TEXT PRIMARY KEY, nombre TEXT NOT NULL, correo TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL, rol TEXT NOT NULL DEFAULT '', estado INTEGER NOT NULL DEFAULT 1,
    verificado INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL, version INTEGER NOT NULL DEFAULT 0);
CREATE INDEX users_rol ON users (rol, created_at);
CREATE TABLE sessions (token_hash BLOB PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE, expires_at INTEGER NOT NULL);
CREATE INDEX sessions_user ON sessions (user_id);
CREATE TABLE verification_codes (user_id TEXT PRIMARY KEY REFERENCES users (id) ON DELETE CASCADE,
    code_hash BLOB NOT NULL, created_at INTEGER NOT NULL, expires_at INTEGER NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0);
CREATE TABLE hosts (id TEXT PRIMARY KEY, owner TEXT NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    nombre TEXT NOT NULL, usuario TEXT NOT NULL, direccionip TEXT NOT NULL, port INTEGER NOT NULL,
    password_sealed BLOB NOT NULL, img TEXT NOT NULL, estado INTEGER NOT NULL DEFAULT 1,
    created_at INTEGER NOT NULL, version INTEGER NOT NULL DEFAULT 0);
CREATE INDEX hosts_owner ON hosts (owner, created_at);
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
PRAGMA user_version=1;
)sql");
        auto user = older.query("INSERT INTO users (id, nombre, correo, password_hash, verificado, created_at) "
                                "VALUES (?1, ?1, ?1 || '@example.com', ?2, ?3, 1)");
        user->bind(1, std::string_view("veterana"));
        user->bind(2, hasher.hash("Vieja#Clave1"));
        user->bind(3, std::int64_t{1});
        user->run();
        user->reset();
        user->bind(1, std::string_view("pendiente"));
        user->bind(2, hasher.hash("Vieja#Clave2"));
        user->bind(3, std::int64_t{0});
        user->run();
        auto session = older.query("INSERT INTO sessions VALUES (?1, 'veterana', ?2)");
        session->bindBlob(1, key.tokenHash("older-session-token"));
        session->bind(2, now + 24 * 3600 * 1000);
        session->run();
        auto code = older.query("INSERT INTO verification_codes VALUES ('pendiente', ?1, ?2, ?3, 4)");
        code->bindBlob(1, key.codeHash("pendiente", "123456"));
        code->bind(2, now);
        code->bind(3, now + 15 * 60 * 1000);
        code->run();
        auto host = older.query("INSERT INTO hosts VALUES ('h1', 'veterana', 'n', 'u', 'd', 22, ?1, 'i', 1, 1, 0)");
        host->bindBlob(1, key.sealUnbound("older-host-pw"));
        host->run();
    }

    SqliteStore store(path);
    OutboxMailer mailer(dir.filePath(QStringLiteral("outbox")).toStdString(), "SSHDesk <a@example.org>");
    AccountService accounts(store, key, hasher, mailer, AccountSettings{});
    HostService hosts(store, key);

    // The session goes on (its lifetime counted from the upgrade) and can be renewed.
    const auto veterana = accounts.userForToken("older-session-token");
    QVERIFY(veterana);
    QCOMPARE(accounts.renew("older-session-token").user.id, std::string("veterana"));
    // The older password signs in; the older host password opens and is bound from now on.
    QCOMPARE(accounts.signIn("veterana@example.com", "Vieja#Clave1", "192.0.2.1").user.id, std::string("veterana"));
    QCOMPARE(hosts.get(*veterana, "h1").password, std::string("older-host-pw"));
    QCOMPARE(store.hostById("h1")->fields.sealVersion, 2);
    // The four wrong attempts count against the budget: one more, and the account waits.
    const auto refusalOf = [&](const char* code) {
        try {
            accounts.verify(std::string("pendiente@example.com"), code, std::nullopt);
        } catch (const ServiceRefusal& e) {
            return e.kind();
        }
        return RefusalKind::Busy;
    };
    QCOMPARE(refusalOf("000000"), RefusalKind::Invalid);
    QCOMPARE(refusalOf("123456"), RefusalKind::TooMany);
}

QTEST_GUILESS_MAIN(ServerPartsTest)
#include "tst_server_parts.moc"
