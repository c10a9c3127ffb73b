// Guessing over real HTTP: the budget of verification codes per account, sign-in limits per
// account and per client address, the password rules of registration, and the password hasher
// turning requests away (503) rather than holding every worker when it is saturated.

#include "ApiClient.h"
#include "BackendProcess.h"
#include "SecretLedger.h"
#include "ServerDatabase.h"
#include "TestAccount.h"

#include <QDateTime>
#include <QNetworkReply>
#include <QTest>

#include <memory>
#include <vector>

namespace {

QJsonObject verifyBody(const QString& code, const QString& correo)
{
    return {{QStringLiteral("codigoVerificacion"), code}, {QStringLiteral("correo"), correo}};
}

QJsonObject loginBody(const QString& correo, const QString& password)
{
    return {{QStringLiteral("correo"), correo}, {QStringLiteral("password"), password}};
}

QString wrongCodeFor(const QString& code)
{
    return code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

const QString wrongCodeText = QStringLiteral("El código no es correcto");
const QString badLoginText = QStringLiteral("Correo o contraseña incorrectos");

} // namespace

class ServerGuessingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void codeBudgetOutlivesNewCodes();
    void signInIsLimited();
    void registrationPasswordRules_data();
    void registrationPasswordRules();
    void saturatedHasherAnswersBusy();
};

void ServerGuessingTest::codeBudgetOutlivesNewCodes()
{
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    ApiClient api(backend.baseUrl());
    QString problem;
    const TestAccount account =
        TestAccount::create(api, backend, QStringLiteral("Lia"), QStringLiteral("lia@example.com"), false, &problem);
    QVERIFY2(!account.id.isEmpty(), qPrintable(problem));
    auto guessWrong = [&](int times) {
        for (int i = 0; i < times; ++i) {
            const ApiReply refused =
                api.post(QStringLiteral("/usuarios/verify"),
                         verifyBody(wrongCodeFor(backend.latestCode(account.correo)), account.correo));
            if (refused.status != 400 || refused.msg() != wrongCodeText) {
                return false;
            }
        }
        return true;
    };
    auto freshCode = [&] {
        const ApiReply sent =
            api.post(QStringLiteral("/usuarios/resend"), {{QStringLiteral("correo"), account.correo}});
        const QString code = backend.latestCode(account.correo);
        SecretLedger::remember(code);
        return sent.status == 200 ? code : QString();
    };

    // Five wrong codes spread over three codes: a new code does not bring new guesses.
    QVERIFY(guessWrong(2));
    QVERIFY(!freshCode().isEmpty());
    QVERIFY(guessWrong(2));
    QVERIFY(!freshCode().isEmpty());
    QVERIFY(guessWrong(1));

    // The right code is refused while the account waits, and so is the right one of a new code.
    const QString lockedText =
        QStringLiteral("Demasiados intentos con códigos incorrectos, espere 5 minutos antes de volver a intentarlo");
    ApiReply locked =
        api.post(QStringLiteral("/usuarios/verify"), verifyBody(backend.latestCode(account.correo), account.correo));
    QCOMPARE(locked.status, 429);
    QCOMPARE(locked.msg(), lockedText);
    QVERIFY(!locked.json().contains(QStringLiteral("token")));
    const QString newCode = freshCode();
    QVERIFY(!newCode.isEmpty());
    locked = api.post(QStringLiteral("/usuarios/verify"), verifyBody(newCode, account.correo));
    QCOMPARE(locked.status, 429);
    QCOMPARE(locked.msg(), lockedText);
    {
        ServerDatabase db(backend.databasePath());
        QCOMPARE(db.value("SELECT verificado FROM users WHERE id = ?", {account.id}).toLongLong(), 0);
        const qint64 lockedUntil =
            db.value("SELECT locked_until FROM code_budgets WHERE user_id = ?", {account.id}).toLongLong();
        QVERIFY(lockedUntil > nowMs() + 4 * 60 * 1000 && lockedUntil <= nowMs() + 5 * 60 * 1000);
    }

    // The wait runs out (the database stands in for five minutes); the next spent budget waits twice as long.
    ServerDatabase writable(backend.databasePath(), ServerDatabase::Access::Writable);
    QCOMPARE(writable.run("UPDATE code_budgets SET locked_until = 0 WHERE user_id = ?", {account.id}), 1);
    QVERIFY(guessWrong(5));
    locked = api.post(QStringLiteral("/usuarios/verify"), verifyBody(newCode, account.correo));
    QCOMPARE(locked.status, 429);
    QCOMPARE(
        locked.msg(),
        QStringLiteral("Demasiados intentos con códigos incorrectos, espere 10 minutos antes de volver a intentarlo"));

    // Once it has run out again, the right code verifies, and the budget is gone with the code.
    QCOMPARE(writable.run("UPDATE code_budgets SET locked_until = 0 WHERE user_id = ?", {account.id}), 1);
    const ApiReply verified = api.post(QStringLiteral("/usuarios/verify"), verifyBody(newCode, account.correo));
    QCOMPARE(verified.status, 200);
    QCOMPARE(verified.json().value(QStringLiteral("usuario")).toObject().value(QStringLiteral("verificado")).toBool(),
             true);
    QCOMPARE(writable.value("SELECT COUNT(*) FROM code_budgets WHERE user_id = ?", {account.id}).toLongLong(), 0);

    SSHDESK_VERIFY_NO_SECRETS(backend);
}

void ServerGuessingTest::signInIsLimited()
{
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    ApiClient api(backend.baseUrl());
    QString problem;
    const TestAccount victim =
        TestAccount::create(api, backend, QStringLiteral("Vito"), QStringLiteral("vito@example.com"), true, &problem);
    QVERIFY2(!victim.id.isEmpty(), qPrintable(problem));
    // Requests come through a proxy on this machine, which names the client in X-Forwarded-For.
    auto from = [&api](const QByteArray& address) { api.setHeader("X-Forwarded-For", address); };
    auto sessions = [&backend] { return ServerDatabase(backend.databasePath()).count("sessions"); };
    const qint64 sessionsBefore = sessions();

    // One address guessing one account: five tries, then even the right password has to wait.
    from("203.0.113.7");
    for (int i = 0; i < 5; ++i) {
        const ApiReply wrong =
            api.post(QStringLiteral("/auth/login"), loginBody(victim.correo, victim.password + QString::number(i)));
        QCOMPARE(wrong.status, 400);
        QCOMPARE(wrong.msg(), badLoginText);
    }
    ApiReply waiting = api.post(QStringLiteral("/auth/login"), loginBody(victim.correo, victim.password));
    QCOMPARE(waiting.status, 429);
    QCOMPARE(waiting.msg(), QStringLiteral("Demasiados intentos de inicio de sesión, espere 30 segundos"));
    QVERIFY(!waiting.json().contains(QStringLiteral("token")));
    QCOMPARE(sessions(), sessionsBefore);

    // The owner, elsewhere, is not locked out by that stranger.
    from("198.51.100.20");
    QCOMPARE(api.post(QStringLiteral("/auth/login"), loginBody(victim.correo, victim.password)).status, 200);

    // One address trying many accounts, one guess each: after twenty it waits, whatever it tries.
    from("203.0.113.8");
    for (int i = 0; i < 20; ++i) {
        const ApiReply wrong = api.post(QStringLiteral("/auth/login"),
                                        loginBody(QStringLiteral("spray%1@example.com").arg(i), QStringLiteral("x")));
        QCOMPARE(wrong.status, 400);
        QCOMPARE(wrong.msg(), badLoginText);
    }
    waiting = api.post(QStringLiteral("/auth/login"), loginBody(victim.correo, victim.password));
    QCOMPARE(waiting.status, 429);
    QCOMPARE(waiting.msg(), QStringLiteral("Demasiados intentos de inicio de sesión, espere 60 segundos"));

    // Many addresses on one account: after fifty failures in all, the account waits a minute
    // wherever the next attempt comes from.
    for (int i = 0; i < 50; ++i) {
        from(QByteArray("192.0.2.") + QByteArray::number(10 + i / 4));
        const ApiReply wrong =
            api.post(QStringLiteral("/auth/login"), loginBody(victim.correo, QStringLiteral("nope")));
        QCOMPARE(wrong.status, 400);
    }
    from("198.51.100.99");
    waiting = api.post(QStringLiteral("/auth/login"), loginBody(victim.correo, victim.password));
    QCOMPARE(waiting.status, 429);
    QCOMPARE(waiting.msg(), QStringLiteral("Demasiados intentos de inicio de sesión, espere 60 segundos"));
    QCOMPARE(sessions(), sessionsBefore + 1);

    // An address that did nothing wrong signs in to another account as usual.
    const TestAccount other =
        TestAccount::create(api, backend, QStringLiteral("Otto"), QStringLiteral("otto@example.com"), true, &problem);
    QVERIFY2(!other.id.isEmpty(), qPrintable(problem));
    from("198.51.100.21");
    QCOMPARE(api.post(QStringLiteral("/auth/login"), loginBody(other.correo, other.password)).status, 200);

    QVERIFY(!backend.log().contains(victim.password));
    SSHDESK_VERIFY_NO_SECRETS(backend);
}

void ServerGuessingTest::registrationPasswordRules_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("msg");

    QTest::newRow("empty") << QString() << QStringLiteral("Ingrese su contraseña");
    QTest::newRow("seven characters") << QStringLiteral("Ab1!xyz")
                                      << QStringLiteral("La contraseña debe tener al menos 8 caracteres");
    // Eleven bytes of UTF-8, seven characters: characters are what count.
    QTest::newRow("seven characters, some accented")
        << QStringLiteral("Añ1!ñññ") << QStringLiteral("La contraseña debe tener al menos 8 caracteres");
    QTest::newRow("underscore is no special sign")
        << QStringLiteral("Abcdefg1_") << QStringLiteral("La contraseña debe contener al menos un carácter especial");
    QTest::newRow("no digit") << QStringLiteral("Abcdefgh!")
                              << QStringLiteral("La contraseña debe contener al menos un número");
    QTest::newRow("no capital") << QStringLiteral("abcdefg1!")
                                << QStringLiteral("La contraseña debe contener al menos una letra mayúscula");
    QTest::newRow("accented capital does not count")
        << QStringLiteral("Ñbcdefg1!") << QStringLiteral("La contraseña debe contener al menos una letra mayúscula");
    QTest::newRow("no small letter") << QStringLiteral("ABCDEFG1!")
                                     << QStringLiteral("La contraseña debe contener al menos una letra minúscula");
    QTest::newRow("space") << QStringLiteral("Abc def1!") << QStringLiteral("La contraseña no debe contener espacios");
    // Two characters outside the BMP are four UTF-16 units: eight in all, as the form counts.
    QTest::newRow("meets every rule, counted in UTF-16") << QStringLiteral("Ab1!\U0001F600\U0001F600") << QString();
}

void ServerGuessingTest::registrationPasswordRules()
{
    QFETCH(QString, password);
    QFETCH(QString, msg);

    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    ApiClient api(backend.baseUrl());
    const ApiReply reply =
        api.post(QStringLiteral("/usuarios"), {{QStringLiteral("nombre"), QStringLiteral("Regla")},
                                               {QStringLiteral("correo"), QStringLiteral("regla@example.com")},
                                               {QStringLiteral("password"), password}});
    ServerDatabase db(backend.databasePath());
    if (msg.isEmpty()) {
        QCOMPARE(reply.status, 201);
        QCOMPARE(db.count("users"), 1);
        return;
    }
    QCOMPARE(reply.status, 400);
    QCOMPARE(reply.msg(), msg);
    QCOMPARE(db.count("users"), 0);
    QCOMPARE(db.count("sessions"), 0);
    QCOMPARE(backend.messageCount(QStringLiteral("regla@example.com")), 0);
}

void ServerGuessingTest::saturatedHasherAnswersBusy()
{
    // Two workers let one hash run at a time, whatever the machine's core count: with the
    // default, a machine with many cores hashes forty sign-ins before any wait runs out.
    BackendProcess backend({.extraArguments = {QStringLiteral("--threads"), QStringLiteral("2")}});
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    ApiClient api(backend.baseUrl());
    QString problem;
    const TestAccount account =
        TestAccount::create(api, backend, QStringLiteral("Ciro"), QStringLiteral("ciro@example.com"), true, &problem);
    QVERIFY2(!account.id.isEmpty(), qPrintable(problem));

    // Far more sign-ins at once than hashes may run or wait (right passwords: no limit applies),
    // each on its own connection (fewer than one address may open), and one request that hashes
    // nothing in the middle of them.
    constexpr int clients = 40;
    std::vector<std::unique_ptr<ApiClient>> apis;
    std::vector<QNetworkReply*> replies;
    for (int i = 0; i < clients; ++i) {
        apis.push_back(std::make_unique<ApiClient>(backend.baseUrl()));
    }
    for (int i = 0; i < clients; ++i) {
        replies.push_back(
            apis[i]->startPost(QStringLiteral("/auth/login"), loginBody(account.correo, account.password)));
    }
    ApiClient bystander(backend.baseUrl());
    bystander.setToken(account.token);
    QCOMPARE(bystander.get(QStringLiteral("/host/listar/") + account.id).status, 200);

    int signedIn = 0;
    int busy = 0;
    for (QNetworkReply* reply : replies) {
        const ApiReply answer = ApiClient::wait(reply);
        if (answer.status == 200) {
            ++signedIn;
        } else {
            QCOMPARE(answer.status, 503);
            QCOMPARE(answer.msg(), QStringLiteral("El servidor está ocupado, intente de nuevo en unos segundos"));
            ++busy;
        }
    }
    QVERIFY(signedIn > 0);
    QVERIFY2(busy > 0, "every sign-in waited for the hasher; none was turned away");
    // Busy answers are not failures: the account signs in at once afterwards.
    QCOMPARE(api.post(QStringLiteral("/auth/login"), loginBody(account.correo, account.password)).status, 200);
}

QTEST_GUILESS_MAIN(ServerGuessingTest)
#include "tst_server_guessing.moc"
