// Accounts over real HTTP: registration, codes from the outbox, verification, sign-in, token
// checks, and the rules around codes and tokens. Also proves that the server log never carries a
// password, a code, a token or a host password, and that neither the log nor the database holds
// an account password, a code or a token in a readable form.

#include "ApiClient.h"
#include "BackendProcess.h"
#include "SecretLedger.h"
#include "TestAccount.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QThread>

namespace {

// Checks the shape only: 2024-05-01T09:30:00.125Z matches, while a stamp without the three
// decimals or without the Z does not.
const QRegularExpression isoUtcMillis(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}Z$"));

// As sets, two key lists compare without regard to order, and a missing key fails the comparison
// just as an extra one does.
QSet<QString> keysOf(const QJsonObject& object)
{
    const QStringList keys = object.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

// The address is a QJsonValue and not a QString so that a caller can pass a null one, which goes
// out as JSON null instead of an empty string.
QJsonObject verifyBody(const QString& code, const QJsonValue& correo)
{
    return {{QStringLiteral("codigoVerificacion"), code}, {QStringLiteral("correo"), correo}};
}

QJsonObject loginBody(const QString& correo, const QString& password)
{
    return {{QStringLiteral("correo"), correo}, {QStringLiteral("password"), password}};
}

} // namespace

// Each test starts a BackendProcess of its own, so options such as a one-second lifetime stay
// within that test; verificationRefusals starts one per data row. The check for secrets comes last
// in each test, while its backend still exists. The QVERIFY and QCOMPARE macros return from the
// test on failure, so a test that fails earlier does not get that far.
class ServerAccountsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wholeAccountFlow();
    // Qt Test takes the rows for a test from the slot of the same name with _data added, so the
    // two must be renamed together.
    void verificationRefusals_data();
    void verificationRefusals();
    void verifyWithoutAddressUsesTheSession();
    void codesExpire();
    void resendHasACooldown();
    void tokensExpire();
};

void ServerAccountsTest::wholeAccountFlow()
{
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    ApiClient api(backend.baseUrl());
    const QString password = QStringLiteral("S3creta#Larga!");
    QStringList secrets{password};

    // Registration: active, not verified, no role yet, signed in at once.
    const ApiReply registered =
        api.post(QStringLiteral("/usuarios"), {{QStringLiteral("nombre"), QStringLiteral("Ana Pérez")},
                                               {QStringLiteral("correo"), QStringLiteral(" Ana@Example.COM ")},
                                               {QStringLiteral("password"), password}});
    QCOMPARE(registered.status, 201);
    const QJsonObject usuario = registered.json().value(QStringLiteral("usuario")).toObject();
    QCOMPARE(keysOf(usuario),
             (QSet<QString>{QStringLiteral("rol"), QStringLiteral("estado"), QStringLiteral("_id"),
                            QStringLiteral("nombre"), QStringLiteral("verificado"), QStringLiteral("correo"),
                            QStringLiteral("fechaCreacion"), QStringLiteral("__v")}));
    QCOMPARE(usuario.value(QStringLiteral("rol")).toString(), QString());
    QCOMPARE(usuario.value(QStringLiteral("estado")).toBool(), true);
    QCOMPARE(usuario.value(QStringLiteral("verificado")).toBool(), false);
    QCOMPARE(usuario.value(QStringLiteral("nombre")).toString(), QStringLiteral("Ana Pérez"));
    QCOMPARE(usuario.value(QStringLiteral("correo")).toString(), QStringLiteral("ana@example.com"));
    QVERIFY(isoUtcMillis.match(usuario.value(QStringLiteral("fechaCreacion")).toString()).hasMatch());
    QVERIFY(usuario.value(QStringLiteral("__v")).isDouble());
    const QString id = usuario.value(QStringLiteral("_id")).toString();
    QVERIFY(!id.isEmpty());
    const QString firstToken = registered.json().value(QStringLiteral("token")).toString();
    QVERIFY(firstToken.size() >= 32);
    secrets << firstToken;

    // The same address again, in other letters' case, is taken.
    const ApiReply again =
        api.post(QStringLiteral("/usuarios"), {{QStringLiteral("nombre"), QStringLiteral("Otra")},
                                               {QStringLiteral("correo"), QStringLiteral("ANA@example.com")},
                                               {QStringLiteral("password"), QStringLiteral("Otra#Clave9")}});
    QCOMPARE(again.status, 409);
    QVERIFY(!again.msg().isEmpty());

    // One mail with a six-digit code, readable by the server's user only.
    QCOMPARE(backend.messageCount(QStringLiteral("ana@example.com")), 1);
    const QString code = backend.latestCode(QStringLiteral("ana@example.com"));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{6}$")).match(code).hasMatch());
    secrets << code;

    // The registration token works, and the token check hands out a different one.
    api.setToken(firstToken);
    const ApiReply checked = api.get(QStringLiteral("/auth"));
    QCOMPARE(checked.status, 200);
    const QString renewed = checked.json().value(QStringLiteral("token")).toString();
    QVERIFY(!renewed.isEmpty());
    QVERIFY(renewed != firstToken);
    QCOMPARE(checked.json().value(QStringLiteral("usuario")).toObject().value(QStringLiteral("_id")).toString(), id);
    secrets << renewed;

    // Sign-in of the unverified account answers with "verificado" false, and with no session: the
    // code comes first.
    api.setToken(QString());
    const ApiReply unverified =
        api.post(QStringLiteral("/auth/login"), loginBody(QStringLiteral("ana@example.com"), password));
    QCOMPARE(unverified.status, 200);
    QCOMPARE(unverified.json().value(QStringLiteral("usuario")).toObject().value(QStringLiteral("verificado")).toBool(),
             false);
    QCOMPARE(unverified.json().value(QStringLiteral("token")), QJsonValue(QString()));

    // A new code replaces the first one.
    QCOMPARE(
        api.post(QStringLiteral("/usuarios/resend"), {{QStringLiteral("correo"), QStringLiteral("ana@example.com")}})
            .status,
        200);
    QCOMPARE(backend.messageCount(QStringLiteral("ana@example.com")), 2);
    const QString secondCode = backend.latestCode(QStringLiteral("ana@example.com"));
    secrets << secondCode;
    if (secondCode != code) {
        const ApiReply stale =
            api.post(QStringLiteral("/usuarios/verify"), verifyBody(code, QStringLiteral("ana@example.com")));
        QCOMPARE(stale.status, 400);
        QVERIFY(!stale.msg().isEmpty());
    }

    const ApiReply verified =
        api.post(QStringLiteral("/usuarios/verify"), verifyBody(secondCode, QStringLiteral("ana@example.com")));
    QCOMPARE(verified.status, 200);
    const QJsonObject verifiedUser = verified.json().value(QStringLiteral("usuario")).toObject();
    QCOMPARE(verifiedUser.value(QStringLiteral("verificado")).toBool(), true);
    QCOMPARE(verifiedUser.value(QStringLiteral("_id")).toString(), id);
    const QString verifiedToken = verified.json().value(QStringLiteral("token")).toString();
    QVERIFY(!verifiedToken.isEmpty());
    secrets << verifiedToken;

    // A used code does not work twice.
    QCOMPARE(
        api.post(QStringLiteral("/usuarios/verify"), verifyBody(secondCode, QStringLiteral("ana@example.com"))).status,
        400);

    const ApiReply signedIn =
        api.post(QStringLiteral("/auth/login"), loginBody(QStringLiteral("ANA@example.com"), password));
    QCOMPARE(signedIn.status, 200);
    QCOMPARE(signedIn.json().value(QStringLiteral("usuario")).toObject().value(QStringLiteral("verificado")).toBool(),
             true);
    const QString sessionToken = signedIn.json().value(QStringLiteral("token")).toString();
    secrets << sessionToken;

    // Wrong password and unknown address are refused alike.
    const ApiReply wrongPassword = api.post(
        QStringLiteral("/auth/login"), loginBody(QStringLiteral("ana@example.com"), password + QStringLiteral("x")));
    const ApiReply unknown =
        api.post(QStringLiteral("/auth/login"), loginBody(QStringLiteral("nadie@example.com"), password));
    QCOMPARE(wrongPassword.status, 400);
    QCOMPARE(unknown.status, 400);
    QVERIFY(!wrongPassword.msg().isEmpty());
    QCOMPARE(unknown.msg(), wrongPassword.msg());

    // Token check refusals.
    api.setToken(QString());
    const ApiReply noToken = api.get(QStringLiteral("/auth"));
    QCOMPARE(noToken.status, 401);
    QVERIFY(!noToken.msg().isEmpty());
    api.setToken(sessionToken + QStringLiteral("0"));
    QCOMPARE(api.get(QStringLiteral("/auth")).status, 401);

    // A host with a password, so the log check below covers host passwords too.
    api.setToken(sessionToken);
    const QString hostPassword = QStringLiteral("host-pw-!7734");
    secrets << hostPassword;
    const ApiReply host =
        api.post(QStringLiteral("/host"), {{QStringLiteral("nombre"), QStringLiteral("web")},
                                           {QStringLiteral("usuario"), QStringLiteral("deploy")},
                                           {QStringLiteral("owner"), id},
                                           {QStringLiteral("direccionip"), QStringLiteral("10.1.2.3")},
                                           {QStringLiteral("port"), 22},
                                           {QStringLiteral("password"), hostPassword},
                                           {QStringLiteral("img"), QStringLiteral("assets/icons/server.svg")}});
    QCOMPARE(host.status, 201);
    const QString changedPassword = QStringLiteral("changed-pw-5521");
    secrets << changedPassword;
    QCOMPARE(api.put(QStringLiteral("/host/") + host.json().value(QStringLiteral("_id")).toString(),
                     {{QStringLiteral("nombre"), QStringLiteral("web")},
                      {QStringLiteral("usuario"), QStringLiteral("deploy")},
                      {QStringLiteral("direccionip"), QStringLiteral("10.1.2.3")},
                      {QStringLiteral("password"), changedPassword},
                      {QStringLiteral("port"), QStringLiteral("22")},
                      {QStringLiteral("img"), QStringLiteral("assets/icons/server.svg")}})
                 .status,
             200);

    // The outbox is the server user's alone.
    const QFileInfo outbox(backend.outboxPath());
    QCOMPARE(outbox.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());

    const QString log = backend.log();
    QVERIFY(log.contains(QStringLiteral("POST /usuarios/verify 200")));
    for (const QString& secret : std::as_const(secrets)) {
        QVERIFY2(!secret.isEmpty(), "a secret to look for is empty");
        QVERIFY2(!log.contains(secret), qPrintable(QStringLiteral("the log carries a secret: ") + secret));
    }
    for (const QString& secret : std::as_const(secrets)) {
        SecretLedger::remember(secret);
    }
    SSHDESK_VERIFY_NO_SECRETS(backend);
}

// The bodies are JSON text and not objects so that a row can hold wrong types, such as the code as
// a number, which verifyBody cannot build. The real code is not known when the rows are made, so
// verificationRefusals puts it in later.
void ServerAccountsTest::verificationRefusals_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    // CODE stands for the account's real code, MAIL for its address.
    QTest::newRow("five digits") << QByteArray("/usuarios/verify")
                                 << QByteArray(R"({"codigoVerificacion":"12345","correo":"MAIL"})") << 400;
    QTest::newRow("letters") << QByteArray("/usuarios/verify")
                             << QByteArray(R"({"codigoVerificacion":"12a456","correo":"MAIL"})") << 400;
    QTest::newRow("code as a number") << QByteArray("/usuarios/verify")
                                      << QByteArray(R"({"codigoVerificacion":123456,"correo":"MAIL"})") << 400;
    QTest::newRow("no code") << QByteArray("/usuarios/verify") << QByteArray(R"({"correo":"MAIL"})") << 400;
    // The code is right, but with no address and no token nothing says whose it is. The same body
    // sent with a session succeeds in verifyWithoutAddressUsesTheSession.
    QTest::newRow("null address, no session")
        << QByteArray("/usuarios/verify") << QByteArray(R"({"codigoVerificacion":"CODE","correo":null})") << 400;
    // The code is in force for another address, so a server that looked it up without the address
    // would verify the wrong account here.
    QTest::newRow("unknown address") << QByteArray("/usuarios/verify")
                                     << QByteArray(R"({"codigoVerificacion":"CODE","correo":"otro@example.com"})")
                                     << 404;
    QTest::newRow("resend, unknown address")
        << QByteArray("/usuarios/resend") << QByteArray(R"({"correo":"otro@example.com"})") << 404;
    QTest::newRow("resend, address not text") << QByteArray("/usuarios/resend") << QByteArray(R"({"correo":7})") << 400;
}

void ServerAccountsTest::verificationRefusals()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    ApiClient api(backend.baseUrl());
    QString problem;
    // Made unverified, because create() would otherwise use up the code that the rows and the
    // final check need.
    const TestAccount account =
        TestAccount::create(api, backend, QStringLiteral("Caro"), QStringLiteral("caro@example.com"), false, &problem);
    QVERIFY2(!account.id.isEmpty(), qPrintable(problem));
    const QString code = backend.latestCode(account.correo);
    body.replace("CODE", code.toUtf8()).replace("MAIL", account.correo.toUtf8());

    const ApiReply refused = api.postRaw(QString::fromUtf8(path), body);
    QCOMPARE(refused.status, status);
    QVERIFY(!refused.msg().isEmpty());

    // The refusal used up nothing that matters: the real code still verifies the account.
    const ApiReply verified = api.post(QStringLiteral("/usuarios/verify"), verifyBody(code, account.correo));
    QCOMPARE(verified.status, 200);
    SSHDESK_VERIFY_NO_SECRETS(backend);
}

void ServerAccountsTest::verifyWithoutAddressUsesTheSession()
{
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    ApiClient api(backend.baseUrl());
    QString problem;
    const TestAccount account =
        TestAccount::create(api, backend, QStringLiteral("Dani"), QStringLiteral("dani@example.com"), false, &problem);
    QVERIFY2(!account.id.isEmpty(), qPrintable(problem));

    // The desktop client sends "correo": null when it has no stored address; the session it was
    // given at registration then names the account.
    api.setToken(account.token);
    // A default QJsonValue is null, so verifyBody sends the key with the value null and does not
    // leave it out.
    const ApiReply verified =
        api.post(QStringLiteral("/usuarios/verify"), verifyBody(backend.latestCode(account.correo), QJsonValue()));
    QCOMPARE(verified.status, 200);
    // The id shows that the account verified is the one that holds the session.
    QCOMPARE(verified.json().value(QStringLiteral("usuario")).toObject().value(QStringLiteral("_id")).toString(),
             account.id);

    // Once verified, there is nothing left to verify or resend.
    QCOMPARE(api.post(QStringLiteral("/usuarios/resend"), {{QStringLiteral("correo"), account.correo}}).status, 400);
    SSHDESK_VERIFY_NO_SECRETS(backend);
}

// Codes live one second here and the test waits one and a half, which leaves half a second of
// margin. The code is the newest one and goes with the right address, so its age is the only
// reason left for the refusal. Raising the lifetime means raising the wait with it.
void ServerAccountsTest::codesExpire()
{
    BackendProcess::Options options;
    options.codeTtlSeconds = 1;
    BackendProcess backend(options);
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    ApiClient api(backend.baseUrl());
    QString problem;
    const TestAccount account =
        TestAccount::create(api, backend, QStringLiteral("Eva"), QStringLiteral("eva@example.com"), false, &problem);
    QVERIFY2(!account.id.isEmpty(), qPrintable(problem));
    QThread::msleep(1500);
    const ApiReply expired =
        api.post(QStringLiteral("/usuarios/verify"), verifyBody(backend.latestCode(account.correo), account.correo));
    QCOMPARE(expired.status, 400);
    QVERIFY(!expired.msg().isEmpty());
    SSHDESK_VERIFY_NO_SECRETS(backend);
}

void ServerAccountsTest::resendHasACooldown()
{
    BackendProcess::Options options;
    // Set here because wholeAccountFlow, with the default options, resends right after registering
    // and expects 200. Sixty seconds is far longer than the test takes, so a slow machine does not
    // let the cooldown run out.
    options.resendCooldownSeconds = 60;
    BackendProcess backend(options);
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    ApiClient api(backend.baseUrl());
    QString problem;
    const TestAccount account =
        TestAccount::create(api, backend, QStringLiteral("Fito"), QStringLiteral("fito@example.com"), false, &problem);
    QVERIFY2(!account.id.isEmpty(), qPrintable(problem));

    // No resend came before this one, so the refusal shows that the mail sent at registration
    // already starts the cooldown.
    const ApiReply tooSoon = api.post(QStringLiteral("/usuarios/resend"), {{QStringLiteral("correo"), account.correo}});
    QCOMPARE(tooSoon.status, 429);
    QVERIFY(!tooSoon.msg().isEmpty());
    // Still the one mail from registration: a refused resend must not send another.
    QCOMPARE(backend.messageCount(account.correo), 1);
    // The refused resend left the first code in force.
    QCOMPARE(
        api.post(QStringLiteral("/usuarios/verify"), verifyBody(backend.latestCode(account.correo), account.correo))
            .status,
        200);
    SSHDESK_VERIFY_NO_SECRETS(backend);
}

void ServerAccountsTest::tokensExpire()
{
    BackendProcess::Options options;
    options.tokenTtlSeconds = 1;
    BackendProcess backend(options);
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    ApiClient api(backend.baseUrl());
    QString problem;
    const TestAccount account =
        TestAccount::create(api, backend, QStringLiteral("Gus"), QStringLiteral("gus@example.com"), false, &problem);
    QVERIFY2(!account.id.isEmpty(), qPrintable(problem));
    api.setToken(account.token);
    // The token has to work first, or the 401 below would not show that it ran out. This request
    // must reach the server within the one-second lifetime, so no slow step belongs between
    // create() and here.
    QCOMPARE(api.get(QStringLiteral("/host/listar/") + account.id).status, 200);
    // Half a second past the lifetime set above.
    QThread::msleep(1500);
    const ApiReply expired = api.get(QStringLiteral("/auth"));
    QCOMPARE(expired.status, 401);
    QVERIFY(!expired.msg().isEmpty());
    SSHDESK_VERIFY_NO_SECRETS(backend);
}

// Sets up a QCoreApplication, so the test needs no display. The .moc file has to be included
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(ServerAccountsTest)
#include "tst_server_accounts.moc"
