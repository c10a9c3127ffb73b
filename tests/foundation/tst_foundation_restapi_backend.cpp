// The backend client against the real reference backend: every method and body kind, the
// records read from real answers, the header, and a real refusal's "msg"; over HTTPS, the
// certificate check against the authority named in the configuration.
#include "api/ApiError.h"
#include "api/Enviroment.h"
#include "api/restApi.h"
#include "BackendProcess.h"
#include "models/Conexiones.h"
#include "models/http/AuthResponse.h"
#include "models/http/HostResponse.h"
#include "models/http/UsuarioResponse.h"
#include "TestCertificates.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The result of one request with its future flattened out. The defaults describe a request that
// never finished: ok stays false and error stays empty, which is why the refusal checks below also
// demand a non-empty error.
struct Outcome {
    bool ok = false;
    QJsonValue value;
    QString error;
};

// Turns an asynchronous request into a blocking call by spinning a local event loop until one of
// the two continuations runs. Both write to locals by reference. They are bound to context, so an
// answer arriving after the function has returned finds its context destroyed and does not run
// against dead variables. Only an AppError is caught; a failure of another type would leave the
// loop waiting for the timer.
Outcome await(QFuture<QJsonValue> future)
{
    QObject context;
    QEventLoop loop;
    Outcome outcome;
    bool done = false;
    future
        .then(&context,
              [&](const QJsonValue& value) {
                  outcome = {true, value, {}};
                  done = true;
                  loop.quit();
              })
        .onFailed(&context, [&](const AppError& error) {
            outcome = {false, {}, error.text()};
            done = true;
            loop.quit();
        });
    // Bounds the wait at 30 seconds. If the timer fires first, outcome is returned with its
    // defaults, so a hang reads as a failure without text.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    // Calling quit() on a loop that is not yet running has no effect. If a continuation has
    // already run by now, exec() would therefore sit idle until the timer, so it is skipped.
    if (!done)
        loop.exec();
    return outcome;
}

// The message handler is a plain function pointer and its lambda cannot capture anything, so the
// collected lines live in a function-local static that both the handler and the test can reach.
QStringList& capturedLog()
{
    static QStringList lines;
    return lines;
}

} // namespace

// Qt Test runs the private slots in declaration order, and these depend on it. accountsFlow()
// creates the account and leaves its token in m_token and its record in m_user; hostsFlow() and
// administrationFlow() work as that account and stop at once if m_user has no id.
// certificatesAreVerified() comes last because it points the client at another backend for a
// while.
class RestApiBackendTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void accountsFlow();
    void hostsFlow();
    void administrationFlow();
    void certificatesAreVerified();

private:
    void signIn(const QString& token);
    void configure(const QByteArray& env);

    QTemporaryDir m_dir;
    BackendProcess m_backend;
    // Read by the token source installed in initTestCase(), so assigning it changes what the
    // client is given. It is empty until the first signIn().
    QString m_token;
    Usuario m_user;
    const QString m_correo = QStringLiteral("ana@example.com");
    const QString m_password = QStringLiteral("Clave#Segura-123");
};

void RestApiBackendTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    QFile env(m_dir.filePath("env"));
    QVERIFY(env.open(QIODevice::WriteOnly));
    env.write("API_URL=" + m_backend.baseUrl().toUtf8() + "\n");
    // Closing writes out the buffered text. It has to come before initEnviroment(), which opens
    // the file by name.
    env.close();
    Enviroment::initEnviroment(env.fileName());
    restApi::setTokenSource([this] { return m_token; });
    restApi::configureDio();
}

// The token is replaced before the client is configured again, so whatever configureDio() takes
// from the token source is already the new value.
void RestApiBackendTest::signIn(const QString& token)
{
    m_token = token;
    restApi::configureDio();
}

void RestApiBackendTest::accountsFlow()
{
    // Nobody is signed in yet: the token check is refused, and a GET never shows the "msg".
    const Outcome refused = await(restApi::httpGet("/auth"));
    QVERIFY(!refused.ok);
    QCOMPARE(refused.error, QString("Error en el GET"));

    // From here until the handler is reset, debug output goes to capturedLog(), covering
    // registration, verification and both login attempts for the leak check further down.
    qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { capturedLog().append(text); });
    const Outcome registered =
        await(restApi::post("/usuarios", {{"nombre", "Ana"}, {"correo", m_correo}, {"password", m_password}}));
    QVERIFY2(registered.ok, qPrintable(registered.error));
    const AuthResponse created = AuthResponse::fromMap(registered.value);
    QVERIFY(!created.token.isEmpty());
    QCOMPARE(created.usuario.correo, m_correo);
    QCOMPARE(created.usuario.verificado, false);

    // The same address again: the backend's own refusal text reaches the caller.
    const Outcome duplicate =
        await(restApi::post("/usuarios", {{"nombre", "Ana"}, {"correo", m_correo}, {"password", m_password}}));
    QVERIFY(!duplicate.ok);
    // Empty text would mean a timeout, and the other two strings are the client's generic ones.
    // Ruling out all three leaves a text that came with the answer.
    QVERIFY2(!duplicate.error.isEmpty() && duplicate.error != "Error desconocido" &&
                 duplicate.error != "Error en el POST",
             qPrintable(duplicate.error));

    signIn(created.token);
    const QString code = m_backend.latestCode(m_correo);
    QCOMPARE(code.size(), 6);
    const Outcome verified =
        await(restApi::post("/usuarios/verify", {{"codigoVerificacion", code}, {"correo", m_correo}}));
    QVERIFY2(verified.ok, qPrintable(verified.error));
    QCOMPARE(AuthResponse::fromMap(verified.value).usuario.verificado, true);

    const Outcome wrong = await(restApi::post("/auth/login", {{"correo", m_correo}, {"password", "otra"}}));
    QVERIFY(!wrong.ok);
    QVERIFY2(!wrong.error.isEmpty() && wrong.error != "Error desconocido", qPrintable(wrong.error));

    const Outcome login = await(restApi::post("/auth/login", {{"correo", m_correo}, {"password", m_password}}));
    QVERIFY2(login.ok, qPrintable(login.error));
    const AuthResponse auth = AuthResponse::fromMap(login.value);
    QVERIFY(auth.usuario.verificado);
    signIn(auth.token);
    qInstallMessageHandler(nullptr);

    // No line of the debug log carries the password, a token or the code.
    const QString log = capturedLog().join('\n');
    // Proves that the log was really captured. Without it the absence checks that follow would
    // also pass on an empty list.
    QVERIFY(log.contains("URL: " + m_backend.baseUrl() + "/auth/login"));
    for (const QString& secret : {m_password, created.token, auth.token, code})
        QVERIFY2(!log.contains(secret), qPrintable("leaked in the log: " + secret));

    const Outcome check = await(restApi::httpGet("/auth"));
    QVERIFY2(check.ok, qPrintable(check.error));
    const AuthResponse renewed = AuthResponse::fromMap(check.value);
    QCOMPARE(renewed.usuario._id, auth.usuario._id);
    // The creation time comes back exactly as the backend wrote it.
    QCOMPARE(renewed.usuario.toMap().value("fechaCreacion").toJsonValue(), check.value["usuario"]["fechaCreacion"]);
    // A failed check returns from the slot early, so m_user is filled only when the whole flow has
    // passed. The later slots rely on that.
    m_user = renewed.usuario;
    signIn(renewed.token);
}

void RestApiBackendTest::hostsFlow()
{
    QVERIFY2(!m_user._id.isEmpty(), "needs the signed-in account");
    const Outcome created = await(restApi::post("/host", {{"nombre", "web"},
                                                          {"usuario", "root"},
                                                          {"owner", m_user._id},
                                                          {"direccionip", "10.0.0.5"},
                                                          {"port", 22},
                                                          {"password", "host-secret"},
                                                          {"img", "assets/icons/server.svg"}}));
    QVERIFY2(created.ok, qPrintable(created.error));
    const Conexiones host = Conexiones::fromMap(created.value);
    QVERIFY(!host._id.isEmpty());
    QCOMPARE(host.port, 22);
    QCOMPARE(host.owner, m_user._id);

    // The form fields of a PUT carry the number as text, and the backend reads it as a number.
    const Outcome updated = await(restApi::put("/host/" + host._id, {{"nombre", "web-2"},
                                                                     {"usuario", "admin"},
                                                                     {"direccionip", "10.0.0.6"},
                                                                     {"password", "otra"},
                                                                     {"port", 2222},
                                                                     {"img", "assets/icons/linux.svg"}}));
    QVERIFY2(updated.ok, qPrintable(updated.error));
    const Outcome one = await(restApi::httpGet("/host/hostpersonal/" + host._id));
    QVERIFY2(one.ok, qPrintable(one.error));
    const Conexiones reread = Conexiones::fromMap(one.value);
    QCOMPARE(reread.nombre, QString("web-2"));
    QCOMPARE(reread.port, 2222);
    QCOMPARE(reread.direccionip, QString("10.0.0.6"));

    const Outcome listed = await(restApi::httpGet("/host/listar/" + m_user._id));
    QVERIFY2(listed.ok, qPrintable(listed.error));
    const HostResponse hosts = HostResponse::fromMap(listed.value);
    // The account was created in this run and has added one host, so both the reported total and
    // the list itself must be exactly 1.
    QCOMPARE(hosts.total, 1);
    QCOMPARE(hosts.conexiones.size(), 1);
    QCOMPARE(hosts.conexiones.at(0)._id, host._id);

    const Outcome removed = await(restApi::httpDelete("/host/" + host._id));
    QVERIFY2(removed.ok, qPrintable(removed.error));
    const HostResponse none = HostResponse::fromMap(await(restApi::httpGet("/host/listar/" + m_user._id)).value);
    QVERIFY(none.conexiones.isEmpty());

    // Deleting the same id twice must be refused the second time, with a more specific text than
    // the generic DELETE one.
    const Outcome gone = await(restApi::httpDelete("/host/" + host._id));
    QVERIFY(!gone.ok);
    QVERIFY2(!gone.error.isEmpty() && gone.error != "Error en el DELETE", qPrintable(gone.error));
}

void RestApiBackendTest::administrationFlow()
{
    QVERIFY2(!m_user._id.isEmpty(), "needs the signed-in account");
    // Not a developer yet: the list is refused, and a PUT shows the backend's own text.
    QCOMPARE(await(restApi::httpGet("/usuarios/user")).error, QString("Error en el GET"));
    const Outcome refused = await(restApi::put("/usuarios/" + m_user._id, {{"nombre", "Ana María"}}));
    QVERIFY(!refused.ok);
    QVERIFY2(!refused.error.isEmpty() && refused.error != "Error en el PUT" && refused.error != "Error desconocido",
             qPrintable(refused.error));

    // The role changes on the backend while the client keeps its current token. No signIn()
    // follows, so the developer requests below also show that the new role applies to a token
    // issued earlier.
    QVERIFY(m_backend.grantDev(m_correo));
    const Outcome other = await(
        restApi::post("/usuarios", {{"nombre", "Beto"}, {"correo", "beto@example.com"}, {"password", m_password}}));
    QVERIFY2(other.ok, qPrintable(other.error));
    // Only the id is taken from this answer. Its token is left aside, so the requests that follow
    // are still made as the first account.
    const QString betoId = AuthResponse::fromMap(other.value).usuario._id;

    // Fetches the user list anew on each call and picks one record. A refused request, a total
    // that disagrees with the list length and an absent id all give nullopt, so has_value() checks
    // the three together.
    const auto listed = [this](const QString& id) -> std::optional<UsuarioT> {
        const Outcome outcome = await(restApi::httpGet("/usuarios/user"));
        if (!outcome.ok)
            return std::nullopt;
        const UsuarioResponse users = UsuarioResponse::fromMap(outcome.value);
        if (users.total != users.usuarios.size())
            return std::nullopt;
        for (const UsuarioT& user : users.usuarios) {
            if (user._id == id)
                return user;
        }
        return std::nullopt;
    };
    const std::optional<UsuarioT> beto = listed(betoId);
    QVERIFY(beto.has_value());
    QCOMPARE(beto->nombre, QString("Beto"));

    const Outcome renamed = await(restApi::put("/usuarios/" + betoId, {{"nombre", "Beto Bravo"}}));
    QVERIFY2(renamed.ok, qPrintable(renamed.error));
    const Outcome switched = await(restApi::httpDelete("/usuarios/" + betoId));
    QVERIFY2(switched.ok, qPrintable(switched.error));
    const std::optional<UsuarioT> after = listed(betoId);
    QVERIFY(after.has_value());
    QCOMPARE(after->nombre, QString("Beto Bravo"));
    // DELETE on a user flips estado and keeps the record: the user is still listed, with the
    // opposite of the value read before. The comparison uses that earlier reading, not a fixed
    // state.
    QCOMPARE(after->estado, !beto->estado);

    const Outcome badRole = await(restApi::put("/usuarios/pri/" + betoId, {{"rol", "ROL_RARO"}}));
    QVERIFY(!badRole.ok);
    QVERIFY2(!badRole.error.isEmpty() && badRole.error != "Error en el PUT" && badRole.error != "Error desconocido",
             qPrintable(badRole.error));
    // The same route and user with a known role succeeds, which ties the refusal above to the role
    // value.
    const Outcome promoted = await(restApi::put("/usuarios/pri/" + betoId, {{"rol", "DEV_ROLE"}}));
    QVERIFY2(promoted.ok, qPrintable(promoted.error));
}

// Rewrites the whole file, so an API_CA_FILE line from one case is gone in the next, then reloads
// the environment before the client is configured from it.
void RestApiBackendTest::configure(const QByteArray& env)
{
    QFile file(m_dir.filePath("env"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(env);
    file.close();
    Enviroment::initEnviroment(file.fileName());
    restApi::configureDio();
}

void RestApiBackendTest::certificatesAreVerified()
{
    TestCertificates pki;
    QVERIFY2(pki.make(), qPrintable(pki.errorString()));
    BackendProcess secure({.extraArguments = {QStringLiteral("--tls-cert"), pki.serverCertificate(),
                                              QStringLiteral("--tls-key"), pki.serverKey()}});
    QVERIFY2(secure.start(), qPrintable(secure.errorString()));
    // Each fragment ends in a newline, so they can be joined into a file: byAddress + trusted
    // gives an API_URL line followed by an API_CA_FILE line. The address and name forms reach the
    // same server, so its certificate has to match both.
    const QByteArray byAddress = "API_URL=https://127.0.0.1:" + QByteArray::number(secure.port()) + "\n";
    const QByteArray byName = "API_URL=https://localhost:" + QByteArray::number(secure.port()) + "\n";
    const QByteArray trusted = "API_CA_FILE=" + pki.authority().toUtf8() + "\n";
    const QByteArray unrelated = "API_CA_FILE=" + pki.otherAuthority().toUtf8() + "\n";
    // An answer of the backend (its refusal of an unknown path) means TLS went through.
    const QString answered = QStringLiteral("Ruta no encontrada");

    // Every case ends in a failed request; only the text tells them apart. The backend's own
    // refusal shows that the handshake succeeded, while the generic POST text shows that no
    // backend message arrived.
    const struct {
        const char* name;
        QByteArray env;
        QString expected;
    } cases[] = {
        {"trusted authority, by address", byAddress + trusted, answered},
        {"trusted authority, by name", byName + trusted, answered},
        {"system store only", byAddress, QStringLiteral("Error en el POST")},
        {"an unrelated authority", byAddress + unrelated, QStringLiteral("Error en el POST")},
    };
    for (const auto& test : cases) {
        configure(test.env);
        // A POST is needed here because a failed GET hides the backend's message, and the two
        // results would look alike.
        const Outcome outcome = await(restApi::post("/no-such-route", {{"correo", m_correo}}));
        QVERIFY2(!outcome.ok, test.name);
        QVERIFY2(outcome.error == test.expected, qPrintable(QString::fromUtf8(test.name) + ": " + outcome.error));
    }
    // Points the client back at the plain backend, since the TLS one is local to this slot.
    configure("API_URL=" + m_backend.baseUrl().toUtf8() + "\n");
}

// Supplies a main() with a QCoreApplication, enough for the event loops in await() without needing
// a display.
QTEST_GUILESS_MAIN(RestApiBackendTest)
#include "tst_foundation_restapi_backend.moc"
