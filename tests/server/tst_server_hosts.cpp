// Saved hosts over real HTTP: the whole life of a host, refusals for hosts of other accounts,
// passwords sealed at rest and bound to their row, a listing that follows every change (also
// changes written to the database by someone else), SQL-looking text kept literally, and many
// clients creating at once; the sign-in methods a host may carry, kept through every route and
// refused when they are not the known ones.

#include "ApiClient.h"
#include "BackendProcess.h"
#include "SecretLedger.h"
#include "ServerDatabase.h"
#include "TestAccount.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Builds the JSON body for creating a host. The owner is a parameter because the refusal test
// sends an account id that is not the token's. Neither "metodosAuth" nor "saltos" is set here, so
// a plain body stands for a client that knows neither; tests that want them insert the key
// afterwards.
QJsonObject hostBody(const QString& owner, const QString& nombre, const QString& password, int port = 22)
{
    return {{QStringLiteral("nombre"), nombre},
            {QStringLiteral("usuario"), QStringLiteral("deploy")},
            {QStringLiteral("owner"), owner},
            {QStringLiteral("direccionip"), QStringLiteral("192.0.2.10")},
            {QStringLiteral("port"), port},
            {QStringLiteral("password"), password},
            {QStringLiteral("img"), QStringLiteral("assets/icons/ubuntu.svg")}};
}

// Form fields for changing a host. User, address and icon differ on purpose from those in
// hostBody, so that a change which kept an old value shows up in a comparison. There is no owner
// field, and the port is text, unlike the number in hostBody.
ApiClient::Fields hostForm(const QString& nombre, const QString& password, const QString& port)
{
    return {{QStringLiteral("nombre"), nombre},
            {QStringLiteral("usuario"), QStringLiteral("admin")},
            {QStringLiteral("direccionip"), QStringLiteral("host.example.org")},
            {QStringLiteral("password"), password},
            {QStringLiteral("port"), port},
            {QStringLiteral("img"), QStringLiteral("assets/icons/windows.svg")}};
}

// One JSON value written as text in a table row ("" for a key left out).
QJsonValue jsonValue(const QByteArray& text)
{
    // The brackets make any value a complete document, since Qt's parser may refuse a bare text or
    // number at the top level: "publickey" in quotes becomes a list of one, and a list becomes a
    // list inside a list. first() then takes the wrapping off again. The text must be valid JSON,
    // or there is no first element to return.
    return QJsonDocument::fromJson("[" + text + "]").array().first();
}

// The methods a host answer carries; a null value when it carries no such key at all.
QJsonValue methodsOf(const QJsonObject& host)
{
    // A missing key would give an undefined value, which does not compare equal to null. Turning
    // it into null lets the result be compared directly with methodList.
    return host.contains(QStringLiteral("metodosAuth")) ? host.value(QStringLiteral("metodosAuth")) : QJsonValue();
}

// The expected counterpart of methodsOf. No methods means null here, not an empty array, so an
// answer that carried "metodosAuth": [] would fail the comparison: the key has to be absent.
QJsonValue methodList(const QStringList& methods)
{
    return methods.isEmpty() ? QJsonValue() : QJsonValue(QJsonArray::fromStringList(methods));
}

QSet<QString> keysOf(const QJsonObject& object)
{
    // The list needs a name because both iterators must come from the same object; calling keys()
    // twice would pair the begin of one temporary with the end of another.
    const QStringList keys = object.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

} // namespace

// One backend and one client serve nearly every test here, so hosts of earlier tests stay in the
// database. Tests therefore make their own accounts and count hosts per owner, never over the
// whole table. The exception is the test of an old database, which has to stop its server and so
// starts its own.
class ServerHostsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test and cleanupTestCase once after the last. A slot
    // ending in _data fills the table for the slot of the same name, which then runs once per row.
    void initTestCase();
    void cleanupTestCase();
    void hostLifecycle();
    void otherAccountsAreRefused_data();
    void otherAccountsAreRefused();
    void passwordsAreSealedAtRest();
    void sealedPasswordsOpenOnlyInTheirRow();
    void listingFollowsEveryChange();
    void sqlLookingTextIsKeptLiterally();
    void fiftyClientsCreateAtOnce();
    void signInMethodsOnCreate_data();
    void signInMethodsOnCreate();
    void signInMethodsOnChange_data();
    void signInMethodsOnChange();
    void jumpChain_data();
    void jumpChain();
    void hostsFromBeforeMethodsAnswerAsBefore();

private:
    TestAccount account(const QString& nombre);

    BackendProcess m_backend;
    // Created in initTestCase, once there is a running server to talk to. The token set on it is
    // state shared between tests: it stays until the next setToken, so a test must set the right
    // one before its requests.
    std::unique_ptr<ApiClient> m_api;
};

// If this fails, Qt Test runs none of the test functions, so they may use m_api without checking
// it for null.
void ServerHostsTest::initTestCase()
{
    QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    m_api = std::make_unique<ApiClient>(m_backend.baseUrl());
}

// Checking here rather than in each test covers what the shared backend did for the whole run.
void ServerHostsTest::cleanupTestCase()
{
    SSHDESK_VERIFY_NO_SECRETS(m_backend);
}

// Makes a fresh account for one test or one table row. On failure it logs the reason and returns
// an account with an empty id, which callers must check before going on. The client is left
// without a token, so callers also have to set one.
TestAccount ServerHostsTest::account(const QString& nombre)
{
    static int serial = 0;
    // Drops the token left by the previous test, so the new account is not created in the name of
    // an old one.
    m_api->setToken(QString());
    const QString correo = QStringLiteral("%1.%2@example.com").arg(nombre.toLower()).arg(++serial);
    QString problem;
    TestAccount made = TestAccount::create(*m_api, m_backend, nombre, correo, true, &problem);
    if (made.id.isEmpty()) {
        qWarning("%s", qPrintable(problem));
    }
    return made;
}

// Follows one host from creation to a second deletion. The answer to the creation is the
// reference: listing and single read must return exactly that object, and the change is measured
// against it.
void ServerHostsTest::hostLifecycle()
{
    const TestAccount owner = account(QStringLiteral("Hugo"));
    QVERIFY(!owner.id.isEmpty());
    m_api->setToken(owner.token);

    const ApiReply created =
        m_api->post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("web"), QStringLiteral("pw1"), 2200));
    QCOMPARE(created.status, 201);
    const QJsonObject host = created.json();
    // The exact set of keys is compared, so an extra key fails as well as a missing one. For a
    // host created without them, that includes "metodosAuth" and "saltos". The parentheses around
    // the expected set keep the macro from taking its commas as argument separators.
    QCOMPARE(keysOf(host),
             (QSet<QString>{QStringLiteral("estado"), QStringLiteral("_id"), QStringLiteral("nombre"),
                            QStringLiteral("owner"), QStringLiteral("usuario"), QStringLiteral("direccionip"),
                            QStringLiteral("img"), QStringLiteral("port"), QStringLiteral("password"),
                            QStringLiteral("__v"), QStringLiteral("fechaCreacion")}));
    QCOMPARE(host.value(QStringLiteral("port")).toInt(), 2200);
    QCOMPARE(host.value(QStringLiteral("password")).toString(), QStringLiteral("pw1"));
    QCOMPARE(host.value(QStringLiteral("owner")).toString(), owner.id);
    QCOMPARE(host.value(QStringLiteral("estado")).toBool(), true);
    const QString id = host.value(QStringLiteral("_id")).toString();
    QVERIFY(!id.isEmpty());

    const ApiReply listed = m_api->get(QStringLiteral("/host/listar/") + owner.id);
    QCOMPARE(listed.status, 200);
    QCOMPARE(listed.json().value(QStringLiteral("total")).toInt(), 1);
    const QJsonArray conexiones = listed.json().value(QStringLiteral("conexiones")).toArray();
    QCOMPARE(conexiones.size(), 1);
    // Comparing whole objects also covers the fields not named one by one above, such as the
    // creation date and the version.
    QCOMPARE(conexiones.first().toObject(), host);

    const ApiReply one = m_api->get(QStringLiteral("/host/hostpersonal/") + id);
    QCOMPARE(one.status, 200);
    QCOMPARE(one.json(), host);

    // A change arrives as form fields, the port as decimal text.
    QCOMPARE(m_api
                 ->put(QStringLiteral("/host/") + id,
                       hostForm(QStringLiteral("web-2"), QStringLiteral("pw2"), QStringLiteral("2222")))
                 .status,
             200);
    // The host is read again rather than taken from the answer to the change, so these checks see
    // what was stored.
    const QJsonObject changed = m_api->get(QStringLiteral("/host/hostpersonal/") + id).json();
    QCOMPARE(changed.value(QStringLiteral("nombre")).toString(), QStringLiteral("web-2"));
    QCOMPARE(changed.value(QStringLiteral("usuario")).toString(), QStringLiteral("admin"));
    QCOMPARE(changed.value(QStringLiteral("direccionip")).toString(), QStringLiteral("host.example.org"));
    QCOMPARE(changed.value(QStringLiteral("password")).toString(), QStringLiteral("pw2"));
    QCOMPARE(changed.value(QStringLiteral("port")).toInt(), 2222);
    QCOMPARE(changed.value(QStringLiteral("img")).toString(), QStringLiteral("assets/icons/windows.svg"));
    // One change raises the version by exactly one and leaves the creation date alone. A change
    // that deleted and recreated the row would break one or the other.
    QCOMPARE(changed.value(QStringLiteral("__v")).toInt(), host.value(QStringLiteral("__v")).toInt() + 1);
    QCOMPARE(changed.value(QStringLiteral("fechaCreacion")), host.value(QStringLiteral("fechaCreacion")));

    QCOMPARE(m_api->remove(QStringLiteral("/host/") + id).status, 200);
    const ApiReply empty = m_api->get(QStringLiteral("/host/listar/") + owner.id);
    QCOMPARE(empty.json().value(QStringLiteral("total")).toInt(), 0);
    QCOMPARE(empty.json().value(QStringLiteral("conexiones")).toArray().size(), 0);
    const ApiReply gone = m_api->get(QStringLiteral("/host/hostpersonal/") + id);
    QCOMPARE(gone.status, 404);
    QVERIFY(!gone.msg().isEmpty());
    // Deleting again reports that there is nothing left, instead of repeating the success.
    QCOMPARE(m_api->remove(QStringLiteral("/host/") + id).status, 404);
}

// Five actions, each tried twice: with the token of another account, which must give 403, and with
// no token at all, which must give 401. The path holds placeholders because ids do not exist until
// the test has created the accounts and the host.
void ServerHostsTest::otherAccountsAreRefused_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<int>("status");

    // OWNER and HOST stand for the other account's id and its host's id.
    QTest::newRow("list another's hosts") << "GET"
                                          << "/host/listar/OWNER" << true << 403;
    QTest::newRow("read another's host") << "GET"
                                         << "/host/hostpersonal/HOST" << true << 403;
    QTest::newRow("change another's host") << "PUT"
                                           << "/host/HOST" << true << 403;
    QTest::newRow("delete another's host") << "DELETE"
                                           << "/host/HOST" << true << 403;
    QTest::newRow("create in another's name") << "POST"
                                              << "/host" << true << 403;
    QTest::newRow("list without a token") << "GET"
                                          << "/host/listar/OWNER" << false << 401;
    QTest::newRow("read without a token") << "GET"
                                          << "/host/hostpersonal/HOST" << false << 401;
    QTest::newRow("change without a token") << "PUT"
                                            << "/host/HOST" << false << 401;
    QTest::newRow("delete without a token") << "DELETE"
                                            << "/host/HOST" << false << 401;
    QTest::newRow("create without a token") << "POST"
                                            << "/host" << false << 401;
}

void ServerHostsTest::otherAccountsAreRefused()
{
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(bool, signedIn);
    QFETCH(int, status);

    // Both accounts are new on every row, so the owner has exactly one host when the refused
    // request is sent, whatever earlier rows did.
    const TestAccount owner = account(QStringLiteral("Ines"));
    const TestAccount intruder = account(QStringLiteral("Juan"));
    QVERIFY(!owner.id.isEmpty() && !intruder.id.isEmpty());
    m_api->setToken(owner.token);
    const ApiReply created =
        m_api->post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("db"), QStringLiteral("secret")));
    QCOMPARE(created.status, 201);
    const QJsonObject before = created.json();
    // Replacement is case-sensitive, so in "/host/HOST" the route keeps its lower-case part and
    // the upper-case placeholder alone becomes the id.
    path.replace(QStringLiteral("OWNER"), owner.id)
        .replace(QStringLiteral("HOST"), before.value(QStringLiteral("_id")).toString());

    m_api->setToken(signedIn ? intruder.token : QString());
    ApiReply refused;
    if (method == QStringLiteral("GET")) {
        refused = m_api->get(path);
    } else if (method == QStringLiteral("PUT")) {
        refused = m_api->put(path, hostForm(QStringLiteral("taken"), QStringLiteral("mine"), QStringLiteral("23")));
    } else if (method == QStringLiteral("DELETE")) {
        refused = m_api->remove(path);
    } else {
        // The body names the owner while the token, if there is one, belongs to the intruder: the
        // server must not take the owner from the body on trust.
        refused = m_api->post(path, hostBody(owner.id, QStringLiteral("planted"), QStringLiteral("x")));
    }
    QCOMPARE(refused.status, status);
    QVERIFY(!refused.msg().isEmpty());
    // "secret" is the password of the owner's host, so a refusal must not carry the host along
    // with its message.
    QVERIFY(!refused.body.contains("secret"));

    // The owner's hosts are exactly as before.
    m_api->setToken(owner.token);
    const QJsonArray after =
        m_api->get(QStringLiteral("/host/listar/") + owner.id).json().value(QStringLiteral("conexiones")).toArray();
    QCOMPARE(after.size(), 1);
    // The whole object is compared, version included, so even a refused change that left the
    // fields alone but counted as a change would be noticed.
    QCOMPARE(after.first().toObject(), before);
}

// Looks for one known password in what the database stores. The search proves something only if
// the password was really saved and the right data was read, so both are checked as well.
void ServerHostsTest::passwordsAreSealedAtRest()
{
    const TestAccount owner = account(QStringLiteral("Karla"));
    QVERIFY(!owner.id.isEmpty());
    m_api->setToken(owner.token);
    // Long and unusual, so that a match in the raw bytes cannot be chance. Its 30 bytes give 40
    // base64 characters with no padding, which means the encoded form would also be found at the
    // start of a longer encoded text.
    const QString password = QStringLiteral("Distinctive-Host-Password-0451");
    const ApiReply created =
        m_api->post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("vault"), password));
    QCOMPARE(created.status, 201);
    // Reading it back first shows that the server kept the password and can open it. Had it been
    // dropped, the searches below would pass for the wrong reason.
    QCOMPARE(m_api->get(QStringLiteral("/host/hostpersonal/") + created.json().value(QStringLiteral("_id")).toString())
                 .json()
                 .value(QStringLiteral("password"))
                 .toString(),
             password);

    // Neither the database nor its write-ahead log holds the password in any readable form (on
    // PostgreSQL: none of its rows).
    QByteArray stored;
    if (m_backend.databasePath().startsWith(QStringLiteral("postgresql://"))) {
        stored = ServerDatabase(m_backend.databasePath()).allRowsAsText();
    } else {
        const QDir folder(m_backend.folder());
        // The pattern takes in the files SQLite keeps beside the database under the same name plus
        // a suffix. A recent write may still be in the log and not yet in the main file.
        const QStringList files = folder.entryList({QStringLiteral("server.db*")}, QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString& name : files) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            stored += file.readAll();
        }
    }
    // The host name is stored readably and must be found. This shows that the bytes searched do
    // contain the new row; an empty or outdated read would otherwise pass the three checks that
    // follow.
    QVERIFY(stored.contains(QByteArrayLiteral("vault")));
    QVERIFY(!stored.contains(password.toUtf8()));
    QVERIFY(!stored.contains(password.toUtf8().toBase64()));
    QVERIFY(!stored.contains(password.toUtf8().toHex()));

    // The key that opens them lives outside the database, readable by its owner alone.
    QFile key(m_backend.keyFilePath());
    // A file that does not exist reports no permissions, which would satisfy the next check, so
    // existence comes first.
    QVERIFY(key.exists());
    // Masks out the read and write bits of group and others and expects none of them set. The
    // owner's own bits do not take part in the comparison.
    QCOMPARE(key.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
}

// Moves one sealed password between rows to show that it is tied to the row it was sealed for.
// Three hosts are needed: the source, a second one of the same owner and one of another account,
// since a binding to the owner alone would still let the second one open.
void ServerHostsTest::sealedPasswordsOpenOnlyInTheirRow()
{
    const TestAccount owner = account(QStringLiteral("Nico"));
    const TestAccount other = account(QStringLiteral("Olga"));
    QVERIFY(!owner.id.isEmpty() && !other.id.isEmpty());
    m_api->setToken(owner.token);
    const ApiReply source =
        m_api->post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("src"), QStringLiteral("Source-Pw-71")));
    const ApiReply sibling = m_api->post(QStringLiteral("/host"),
                                         hostBody(owner.id, QStringLiteral("sib"), QStringLiteral("Sibling-Pw-72")));
    m_api->setToken(other.token);
    const ApiReply foreign = m_api->post(QStringLiteral("/host"),
                                         hostBody(other.id, QStringLiteral("for"), QStringLiteral("Foreign-Pw-73")));
    QCOMPARE(source.status, 201);
    QCOMPARE(sibling.status, 201);
    QCOMPARE(foreign.status, 201);
    const QString sourceId = source.json().value(QStringLiteral("_id")).toString();

    // Someone with write access to the database file copies one sealed password into other rows,
    // of the same owner and of another: it must not come out there.
    ServerDatabase db(m_backend.databasePath(), ServerDatabase::Access::Writable);
    // The value stays in a QVariant from reading to writing, so the bytes put into the other rows
    // are the stored ones, with no conversion to text in between.
    const QVariant sealed = db.value("SELECT password_sealed FROM hosts WHERE id = ?", {sourceId});
    QVERIFY(sealed.isValid());
    for (const ApiReply* target : {&sibling, &foreign}) {
        const QString id = target->json().value(QStringLiteral("_id")).toString();
        QCOMPARE(db.run("UPDATE hosts SET password_sealed = ? WHERE id = ?", {sealed, id}), 1);
        // Each row is read with its rightful owner's token. With the wrong one the request would
        // be refused for access, and the test would never reach the opening of the password.
        // Comparing addresses tells which of the two hosts is at hand.
        m_api->setToken(target == &sibling ? owner.token : other.token);
        const ApiReply moved = m_api->get(QStringLiteral("/host/hostpersonal/") + id);
        // The failure is reported as a general server error: the answer gives neither the foreign
        // password nor a hint about why the row would not open.
        QCOMPARE(moved.status, 500);
        QCOMPARE(moved.msg(), QStringLiteral("Error interno del servidor"));
        QVERIFY(!moved.body.contains("Source-Pw-71"));
    }
    // The row it came from still opens.
    m_api->setToken(owner.token);
    const ApiReply original = m_api->get(QStringLiteral("/host/hostpersonal/") + sourceId);
    QCOMPARE(original.status, 200);
    QCOMPARE(original.json().value(QStringLiteral("password")).toString(), QStringLiteral("Source-Pw-71"));
}

// Alternates changes with listings, so that an answer kept from before a change would be caught at
// the next comparison. Changes come both through the server and straight into the database.
void ServerHostsTest::listingFollowsEveryChange()
{
    const TestAccount owner = account(QStringLiteral("Rosa"));
    const TestAccount neighbour = account(QStringLiteral("Saul"));
    QVERIFY(!owner.id.isEmpty() && !neighbour.id.isEmpty());
    m_api->setToken(neighbour.token);
    QCOMPARE(m_api->post(QStringLiteral("/host"), hostBody(neighbour.id, QStringLiteral("vecino"), QStringLiteral("n")))
                 .status,
             201);
    // Taken before the owner does anything and compared at the very end, to show that changes in
    // one account do not leak into the listing of another.
    const QJsonObject neighbourList = m_api->get(QStringLiteral("/host/listar/") + neighbour.id).json();
    m_api->setToken(owner.token);
    // Gives the listing as "name/password" texts in the order received. A failed request becomes
    // an entry such as "HTTP 500"; otherwise it would look like an empty listing and pass where
    // none is expected. It uses the client's current token, which must be the owner's.
    const auto names = [&] {
        const ApiReply listed = m_api->get(QStringLiteral("/host/listar/") + owner.id);
        QStringList found;
        for (const QJsonValue& host : listed.json().value(QStringLiteral("conexiones")).toArray()) {
            const QJsonObject object = host.toObject();
            found << object.value(QStringLiteral("nombre")).toString() + QLatin1Char('/') +
                         object.value(QStringLiteral("password")).toString();
        }
        return listed.status == 200 ? found : QStringList{QStringLiteral("HTTP %1").arg(listed.status)};
    };

    QCOMPARE(names(), QStringList());
    const QString first =
        m_api->post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("uno"), QStringLiteral("p1")))
            .json()
            .value(QStringLiteral("_id"))
            .toString();
    QCOMPARE(names(), QStringList{"uno/p1"});
    // The same question again with nothing changed in between: the repeat must agree with the
    // first answer, and the creation that follows must still show up after it.
    QCOMPARE(names(), QStringList{"uno/p1"});
    const QString second =
        m_api->post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("dos"), QStringLiteral("p2")))
            .json()
            .value(QStringLiteral("_id"))
            .toString();
    QCOMPARE(names(), (QStringList{"uno/p1", "dos/p2"}));
    QCOMPARE(
        m_api->put(QStringLiteral("/host/") + first, hostForm(QStringLiteral("uno-b"), QStringLiteral("p1b"), "22"))
            .status,
        200);
    // The changed host keeps its place in front of the newer one, so the order does not follow the
    // last change.
    QCOMPARE(names(), (QStringList{"uno-b/p1b", "dos/p2"}));

    // Written beside the server, as another server process on the same database would.
    ServerDatabase db(m_backend.databasePath(), ServerDatabase::Access::Writable);
    QVERIFY(db.isOpen());
    // This write sends no request to the server, which therefore has to notice the change from the
    // database itself. The row count of 1 makes sure that something was really changed before the
    // listing is judged.
    QCOMPARE(db.run("UPDATE hosts SET nombre = ? WHERE id = ?", {QStringLiteral("de-fuera"), second}), 1);
    QCOMPARE(names(), (QStringList{"uno-b/p1b", "de-fuera/p2"}));
    QCOMPARE(db.run("DELETE FROM hosts WHERE id = ?", {first}), 1);
    QCOMPARE(names(), QStringList{"de-fuera/p2"});

    QCOMPARE(m_api->remove(QStringLiteral("/host/") + second).status, 200);
    QCOMPARE(names(), QStringList());
    m_api->setToken(neighbour.token);
    QCOMPARE(m_api->get(QStringLiteral("/host/listar/") + neighbour.id).json(), neighbourList);
}

// Sends quotes, comment marks and wildcards through name, user and password, then through the ids
// in paths. If any of it were read as SQL, texts would come back altered, or rows and tables would
// be missing at the end.
void ServerHostsTest::sqlLookingTextIsKeptLiterally()
{
    const TestAccount owner = account(QStringLiteral("Lalo"));
    QVERIFY(!owner.id.isEmpty());
    m_api->setToken(owner.token);
    const QStringList texts{QStringLiteral("x'); DROP TABLE hosts; --"), QStringLiteral("\" OR 1=1 --"),
                            QStringLiteral("'; DELETE FROM users WHERE '1'='1"), QStringLiteral("%_\\'\"`;")};
    QStringList ids;
    for (const QString& text : texts) {
        QJsonObject body = hostBody(owner.id, text, text);
        // hostBody sets a fixed user, so it is replaced to carry the text through that column too.
        body[QStringLiteral("usuario")] = text;
        const ApiReply created = m_api->post(QStringLiteral("/host"), body);
        QCOMPARE(created.status, 201);
        ids << created.json().value(QStringLiteral("_id")).toString();
    }
    // ids and texts were filled in the same order, so one index joins a host to the text it must
    // return.
    for (int i = 0; i < texts.size(); ++i) {
        const QJsonObject host = m_api->get(QStringLiteral("/host/hostpersonal/") + ids[i]).json();
        QCOMPARE(host.value(QStringLiteral("nombre")).toString(), texts[i]);
        QCOMPARE(host.value(QStringLiteral("usuario")).toString(), texts[i]);
        QCOMPARE(host.value(QStringLiteral("password")).toString(), texts[i]);
    }
    // Ids that look like SQL find nothing and widen nothing.
    QCOMPARE(m_api->get(QStringLiteral("/host/hostpersonal/x'%20OR%20'1'='1")).status, 404);
    // Appending the quote to a real account id makes an id that is no longer the token's, so the
    // listing is refused. A condition widened to be true everywhere would have answered 200.
    QCOMPARE(m_api->get(QStringLiteral("/host/listar/") + owner.id + QStringLiteral("'%20OR%20'1'='1")).status, 403);
    QCOMPARE(m_api->remove(QStringLiteral("/host/1'%20OR%20'1'='1")).status, 404);

    const ApiReply listed = m_api->get(QStringLiteral("/host/listar/") + owner.id);
    // The four hosts are still there, so the deletion tried just before removed none of them.
    QCOMPARE(listed.json().value(QStringLiteral("total")).toInt(), texts.size());
    ServerDatabase db(m_backend.databasePath());
    QVERIFY(db.count("users") > 0);
    // Not an exact count, because hosts of other tests share this table.
    QVERIFY(db.count("hosts") >= texts.size());
}

void ServerHostsTest::fiftyClientsCreateAtOnce()
{
    const TestAccount owner = account(QStringLiteral("Mara"));
    QVERIFY(!owner.id.isEmpty());
    constexpr int clients = 50;

    // One network stack per client, so the requests really arrive side by side on their own
    // connections rather than queued on a shared one.
    std::vector<std::unique_ptr<ApiClient>> apis;
    std::vector<QNetworkReply*> replies;
    for (int i = 0; i < clients; ++i) {
        apis.push_back(std::make_unique<ApiClient>(m_backend.baseUrl()));
        apis.back()->setToken(owner.token);
    }
    // A separate loop, so that building clients does not space the requests out. startPost hands
    // back a reply to wait for later, which lets the next request leave before the earlier ones
    // are answered.
    for (int i = 0; i < clients; ++i) {
        replies.push_back(apis[i]->startPost(
            QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("node-%1").arg(i, 2, 10, QLatin1Char('0')),
                                              QStringLiteral("pw-%1").arg(i))));
    }
    QSet<QString> createdIds;
    for (QNetworkReply* reply : replies) {
        const ApiReply answer = ApiClient::wait(reply);
        QCOMPARE(answer.status, 201);
        createdIds.insert(answer.json().value(QStringLiteral("_id")).toString());
    }
    // A set drops duplicates, so fifty entries mean that no id was given out twice.
    QCOMPARE(createdIds.size(), clients);

    m_api->setToken(owner.token);
    const ApiReply listed = m_api->get(QStringLiteral("/host/listar/") + owner.id);
    QCOMPARE(listed.json().value(QStringLiteral("total")).toInt(), clients);
    QMap<QString, int> names;
    QSet<QString> listedIds;
    for (const QJsonValue& value : listed.json().value(QStringLiteral("conexiones")).toArray()) {
        const QJsonObject host = value.toObject();
        ++names[host.value(QStringLiteral("nombre")).toString()];
        listedIds.insert(host.value(QStringLiteral("_id")).toString());
        // Ties name and password together: "node-07" without its first five characters is "07",
        // read as 7, so the password must be "pw-7". Requests whose fields got mixed up while
        // running side by side would fail here.
        const int n = host.value(QStringLiteral("nombre")).toString().mid(5).toInt();
        QCOMPARE(host.value(QStringLiteral("password")).toString(), QStringLiteral("pw-%1").arg(n));
    }
    QCOMPARE(listedIds, createdIds);
    QCOMPARE(names.size(), clients);
    for (int i = 0; i < clients; ++i) {
        // value() gives 0 for an unknown name, so a missing host fails just as a doubled one does.
        QCOMPARE(names.value(QStringLiteral("node-%1").arg(i, 2, 10, QLatin1Char('0'))), 1);
    }
}

// Leaving the key out, null and an empty list all mean that no methods are set. In refused rows
// the last column is not used, since the test then expects no host at all.
void ServerHostsTest::signInMethodsOnCreate_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("kept");

    // `sent` is the JSON value of "metodosAuth" in the body; empty leaves the key out.
    QTest::newRow("left out, as older clients do") << QByteArray() << 201 << QStringList();
    QTest::newRow("null") << QByteArray("null") << 201 << QStringList();
    QTest::newRow("empty list") << QByteArray("[]") << 201 << QStringList();
    QTest::newRow("key alone") << QByteArray(R"(["publickey"])") << 201 << QStringList{"publickey"};
    // This order is neither alphabetical nor that of another row, so an answer that sorted the
    // methods would fail.
    QTest::newRow("all three, order kept") << QByteArray(R"(["keyboard-interactive","password","publickey"])") << 201
                                           << QStringList{"keyboard-interactive", "password", "publickey"};
    QTest::newRow("unknown method") << QByteArray(R"(["gssapi-with-mic"])") << 400 << QStringList();
    // Names are compared with their case: "PublicKey" is refused although "publickey" is known.
    QTest::newRow("other case") << QByteArray(R"(["PublicKey"])") << 400 << QStringList();
    QTest::newRow("repeated") << QByteArray(R"(["publickey","password","publickey"])") << 400 << QStringList();
    QTest::newRow("four") << QByteArray(R"(["publickey","password","keyboard-interactive","none"])") << 400
                          << QStringList();
    QTest::newRow("a text, not a list") << QByteArray(R"("publickey")") << 400 << QStringList();
    QTest::newRow("a number in the list") << QByteArray(R"(["publickey",7])") << 400 << QStringList();
    QTest::newRow("an object") << QByteArray(R"({"publickey":true})") << 400 << QStringList();
}

void ServerHostsTest::signInMethodsOnCreate()
{
    QFETCH(QByteArray, sent);
    QFETCH(int, status);
    QFETCH(QStringList, kept);

    const TestAccount owner = account(QStringLiteral("Olga"));
    QVERIFY(!owner.id.isEmpty());
    m_api->setToken(owner.token);
    QJsonObject body = hostBody(owner.id, QStringLiteral("metodos"), QStringLiteral("pw"));
    if (!sent.isEmpty())
        body.insert(QStringLiteral("metodosAuth"), jsonValue(sent));

    const ApiReply created = m_api->post(QStringLiteral("/host"), body);
    QCOMPARE(created.status, status);
    // Read before the outcome is examined, because both branches need it: a refused creation must
    // leave the new account with no host, and an accepted one with exactly one.
    const ApiReply listed = m_api->get(QStringLiteral("/host/listar/") + owner.id);
    const QJsonArray hosts = listed.json().value(QStringLiteral("conexiones")).toArray();
    if (status != 201) {
        // The message has to name the offending key in quotes, so a 400 given for some other part
        // of the body does not count.
        QVERIFY2(created.msg().contains(QStringLiteral("\"metodosAuth\"")), qPrintable(created.msg()));
        QCOMPARE(hosts.size(), 0);
        return;
    }
    const QJsonObject host = created.json();
    QCOMPARE(methodsOf(host), methodList(kept));
    const ApiReply one =
        m_api->get(QStringLiteral("/host/hostpersonal/") + host.value(QStringLiteral("_id")).toString());
    QCOMPARE(one.json(), host);
    QCOMPARE(hosts.size(), 1);
    QCOMPARE(hosts.first().toObject(), host);
    // The second listing is the kept answer: the same bytes.
    QCOMPARE(m_api->get(QStringLiteral("/host/listar/") + owner.id).body, listed.body);
}

void ServerHostsTest::signInMethodsOnChange_data()
{
    // Needed because an empty text cannot say by itself whether the field was sent. The first two
    // rows carry the same empty text, yet one keeps the host's methods and the other removes them.
    QTest::addColumn<bool>("field");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("kept");

    // Every host starts with ["keyboard-interactive"]. A form without the field comes from a client
    // that knows nothing of methods: the host keeps its own. An empty one takes them away.
    const QStringList before{QStringLiteral("keyboard-interactive")};
    QTest::newRow("left out, as older clients do") << false << QString() << 200 << before;
    QTest::newRow("empty text") << true << QString() << 200 << QStringList();
    QTest::newRow("empty list") << true << QStringLiteral("[]") << 200 << QStringList();
    QTest::newRow("key, then password") << true << QStringLiteral(R"(["publickey","password"])") << 200
                                        << QStringList{"publickey", "password"};
    QTest::newRow("unchanged") << true << QStringLiteral(R"(["keyboard-interactive"])") << 200 << before;
    // In refused rows the last column repeats the starting methods, as the host must come out with
    // what it had.
    QTest::newRow("not JSON") << true << QStringLiteral("publickey") << 400 << before;
    QTest::newRow("unknown method") << true << QStringLiteral(R"(["hostbased"])") << 400 << before;
    QTest::newRow("repeated") << true << QStringLiteral(R"(["password","password"])") << 400 << before;
    QTest::newRow("a text, not a list") << true << QStringLiteral(R"("password")") << 400 << before;
}

// Changes the name and the password in the same form as the methods, so a refusal that had already
// stored part of the form would be seen in the name.
void ServerHostsTest::signInMethodsOnChange()
{
    QFETCH(bool, field);
    QFETCH(QString, sent);
    QFETCH(int, status);
    QFETCH(QStringList, kept);

    const TestAccount owner = account(QStringLiteral("Pia"));
    QVERIFY(!owner.id.isEmpty());
    m_api->setToken(owner.token);
    QJsonObject body = hostBody(owner.id, QStringLiteral("cambio"), QStringLiteral("pw"));
    body.insert(QStringLiteral("metodosAuth"), QJsonArray{QStringLiteral("keyboard-interactive")});
    const ApiReply created = m_api->post(QStringLiteral("/host"), body);
    QCOMPARE(created.status, 201);
    const QString id = created.json().value(QStringLiteral("_id")).toString();
    // Listed once before the change, so a stale kept answer would show.
    QCOMPARE(m_api->get(QStringLiteral("/host/listar/") + owner.id).status, 200);

    ApiClient::Fields form = hostForm(QStringLiteral("cambio-2"), QStringLiteral("pw2"), QStringLiteral("22"));
    if (field)
        form.append({QStringLiteral("metodosAuth"), sent});
    const ApiReply changed = m_api->put(QStringLiteral("/host/") + id, form);
    QCOMPARE(changed.status, status);
    // The answer to a change holds the host under "conexion", unlike the answer to a creation,
    // which is the host itself.
    if (status == 200)
        QCOMPARE(methodsOf(changed.json().value(QStringLiteral("conexion")).toObject()), methodList(kept));
    else
        QVERIFY2(changed.msg().contains(QStringLiteral("\"metodosAuth\"")), qPrintable(changed.msg()));

    const QJsonObject one = m_api->get(QStringLiteral("/host/hostpersonal/") + id).json();
    QCOMPARE(methodsOf(one), methodList(kept));
    // A refused change changes nothing else either.
    QCOMPARE(one.value(QStringLiteral("nombre")).toString(),
             status == 200 ? QStringLiteral("cambio-2") : QStringLiteral("cambio"));
    const QJsonArray hosts =
        m_api->get(QStringLiteral("/host/listar/") + owner.id).json().value(QStringLiteral("conexiones")).toArray();
    QCOMPARE(hosts.size(), 1);
    // The listing, asked for once before the change, must now agree with the single read.
    QCOMPARE(hosts.first().toObject(), one);
}

// Like the methods, the chain may be left out, which keeps it, or sent as an empty list, which
// removes it. The refused rows cover the form of the list and its ids, and a chain of nine.
void ServerHostsTest::jumpChain_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<int>("status");

    // `sent` is the form's "saltos" on a change of a host created through [first, second];
    // "<ids>" stands for those two ids in reverse order.
    QTest::newRow("left out, as older clients do") << QString() << 200;
    QTest::newRow("empty list: a direct connection") << QStringLiteral("[]") << 200;
    QTest::newRow("reordered") << QStringLiteral("<ids>") << 200;
    QTest::newRow("repeated") << QStringLiteral(R"(["a1","a1"])") << 400;
    QTest::newRow("not an id") << QStringLiteral(R"(["a,b"])") << 400;
    QTest::newRow("empty id") << QStringLiteral(R"([""])") << 400;
    QTest::newRow("nine hops") << QStringLiteral(R"(["a","b","c","d","e","f","g","h","i"])") << 400;
    QTest::newRow("a text, not a list") << QStringLiteral(R"("a1")") << 400;
}

void ServerHostsTest::jumpChain()
{
    QFETCH(QString, sent);
    QFETCH(int, status);

    const TestAccount owner = account(QStringLiteral("Saltos"));
    QVERIFY(!owner.id.isEmpty());
    m_api->setToken(owner.token);
    // Real hosts of the same owner, created first because the chain is made of their ids.
    QStringList hops;
    for (const QString& name : {QStringLiteral("bastion-1"), QStringLiteral("bastion-2")}) {
        const ApiReply hop = m_api->post(QStringLiteral("/host"), hostBody(owner.id, name, QStringLiteral("pw")));
        QCOMPARE(hop.status, 201);
        QVERIFY(!hop.json().contains(QStringLiteral("saltos")));
        hops.append(hop.json().value(QStringLiteral("_id")).toString());
    }
    QJsonObject body = hostBody(owner.id, QStringLiteral("interno"), QStringLiteral("pw"));
    body.insert(QStringLiteral("saltos"), QJsonArray::fromStringList(hops));
    const ApiReply created = m_api->post(QStringLiteral("/host"), body);
    QCOMPARE(created.status, 201);
    // The order has to survive, since it is the order in which the hops are given; the "reordered"
    // row depends on that difference.
    QCOMPARE(created.json().value(QStringLiteral("saltos")), QJsonValue(QJsonArray::fromStringList(hops)));
    const QString id = created.json().value(QStringLiteral("_id")).toString();

    ApiClient::Fields form = hostForm(QStringLiteral("interno"), QStringLiteral("pw"), QStringLiteral("22"));
    const QStringList reversed{hops.at(1), hops.at(0)};
    if (!sent.isEmpty()) {
        // toJson() writes the list indented over several lines, so this row also sends white space
        // inside the field.
        form.append({QStringLiteral("saltos"),
                     sent == QStringLiteral("<ids>")
                         ? QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(reversed)).toJson())
                         : sent});
    }
    const ApiReply changed = m_api->put(QStringLiteral("/host/") + id, form);
    QCOMPARE(changed.status, status);
    if (status != 200)
        QVERIFY2(changed.msg().contains(QStringLiteral("\"saltos\"")), qPrintable(changed.msg()));
    // A refused change and a form without the field both leave the original two hops. "[]" leaves
    // none, and the remaining accepted row gives the reversed pair.
    const QStringList expected =
        status != 200 || sent.isEmpty() ? hops : (sent == QStringLiteral("[]") ? QStringList() : reversed);

    const QJsonArray hosts =
        m_api->get(QStringLiteral("/host/listar/") + owner.id).json().value(QStringLiteral("conexiones")).toArray();
    QCOMPARE(hosts.size(), 3);
    // The two hops were created first and the listing keeps that order, so the host with the chain
    // is the third of three.
    const QJsonObject listed = hosts.at(2).toObject();
    // A missing key and an empty list both read as an empty array in the next comparison, so the
    // presence of the key is checked on its own: without hops it must be absent.
    QCOMPARE(listed.contains(QStringLiteral("saltos")), !expected.isEmpty());
    QCOMPARE(listed.value(QStringLiteral("saltos")).toArray(), QJsonArray::fromStringList(expected));
    QCOMPARE(m_api->get(QStringLiteral("/host/hostpersonal/") + id).json(), listed);
}

void ServerHostsTest::hostsFromBeforeMethodsAnswerAsBefore()
{
    // A database of the server before hosts had sign-in methods: the same rows, without the column.
    BackendProcess backend;
    // Its own server, because the test stops it and takes its schema apart, which the shared one
    // could not survive.
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    ApiClient api(backend.baseUrl());
    QString problem;
    const TestAccount owner =
        TestAccount::create(api, backend, QStringLiteral("Rut"), QStringLiteral("rut@example.com"), true, &problem);
    QVERIFY2(!owner.id.isEmpty(), qPrintable(problem));
    api.setToken(owner.token);
    const ApiReply created =
        api.post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("viejo"), QStringLiteral("pw-viejo")));
    QCOMPARE(created.status, 201);
    // The server must have ended normally before its tables are altered underneath it. The block
    // that follows limits the life of the direct connection, so it is gone before the server
    // starts again.
    QCOMPARE(backend.stop(), 0);
    {
        ServerDatabase db(backend.databasePath(), ServerDatabase::Access::Writable);
        QVERIFY(db.isOpen());
        // Changing a table has no meaningful number of changed rows, so the check asks for a
        // result that is not negative instead of a count.
        QVERIFY(db.run("ALTER TABLE hosts DROP COLUMN metodos_auth") >= 0);
        QVERIFY(db.run("ALTER TABLE hosts DROP COLUMN saltos") >= 0);
        // Nor anything of the steps after that one.
        QVERIFY(db.run("DROP TABLE request_keys") >= 0);
        QVERIFY(db.run("DROP TABLE vault_keys") >= 0);
        // The schema version is recorded in a table on PostgreSQL and in the file's user_version
        // on SQLite. Turning it back to 4 makes the server apply the later steps again; with the
        // newer number it would take the stripped tables for current ones.
        if (backend.databasePath().startsWith(QStringLiteral("postgresql://")))
            QCOMPARE(db.run("UPDATE schema_version SET version = 4"), 1);
        else
            QVERIFY(db.run("PRAGMA user_version = 4") >= 0);
    }

    // The server brings the database up to date on start; the old host answers as it did.
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    // A new client, since the address is read again after the restart. The token is the one issued
    // before it, so the session has to survive both the restart and the upgrade.
    ApiClient upgraded(backend.baseUrl());
    upgraded.setToken(owner.token);
    const QString id = created.json().value(QStringLiteral("_id")).toString();
    const QJsonObject old = upgraded.get(QStringLiteral("/host/hostpersonal/") + id).json();
    // Compared with the answer given before the columns were dropped, so bringing the schema up to
    // date must not alter the host, its password or its version.
    QCOMPARE(old, created.json());
    QVERIFY(!old.contains(QStringLiteral("metodosAuth")));

    // And it can take methods from now on.
    ApiClient::Fields form = hostForm(QStringLiteral("viejo"), QStringLiteral("pw-viejo"), QStringLiteral("22"));
    form.append({QStringLiteral("metodosAuth"), QStringLiteral(R"(["publickey"])")});
    // Storing a method shows that the upgrade really put the column back; the old host's unchanged
    // answer alone would not prove that.
    QCOMPARE(upgraded.put(QStringLiteral("/host/") + id, form).status, 200);
    const QJsonArray hosts =
        upgraded.get(QStringLiteral("/host/listar/") + owner.id).json().value(QStringLiteral("conexiones")).toArray();
    QCOMPARE(hosts.size(), 1);
    QCOMPARE(methodsOf(hosts.first().toObject()), QJsonValue(QJsonArray{QStringLiteral("publickey")}));
}

// Runs the tests with an event loop for the network but without a graphical platform. The moc file
// is included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(ServerHostsTest)
#include "tst_server_hosts.moc"
