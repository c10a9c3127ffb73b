// Bad input over real HTTP: each malformed request gets a 4xx with a "msg" text, and none of them
// stores anything.

#include "ApiClient.h"
#include "BackendProcess.h"
#include "SecretLedger.h"
#include "ServerDatabase.h"
#include "TestAccount.h"

#include <QJsonArray>
#include <QMap>
#include <QTest>

#include <memory>

// Starts one backend process, registers one account with one host in it, and sends a table of
// malformed requests to it as that account. The setup records the row counts and the created host;
// the table rows then run one after another against the same server, and a later slot compares the
// stored state with that record. Qt Test runs the slots in the order they are declared, so the
// check for stored data must stay below the request rows. A new row needs only an entry in the
// data function, unless it uses a method other than GET, POST or PUT.
class ServerInputTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void badRequests_data();
    void badRequests();
    void nothingWasStored();
    void cleanupTestCase();

private:
    BackendProcess m_backend;
    std::unique_ptr<ApiClient> m_api;
    TestAccount m_owner;
    // The JSON reply to the host's creation. It supplies the id for HOST in the paths and is later
    // compared whole with the listed host.
    QJsonObject m_host;
    // Baselines taken once the account and host exist. The -1 start value cannot equal a real row
    // count.
    qint64 m_users = -1;
    qint64 m_hosts = -1;
};

void ServerInputTest::initTestCase()
{
    // The server has to be running first, because the client below is built from its base URL.
    QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    m_api = std::make_unique<ApiClient>(m_backend.baseUrl());
    QString problem;
    // A failed creation shows up as an empty id, with the reason in problem.
    m_owner = TestAccount::create(*m_api, m_backend, QStringLiteral("Tere"), QStringLiteral("tere@example.com"), true,
                                  &problem);
    QVERIFY2(!m_owner.id.isEmpty(), qPrintable(problem));
    // The role granted here is also a baseline: nothingWasStored expects DEV_ROLE to be unchanged
    // after the row that tries to set ROOT.
    QVERIFY(m_backend.grantDev(m_owner.correo));
    m_api->setToken(m_owner.token);
    const ApiReply created = m_api->post(QStringLiteral("/host"), {{QStringLiteral("nombre"), QStringLiteral("base")},
                                                                   {QStringLiteral("usuario"), QStringLiteral("u")},
                                                                   {QStringLiteral("owner"), m_owner.id},
                                                                   {QStringLiteral("direccionip"), QStringLiteral("h")},
                                                                   {QStringLiteral("port"), 22},
                                                                   {QStringLiteral("password"), QStringLiteral("p")},
                                                                   {QStringLiteral("img"), QStringLiteral("i")}});
    QCOMPARE(created.status, 201);
    m_host = created.json();
    ServerDatabase db(m_backend.databasePath());
    m_users = db.count("users");
    m_hosts = db.count("hosts");
    // Exactly one account and one host means the database started empty, so a later difference can
    // only come from the rows.
    QCOMPARE(m_users, 1);
    QCOMPARE(m_hosts, 1);
}

void ServerInputTest::badRequests_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    const QByteArray json("application/json");
    const QByteArray form("application/x-www-form-urlencoded");
    // OWNER and HOST are replaced by the test account's id and its host's id.
    const QByteArray goodHost(
        R"({"nombre":"n","usuario":"u","owner":"OWNER","direccionip":"d","port":22,"password":"p","img":"i")");
    // The port is left out so that a row can append its own, as in "&port=twenty".
    const QByteArray hostForm("nombre=n&usuario=u&direccionip=d&password=p&img=i");

    // Register rows need no placeholder. Where a row has a JSON object, one field is wrong or
    // missing and the others are well formed, so the 400 can be tied to that field.
    QTest::newRow("register, not JSON") << "POST"
                                        << "/usuarios" << json << QByteArray("{nombre:") << 400;
    QTest::newRow("register, JSON list") << "POST"
                                         << "/usuarios" << json << QByteArray(R"(["a","b"])") << 400;
    QTest::newRow("register, empty body") << "POST"
                                          << "/usuarios" << json << QByteArray() << 400;
    QTest::newRow("register, no password")
        << "POST"
        << "/usuarios" << json << QByteArray(R"({"nombre":"a","correo":"a@example.com"})") << 400;
    QTest::newRow("register, name a number")
        << "POST"
        << "/usuarios" << json << QByteArray(R"({"nombre":5,"correo":"a@example.com","password":"x"})") << 400;
    QTest::newRow("register, blank name")
        << "POST"
        << "/usuarios" << json << QByteArray(R"({"nombre":"  ","correo":"a@example.com","password":"x"})") << 400;
    QTest::newRow("register, not an address")
        << "POST"
        << "/usuarios" << json << QByteArray(R"({"nombre":"a","correo":"a.example.com","password":"x"})") << 400;
    QTest::newRow("register, address with space")
        << "POST"
        << "/usuarios" << json << QByteArray(R"({"nombre":"a","correo":"a b@example.com","password":"x"})") << 400;
    QTest::newRow("register, empty password")
        << "POST"
        << "/usuarios" << json << QByteArray(R"({"nombre":"a","correo":"a@example.com","password":""})") << 400;
    QTest::newRow("register, password null")
        << "POST"
        << "/usuarios" << json << QByteArray(R"({"nombre":"a","correo":"a@example.com","password":null})") << 400;
    // The name alone is 200 * 1024 = 204800 bytes. The JSON is well formed, and the expected
    // answer is 413 for its size, not 400.
    QTest::newRow("register, oversized") << "POST"
                                         << "/usuarios" << json
                                         << QByteArray(R"({"nombre":")") + QByteArray(200 * 1024, 'a') +
                                                QByteArray(R"(","correo":"big@example.com","password":"x"})")
                                         << 413;
    // 20000 opening and 20000 closing brackets make 40000 bytes of balanced JSON, far smaller than
    // the oversized rows, so the expected answer is 400 and not 413.
    QTest::newRow("register, deeply nested")
        << "POST"
        << "/usuarios" << json << QByteArray(20000, '[') + QByteArray(20000, ']') << 400;
    QTest::newRow("login, no address") << "POST"
                                       << "/auth/login" << json << QByteArray(R"({"password":"x"})") << 400;
    // goodHost has no closing brace, so each host row edits it and then adds "}". Here "port":22
    // becomes "port":"22". The replacement hits only the port because the owner is still the word
    // OWNER at this point, not an id that might contain 22.
    QTest::newRow("host, port as text") << "POST"
                                        << "/host" << json << QByteArray(goodHost).replace("22", "\"22\"") + "}" << 400;
    QTest::newRow("host, port with fraction")
        << "POST"
        << "/host" << json << QByteArray(goodHost).replace("22", "22.5") + "}" << 400;
    // 70000 is above 65535, the highest TCP port number.
    QTest::newRow("host, port out of range")
        << "POST"
        << "/host" << json << QByteArray(goodHost).replace("22", "70000") + "}" << 400;
    // The comma before the field is removed with it, so the JSON stays valid and only the missing
    // field is tested.
    QTest::newRow("host, no icon") << "POST"
                                   << "/host" << json << QByteArray(goodHost).replace(R"(,"img":"i")", "") + "}" << 400;
    QTest::newRow("host, no owner") << "POST"
                                    << "/host" << json << QByteArray(goodHost).replace(R"("owner":"OWNER",)", "") + "}"
                                    << 400;
    // The search text includes the quotes, so it matches the value "p" but not the keys "port" and
    // "password".
    QTest::newRow("host, password a list")
        << "POST"
        << "/host" << json << QByteArray(goodHost).replace(R"("p")", "[1]") + "}" << 400;
    QTest::newRow("host, name too long") << "POST"
                                         << "/host" << json
                                         << QByteArray(goodHost).replace(R"("n")", '"' + QByteArray(300, 'n') + '"') +
                                                "}"
                                         << 400;
    // The needed fields are all valid and the bulk sits in an extra field x, so size is what the
    // 413 answers.
    QTest::newRow("host, oversized") << "POST"
                                     << "/host" << json
                                     << QByteArray(goodHost) + R"(,"x":")" + QByteArray(100 * 1024, 'x') + "\"}" << 413;
    // "multipart" is a marker for badRequests, not the header that is sent. The body is a list of
    // changes to a complete form, so this row sends a full form in which only the port is wrong.
    QTest::newRow("change, port not a number")
        << "PUT"
        << "/host/HOST" << QByteArray("multipart") << QByteArray("port=abc") << 400;
    QTest::newRow("change, port empty") << "PUT"
                                        << "/host/HOST" << QByteArray("multipart") << QByteArray("port=") << 400;
    QTest::newRow("change, port with a space")
        << "PUT"
        << "/host/HOST" << QByteArray("multipart") << QByteArray("port=22 ") << 400;
    // Keeps the port at 22 and drops nombre from the form.
    QTest::newRow("change, no name") << "PUT"
                                     << "/host/HOST" << QByteArray("multipart") << QByteArray("port=22;-nombre") << 400;
    QTest::newRow("change, text not UTF-8")
        << "PUT"
        << "/host/HOST" << QByteArray("multipart") << QByteArray("port=22;nombre=\xff\xfe") << 400;
    // The owner is taken out so that the body holds the same six fields as the form, leaving the
    // encoding as the difference.
    QTest::newRow("change, JSON instead of a form")
        << "PUT"
        << "/host/HOST" << json << QByteArray(goodHost).replace(R"("owner":"OWNER",)", "") + "}" << 400;
    QTest::newRow("change, URL-encoded port not a number") << "PUT"
                                                           << "/host/HOST" << form << hostForm + "&port=twenty" << 400;
    // A field is read from the body only, never from the address.
    QTest::newRow("change, URL-encoded password only in the query")
        << "PUT"
        << "/host/HOST?password=from-the-address" << form
        << QByteArray("nombre=n&usuario=u&direccionip=d&img=i&port=22") << 400;
    // The body is a well-formed form with an unrelated field, so a name could come only from the
    // query.
    QTest::newRow("rename, URL-encoded name only in the query")
        << "PUT"
        << "/usuarios/OWNER?nombre=Elsewhere" << form << QByteArray("other=1") << 400;
    QTest::newRow("role, unknown value") << "PUT"
                                         << "/usuarios/pri/OWNER" << form << QByteArray("rol=ROOT") << 400;
    // %20%20 decodes to two spaces.
    QTest::newRow("rename, blank") << "PUT"
                                   << "/usuarios/OWNER" << form << QByteArray("nombre=%20%20") << 400;
    QTest::newRow("unknown route") << "GET"
                                   << "/nada" << QByteArray() << QByteArray() << 404;
    // The same path answers GET with the host list, as nothingWasStored uses it; with POST it must
    // be unknown.
    QTest::newRow("unknown route under /host") << "POST"
                                               << "/host/listar/OWNER" << json << QByteArray("{}") << 404;
    QTest::newRow("list with an empty id") << "GET"
                                           << "/host/listar/" << QByteArray() << QByteArray() << 404;
}

void ServerInputTest::badRequests()
{
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    // Done here and not in the table, since the ids are known only at run time. The match is
    // case-sensitive, so "/host/HOST" keeps its first part and only the last becomes the id.
    path.replace(QStringLiteral("OWNER"), m_owner.id)
        .replace(QStringLiteral("HOST"), m_host.value(QStringLiteral("_id")).toString());
    body.replace("OWNER", m_owner.id.toUtf8());
    // Register and login rows carry the owner's token too.
    m_api->setToken(m_owner.token);

    ApiReply reply;
    if (method == QStringLiteral("GET")) {
        reply = m_api->get(path);
    } else if (method == QStringLiteral("POST")) {
        reply = m_api->postRaw(path, body, contentType);
    } else if (contentType == "multipart") {
        // "key=value" pairs separated by ';' replace or add fields of a complete form; "-key" drops one.
        QMap<QString, QByteArray> fields{{QStringLiteral("nombre"), "n"},      {QStringLiteral("usuario"), "u"},
                                         {QStringLiteral("direccionip"), "d"}, {QStringLiteral("password"), "p"},
                                         {QStringLiteral("port"), "22"},       {QStringLiteral("img"), "i"}};
        for (const QByteArray& change : body.split(';')) {
            if (change.startsWith('-')) {
                fields.remove(QString::fromUtf8(change.mid(1)));
            } else {
                // Splits at the first '=': "port=" gives the key port with an empty value, and
                // "port=22 " keeps its trailing space.
                const qsizetype eq = change.indexOf('=');
                fields.insert(QString::fromUtf8(change.left(eq)), change.mid(eq + 1));
            }
        }
        // Built by hand so bytes that are not UTF-8 reach the server unchanged.
        QByteArray multipart;
        const QByteArray boundary("----sshdesk-test-boundary");
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            multipart += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + it.key().toUtf8() +
                         "\"\r\n\r\n" + it.value() + "\r\n";
        }
        // The two extra dashes at the end mark the last boundary and close the form.
        multipart += "--" + boundary + "--\r\n";
        reply = m_api->putRaw(path, multipart, "multipart/form-data; boundary=" + boundary);
    } else {
        reply = m_api->putRaw(path, body, contentType);
    }

    QCOMPARE(reply.status, status);
    // On failure the raw reply body is printed, which shows what came back in place of a msg.
    QVERIFY2(!reply.msg().isEmpty(), reply.body.constData());
}

void ServerInputTest::nothingWasStored()
{
    ServerDatabase db(m_backend.databasePath());
    QCOMPARE(db.count("users"), m_users);
    QCOMPARE(db.count("hosts"), m_hosts);
    m_api->setToken(m_owner.token);
    const ApiReply listed = m_api->get(QStringLiteral("/host/listar/") + m_owner.id);
    // Compares the whole list, so an added host, a lost one or a changed listed field fails here,
    // even where the row count stays at one.
    QCOMPARE(listed.json().value(QStringLiteral("conexiones")).toArray(), QJsonArray{m_host});
    const ApiReply me = m_api->get(QStringLiteral("/auth"));
    // The name would differ if a blank rename or the "Elsewhere" from the query had been accepted.
    QCOMPARE(me.json().value(QStringLiteral("usuario")).toObject().value(QStringLiteral("nombre")).toString(),
             QStringLiteral("Tere"));
    QCOMPARE(me.json().value(QStringLiteral("usuario")).toObject().value(QStringLiteral("rol")).toString(),
             QStringLiteral("DEV_ROLE"));
}

void ServerInputTest::cleanupTestCase()
{
    SSHDESK_VERIFY_NO_SECRETS(m_backend);
}

QTEST_GUILESS_MAIN(ServerInputTest)
#include "tst_server_input.moc"
