// Limits that keep one party from costing everyone else over real HTTP: how many verification
// mails one network or one mailbox can ask for, how many hosts an account keeps, creations
// repeated with their Idempotency-Key (on one instance, on two sharing the database, at the same
// moment, after their host was deleted, a day later), and a database that stays locked answering 503 with Retry-After
// until it is free.

#include "ApiClient.h"
#include "BackendProcess.h"
#include "SecretLedger.h"
#include "ServerDatabase.h"
#include "TestAccount.h"
#include "TestPostgres.h"

#include <QDateTime>
#include <QJsonArray>
#include <QNetworkReply>
#include <QTest>

#include <sqlite3.h>

#include <memory>
#include <vector>

namespace {

// The display name and password stay fixed and just the mailbox varies, so a refusal in the mail
// tests can come from the mailbox or the client address, never from the rest of the body.
QJsonObject registration(const QString& correo)
{
    return {{QStringLiteral("nombre"), QStringLiteral("Flor")},
            {QStringLiteral("correo"), correo},
            {QStringLiteral("password"), QStringLiteral("Clave#de-prueba-1")}};
}

// The same owner and name give an identical body, which is what lets a test repeat a creation
// exactly. Callers pass the id of the account whose token the client carries. The password follows
// the name: "h0" gets "pw-h0".
QJsonObject hostBody(const QString& owner, const QString& nombre)
{
    return {{QStringLiteral("nombre"), nombre},
            {QStringLiteral("usuario"), QStringLiteral("deploy")},
            {QStringLiteral("owner"), owner},
            {QStringLiteral("direccionip"), QStringLiteral("192.0.2.30")},
            {QStringLiteral("port"), 22},
            {QStringLiteral("password"), QStringLiteral("pw-") + nombre},
            {QStringLiteral("img"), QStringLiteral("assets/icons/ubuntu.svg")}};
}

// Counts rows in the database instead of asking the API, so a host stored behind an error reply
// would still show up. Instances made with sharing() have one table, so either one can be passed.
qint64 hostsOf(const BackendProcess& backend, const QString& owner)
{
    return ServerDatabase(backend.databasePath())
        .value("SELECT COUNT(*) FROM hosts WHERE owner = ?", {owner})
        .toLongLong();
}

// A second instance on the first one's database, with its key file, as every instance must.
BackendProcess::Options sharing(const BackendProcess& first)
{
    BackendProcess::Options options;
    options.keyFile = first.keyFilePath();
    // databasePath() serves both engines: on PostgreSQL it goes in as the database URL, otherwise
    // as the file named after --db.
    if (TestPostgres::enabled()) {
        options.databaseUrl = first.databasePath();
    } else {
        options.extraArguments = {QStringLiteral("--db"), first.databasePath()};
    }
    // The remaining options keep their defaults. A caller that started the first instance with
    // mailLimits has to set it again on the result.
    return options;
}

// The tests compare these texts whole, wait included, so changing the server's wording or its
// waiting time means changing them here too.
const QString networkWaitText = QStringLiteral("Demasiadas solicitudes desde esta red, espere 60 segundos");
const QString mailboxWaitText = QStringLiteral("Demasiados correos enviados a esta dirección, espere 10 minutos");

} // namespace

// The class holds no state: each test function starts its own backend, and a data-driven one does
// so again for each row, so requests counted in one row do not weigh on the next.
class ServerLimitsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mailRequestsWait_data();
    void mailRequestsWait();
    void hostsPerAccountAreCapped();
    void repeatedCreationStoresOnce_data();
    void repeatedCreationStoresOnce();
    void requestKeysOutliveTheirHostForADay();
    void lockedDatabaseAnswersRetryLater();
};

void ServerLimitsTest::mailRequestsWait_data()
{
    QTest::addColumn<QString>("route");
    // The X-Forwarded-For of each request in turn (the proxy in front names the client).
    QTest::addColumn<QStringList>("clients");
    // Every request about one mailbox, or each about a mailbox of its own.
    QTest::addColumn<bool>("oneMailbox");
    // How many requests succeed before the refusal, which is also the index of the refused one. It
    // has to be smaller than the number of clients, or the loop would end without checking a
    // refusal.
    QTest::addColumn<int>("answered");
    QTest::addColumn<QString>("refusal");
    // A client that did none of this, asking about a mailbox of its own, is answered as usual.
    QTest::addColumn<QString>("bystander");
    // The requests alternate between two instances on one database.
    QTest::addColumn<bool>("twoInstances");

    // Eleven requests: ten that are answered and one to be refused.
    const QStringList oneAddress(11, QStringLiteral("203.0.113.9"));
    QStringList oneNetwork;
    for (int i = 0; i < 11; ++i) {
        oneNetwork << QStringLiteral("2001:db8:7:9::%1").arg(i + 1, 0, 16);
    }
    // The last address shares just its first 64 bits with the others. A count kept on a longer
    // prefix would see a new client here and answer it. The row's bystander, 2001:db8:7:a::1,
    // differs within those 64 bits and must not be counted along.
    oneNetwork[10] = QStringLiteral("2001:db8:7:9:ffff:1:2:3");
    QStringList manyAddresses;
    for (int i = 0; i < 11; ++i) {
        // Addresses .10 to .20, all different, so no network reaches its own limit and a refusal
        // in this row can come from the mailbox alone.
        manyAddresses << QStringLiteral("198.51.100.%1").arg(i + 10);
    }

    // The bystander is the very next address, which shows that IPv4 clients are counted one by one
    // and not by range.
    QTest::newRow("registrations from one address") << QStringLiteral("/usuarios") << oneAddress << false << 10
                                                    << networkWaitText << QStringLiteral("203.0.113.10") << false;
    // The first instance takes the even requests and the second the odd ones, so each has answered
    // five when the eleventh arrives. Ten is reached only if they count together through the
    // database.
    QTest::newRow("registrations from one address, on two instances")
        << QStringLiteral("/usuarios") << oneAddress << false << 10 << networkWaitText << QStringLiteral("203.0.113.10")
        << true;
    QTest::newRow("registrations from one IPv6 network")
        << QStringLiteral("/usuarios") << oneNetwork << false << 10 << networkWaitText
        << QStringLiteral("2001:db8:7:a::1") << false;
    QStringList bothForms;
    for (int i = 0; i < 11; ++i) {
        // Six requests use the plain form and five the IPv6-mapped one. Counted as two clients,
        // neither would reach ten and the eleventh would be answered.
        bothForms << (i % 2 ? QStringLiteral("::ffff:203.0.113.11") : QStringLiteral("203.0.113.11"));
    }
    QTest::newRow("registrations from one IPv4 address, written both ways")
        << QStringLiteral("/usuarios") << bothForms << false << 10 << networkWaitText << QStringLiteral("203.0.113.12")
        << false;
    QTest::newRow("new codes from one address") << QStringLiteral("/usuarios/resend") << oneAddress << false << 10
                                                << networkWaitText << QStringLiteral("203.0.113.10") << false;
    // Its registration mailed it once already: four new codes, then it waits, asked from anywhere.
    QTest::newRow("new codes to one mailbox") << QStringLiteral("/usuarios/resend") << manyAddresses << true << 4
                                              << mailboxWaitText << QStringLiteral("198.51.100.200") << false;
}

// Sends the row's requests in turn until the first refusal, then checks that the refusal left no
// trace and that an uninvolved client is still served. Requests after the refused one are not
// sent: the one-mailbox row stops at its fifth of eleven.
void ServerLimitsTest::mailRequestsWait()
{
    QFETCH(QString, route);
    QFETCH(QStringList, clients);
    QFETCH(bool, oneMailbox);
    QFETCH(int, answered);
    QFETCH(QString, refusal);
    QFETCH(QString, bystander);
    QFETCH(bool, twoInstances);

    BackendProcess::Options options;
    options.mailLimits = true;
    BackendProcess backend(options);
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    ApiClient api(backend.baseUrl());
    std::unique_ptr<BackendProcess> second;
    if (twoInstances) {
        BackendProcess::Options same = sharing(backend);
        same.mailLimits = true;
        second = std::make_unique<BackendProcess>(same);
        QVERIFY2(second->start(), qPrintable(second->errorString()));
    }
    // Without a second instance this is just another client of the same backend, so the loop below
    // can alternate without asking which case it is in.
    ApiClient secondApi(second ? second->baseUrl() : backend.baseUrl());
    const bool resend = route.endsWith(QStringLiteral("resend"));
    // One mailbox means buzon0 throughout; otherwise request i gets its own, buzon0 to buzon10.
    auto mailbox = [&](int i) { return QStringLiteral("buzon%1@example.com").arg(oneMailbox ? 0 : i); };
    const QString bystanderMailbox = QStringLiteral("otro@example.com");
    // New codes are asked for accounts that exist, each registered from an address of its own.
    if (resend) {
        QStringList mailboxes{bystanderMailbox};
        for (int i = 0; i < (oneMailbox ? 1 : clients.size()); ++i) {
            mailboxes << mailbox(i);
        }
        for (int i = 0; i < mailboxes.size(); ++i) {
            api.setHeader("X-Forwarded-For", QStringLiteral("192.0.2.%1").arg(i + 1).toUtf8());
            QCOMPARE(api.post(QStringLiteral("/usuarios"), registration(mailboxes[i])).status, 201);
        }
    }
    auto ask = [&](const QString& client, const QString& correo, ApiClient& via) {
        via.setHeader("X-Forwarded-For", client.toUtf8());
        return resend ? via.post(route, {{QStringLiteral("correo"), correo}}) : via.post(route, registration(correo));
    };
    // Taken after the preparatory registrations, so the later difference counts the measured
    // requests alone.
    const qint64 usersBefore = ServerDatabase(backend.databasePath()).count("users");

    for (int i = 0; i < clients.size(); ++i) {
        const ApiReply reply = ask(clients[i], mailbox(i), i % 2 ? secondApi : api);
        // Codes are noted before the status is checked, because a failing QCOMPARE leaves the
        // function at once. Both instances are asked, since either may have sent the mail.
        SecretLedger::remember(backend.latestCode(mailbox(i)));
        if (second) {
            SecretLedger::remember(second->latestCode(mailbox(i)));
        }
        if (i < answered) {
            QCOMPARE(reply.status, resend ? 200 : 201);
            continue;
        }
        QCOMPARE(reply.status, 429);
        QCOMPARE(reply.msg(), refusal);
        QVERIFY(!reply.json().contains(QStringLiteral("token")));
        break;
    }
    // The refused request stored and mailed nothing.
    QCOMPARE(ServerDatabase(backend.databasePath()).count("users"), usersBefore + (resend ? 0 : answered));
    // One mailbox: its registration plus four new codes, 5 messages. New codes to separate
    // mailboxes: buzon10 has just its registration mail, 1. Registrations: buzon10 was refused, 0.
    // Looking at the first instance is enough even with two, because the refused request has index
    // 10 and even ones go there.
    QCOMPARE(backend.messageCount(mailbox(answered)), oneMailbox ? answered + 1 : (resend ? 1 : 0));

    // Sent through the first instance, the one that has just refused, so its answer shows the
    // limit is tied to the client or mailbox and not to the server as a whole.
    const ApiReply other = ask(bystander, bystanderMailbox, api);
    QCOMPARE(other.status, resend ? 200 : 201);
    SSHDESK_VERIFY_NO_SECRETS(backend);
}

// Fills an account to a cap lowered to three, then checks how the cap and the Idempotency-Key
// affect each other: a repeat is not held to the cap, and a refusal does not use up its key.
void ServerLimitsTest::hostsPerAccountAreCapped()
{
    BackendProcess::Options options;
    options.extraArguments = {QStringLiteral("--max-hosts-per-account"), QStringLiteral("3")};
    BackendProcess backend(options);
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    ApiClient api(backend.baseUrl());
    QString problem;
    const TestAccount owner =
        TestAccount::create(api, backend, QStringLiteral("Tea"), QStringLiteral("tea@example.com"), true, &problem);
    QVERIFY2(!owner.id.isEmpty(), qPrintable(problem));
    api.setToken(owner.token);

    QString firstId;
    for (int i = 0; i < 3; ++i) {
        // Keys cap-0 to cap-2, one per host, so that the first creation can be repeated exactly
        // further down.
        api.setHeader("Idempotency-Key", QByteArray("cap-") + QByteArray::number(i));
        const ApiReply created = api.post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("h%1").arg(i)));
        QCOMPARE(created.status, 201);
        if (i == 0) {
            firstId = created.json().value(QStringLiteral("_id")).toString();
        }
    }
    api.setHeader("Idempotency-Key", "cap-3");
    const ApiReply refused = api.post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("h3")));
    QCOMPARE(refused.status, 409);
    QCOMPARE(
        refused.msg(),
        QStringLiteral("Esta cuenta ya tiene el máximo de hosts permitido (3); elimine alguno antes de crear otro"));
    QCOMPARE(hostsOf(backend, owner.id), 3);

    // A repeat of a creation that was answered is answered again, full as the account is.
    api.setHeader("Idempotency-Key", "cap-0");
    // Same key and body as the first creation. The server has to recognise the key before it
    // applies the cap: with three hosts stored, the other order would answer 409.
    const ApiReply repeated = api.post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("h0")));
    QCOMPARE(repeated.status, 201);
    QCOMPARE(repeated.json().value(QStringLiteral("_id")).toString(), firstId);

    // Room made, the refused creation goes through.
    api.setHeader("Idempotency-Key", QByteArray());
    // The key is blanked first so that the delete does not carry the one left from the last
    // creation.
    QCOMPARE(api.remove(QStringLiteral("/host/") + firstId).status, 200);
    api.setHeader("Idempotency-Key", "cap-3");
    // The same key that got 409 above now gets 201, so a refused creation must not leave its key
    // bound to that answer.
    QCOMPARE(api.post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("h3"))).status, 201);
    QCOMPARE(hostsOf(backend, owner.id), 3);
}

void ServerLimitsTest::repeatedCreationStoresOnce_data()
{
    QTest::addColumn<bool>("twoInstances");
    QTest::addColumn<bool>("atOnce");

    QTest::newRow("one after the other, one instance") << false << false;
    QTest::newRow("one after the other, on the other instance") << true << false;
    QTest::newRow("all at once, on both instances") << true << true;
}

// Sends one creation eight times with one key, in turn or together, and expects eight equal
// answers and a single stored host. The same clients then test where a key stops applying: another
// account, another key, a malformed key.
void ServerLimitsTest::repeatedCreationStoresOnce()
{
    QFETCH(bool, twoInstances);
    QFETCH(bool, atOnce);

    std::vector<std::unique_ptr<BackendProcess>> instances;
    instances.push_back(std::make_unique<BackendProcess>());
    QVERIFY2(instances[0]->start(), qPrintable(instances[0]->errorString()));
    if (twoInstances) {
        instances.push_back(std::make_unique<BackendProcess>(sharing(*instances[0])));
        QVERIFY2(instances[1]->start(), qPrintable(instances[1]->errorString()));
    }
    const BackendProcess& first = *instances[0];
    ApiClient api(first.baseUrl());
    QString problem;
    const TestAccount owner =
        TestAccount::create(api, first, QStringLiteral("Ugo"), QStringLiteral("ugo@example.com"), true, &problem);
    QVERIFY2(!owner.id.isEmpty(), qPrintable(problem));
    const TestAccount stranger =
        TestAccount::create(api, first, QStringLiteral("Vera"), QStringLiteral("vera@example.com"), true, &problem);
    QVERIFY2(!stranger.id.isEmpty(), qPrintable(problem));

    std::vector<std::unique_ptr<ApiClient>> clients;
    for (int i = 0; i < 8; ++i) {
        // Clients are dealt out in turn: with two instances, 0, 2, 4 and 6 go to the first and 1,
        // 3, 5 and 7 to the second; with one, i % 1 is 0 and they all share it.
        clients.push_back(
            std::make_unique<ApiClient>(instances[static_cast<std::size_t>(i) % instances.size()]->baseUrl()));
        clients.back()->setToken(owner.token);
        clients.back()->setHeader("Idempotency-Key", "5f0c2a4e-creation-1");
    }
    std::vector<ApiReply> replies;
    if (atOnce) {
        std::vector<QNetworkReply*> started;
        for (auto& client : clients) {
            // All eight requests are started before any is waited for, so they overlap. Waiting
            // inside this loop would turn the row into the one-after-the-other case.
            started.push_back(client->startPost(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("web"))));
        }
        for (QNetworkReply* reply : started) {
            replies.push_back(ApiClient::wait(reply));
        }
    } else {
        for (auto& client : clients) {
            replies.push_back(client->post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("web"))));
        }
    }
    for (const ApiReply& reply : replies) {
        QCOMPARE(reply.status, 201);
        // Whole bodies are compared, so a repeat must bring back the same _id and fields as the
        // request that made the host, whichever of the eight that was.
        QCOMPARE(reply.body, replies.front().body);
    }
    QCOMPARE(hostsOf(first, owner.id), 1);

    // The key belongs to the account that sent it; another key is another host.
    ApiClient& other = *clients.back();
    // This client still carries the first key. In the two-instance rows it is client 7, on the
    // second instance, so the account and key rules are checked away from where the accounts were
    // made.
    other.setToken(stranger.token);
    QCOMPARE(other.post(QStringLiteral("/host"), hostBody(stranger.id, QStringLiteral("web"))).status, 201);
    QCOMPARE(hostsOf(first, stranger.id), 1);
    other.setToken(owner.token);
    other.setHeader("Idempotency-Key", "5f0c2a4e-creation-2");
    // The body is the same as before and still makes a second host: a repeat is recognised by its
    // key, not by its content.
    QCOMPARE(other.post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("web"))).status, 201);
    QCOMPARE(hostsOf(first, owner.id), 2);

    // A key that is not one text of visible characters is refused, and nothing is stored for it.
    for (const QByteArray& bad : {QByteArray("two words"), QByteArray(129, 'k')}) {
        // The first value fails for its space. The second has visible characters only, so its
        // length of 129 is what gets it refused.
        other.setHeader("Idempotency-Key", bad);
        const ApiReply refused = other.post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("web")));
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.msg(), QStringLiteral("La cabecera Idempotency-Key no es válida"));
    }
    QCOMPARE(hostsOf(first, owner.id), 2);
}

// Follows one key through its life: bound by a creation, still remembered after the host is
// deleted, and free again once it is more than a day old.
void ServerLimitsTest::requestKeysOutliveTheirHostForADay()
{
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    ApiClient api(backend.baseUrl());
    QString problem;
    const TestAccount owner =
        TestAccount::create(api, backend, QStringLiteral("Wen"), QStringLiteral("wen@example.com"), true, &problem);
    QVERIFY2(!owner.id.isEmpty(), qPrintable(problem));
    api.setToken(owner.token);
    api.setHeader("Idempotency-Key", "day-old");
    const ApiReply first = api.post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("db")));
    QCOMPARE(first.status, 201);

    // Deleted since, the host is not made again by a late repeat.
    api.setHeader("Idempotency-Key", QByteArray());
    QCOMPARE(api.remove(QStringLiteral("/host/") + first.json().value(QStringLiteral("_id")).toString()).status, 200);
    api.setHeader("Idempotency-Key", "day-old");
    const ApiReply late = api.post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("db")));
    // Neither 201 with the old answer, which would describe a host that is gone, nor a new host:
    // the record of the key has to outlast the row in hosts.
    QCOMPARE(late.status, 409);
    QCOMPARE(late.msg(), QStringLiteral("El host de esta petición ya se creó y después fue eliminado"));
    QCOMPARE(hostsOf(backend, owner.id), 0);

    // The database stands in for a day passing: the key was bound a day and a minute ago.
    ServerDatabase db(backend.databasePath(), ServerDatabase::Access::Writable);
    // In milliseconds: 24 * 60 + 1 = 1441 minutes, or 86,460,000 ms. The extra minute keeps the
    // key clearly past the day instead of right on its edge.
    const qint64 dayAgo = QDateTime::currentMSecsSinceEpoch() - (24LL * 60 + 1) * 60 * 1000;
    // Exactly one row must change. None would mean that the key went away with its host; two, that
    // the refused repeat had bound another.
    QCOMPARE(db.run("UPDATE request_keys SET created_at = ? WHERE owner = ?", {dayAgo, owner.id}), 1);
    // The client still sends day-old and the server has not been restarted, so the key's age has
    // to be taken from the database at the time of the request.
    const ApiReply later = api.post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("db")));
    QCOMPARE(later.status, 201);
    // A different _id shows a newly made host and not the first answer given again.
    QVERIFY(later.json().value(QStringLiteral("_id")) != first.json().value(QStringLiteral("_id")));
    QCOMPARE(hostsOf(backend, owner.id), 1);
}

void ServerLimitsTest::lockedDatabaseAnswersRetryLater()
{
    if (TestPostgres::enabled()) {
        QSKIP("a database that cannot be reached on PostgreSQL is tst_server_outage's");
    }
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    ApiClient api(backend.baseUrl());
    QString problem;
    const TestAccount owner =
        TestAccount::create(api, backend, QStringLiteral("Xia"), QStringLiteral("xia@example.com"), true, &problem);
    QVERIFY2(!owner.id.isEmpty(), qPrintable(problem));
    api.setToken(owner.token);

    // Another program holds the file's write lock for longer than the server waits for it.
    sqlite3* holder = nullptr;
    QCOMPARE(sqlite3_open(backend.databasePath().toUtf8().constData(), &holder), SQLITE_OK);
    // EXCLUSIVE takes the lock right away. A plain BEGIN would wait for the first statement that
    // needs one, and the server would find the file free.
    QCOMPARE(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const ApiReply refused = api.post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("bloqueado")));
    // The lock is released before the reply is checked: a failing QCOMPARE returns from the
    // function and would otherwise leave the file locked.
    QCOMPARE(sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
    QCOMPARE(refused.status, 503);
    // Retry-After is given in seconds.
    QCOMPARE(refused.header("Retry-After"), QByteArray("2"));
    QCOMPARE(refused.msg(),
             QStringLiteral("El servicio no está disponible por un momento, intente de nuevo en unos segundos"));

    // Free again, the same server takes the same request.
    QCOMPARE(api.post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("bloqueado"))).status, 201);
    // One host, not two: the refused request was not kept and carried out once the lock was gone.
    QCOMPARE(hostsOf(backend, owner.id), 1);
}

// Runs the tests under a QCoreApplication, which gives the network replies an event loop without
// needing a display. The .moc include below is required because the Q_OBJECT class is defined in
// this source file.
QTEST_GUILESS_MAIN(ServerLimitsTest)
#include "tst_server_limits.moc"
