// The backend client against a scripted server: failure texts, the header, bodies, log masks,
// redirects (only within the origin), oversized answers and a backend that never answers. Successful exchanges with the
// real backend are covered by tst_foundation_restapi_backend.
#include "api/ApiError.h"
#include "api/Enviroment.h"
#include "api/restApi.h"
#include "HttpStub.h"
#include "models/Conexiones.h"
#include "models/RecordError.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// With finished false, neither handler ran before the time limit and the other fields mean
// nothing. With finished true, ok tells whether to look at value or at error.
struct Outcome {
    bool finished = false;
    bool ok = false;
    QJsonValue value;
    QString error;
};

// Waits for a request the way callers consume it: a continuation and a failure handler, both
// bound to a context object on this thread.
Outcome await(QFuture<QJsonValue> future)
{
    // The handlers write to these locals by reference, so they are bound to context: it dies with
    // this call, and a continuation whose context is gone is not run. A request that outlasts the
    // wait therefore cannot write to a dead frame.
    QObject context;
    QEventLoop loop;
    Outcome outcome;
    future
        .then(&context,
              [&](const QJsonValue& value) {
                  outcome = {true, true, value, {}};
                  loop.quit();
              })
        .onFailed(&context, [&](const AppError& error) {
            // The handler takes AppError, the common type through which both a failed request and
            // a rejected record arrive. An exception of an unrelated type would not match, and the
            // outcome would stay unfinished.
            outcome = {true, false, {}, error.text()};
            loop.quit();
        });
    // A safety net so that a future which is never settled ends the wait after 30 seconds instead
    // of hanging the run. Tests check finished to tell this case from a reported failure.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    // The future may be settled already, in which case the handlers can run while they are being
    // attached. A quit() before exec() has no effect, so entering the loop then would wait for the
    // whole 30 seconds.
    if (!outcome.finished)
        loop.exec();
    return outcome;
}

// Lets the data-driven tests pick an operation by name. The body is used for POST and PUT and
// dropped for the others; a name that is not one of the first three ends up as a DELETE.
QFuture<QJsonValue> send(const QString& method, const QString& path, const QJsonObject& body = {})
{
    if (method == "GET")
        return restApi::httpGet(path);
    if (method == "POST")
        return restApi::post(path, body);
    if (method == "PUT")
        return restApi::put(path, body);
    return restApi::httpDelete(path);
}

// The client's own text for an operation, such as "Error en el PUT". Tests expect it where the
// server gave no usable answer, and for GET on any failure status tested here.
QString ownText(const QString& method)
{
    return "Error en el " + method;
}

// Captures the debug log of the process while it lives.
class LogCapture {
public:
    LogCapture()
    {
        lines().clear();
        // Qt takes a plain function pointer here, so the lambda cannot capture this. That is why
        // the collected lines live in a static list rather than in a member.
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { lines().append(text); });
    }
    // Puts the earlier handler back, so that messages of later tests reach the normal output
    // again. The captured lines stay in the static list until the next LogCapture clears them.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static QStringList& lines()
    {
        static QStringList captured;
        return captured;
    }

private:
    QtMessageHandler m_previous;
};

} // namespace

// The client's address, header, limits and token source are shared by the whole process, so tests
// depend on init() to configure the client anew, and those that change a limit set it back at
// their end. init() and cleanup() run around every data row, not just around every test function.
class RestApiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void failuresWithAnAnswer_data();
    void failuresWithAnAnswer();
    void failuresWithoutAnAnswer_data();
    void failuresWithoutAnAnswer();
    void successfulAnswersAreDecoded_data();
    void successfulAnswersAreDecoded();
    void readingAnAnswerThatIsNotARecordFailsTheChain();
    void headerFollowsConfigureDio();
    void requestsCarryTheirBodies();
    void postLogMasksSecrets();
    void baseAddressWithoutHostIsRefused_data();
    void baseAddressWithoutHostIsRefused();
    void baseAddressWithAPathPrefix();
    void atMostFiveRedirects();
    void redirectsStayWithinTheOrigin();
    void oversizedAnswersAreDropped();
    void aSilentBackendEndsTheRequest();

private:
    void useBase(const QString& base);

    QTemporaryDir m_dir;
    HttpStub* m_stub = nullptr;
    // Stands for the stored token. Changing it does nothing by itself: the client reads it through
    // the source set in initTestCase() when configureDio() runs.
    QString m_token;
};

void RestApiTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The lambda reads m_token at the time it is called, so one registration serves all tests and
    // later changes to the member are seen.
    restApi::setTokenSource([this] { return m_token; });
}

// Points the client at another address in the way the application does it: write the file, load
// it, then configure. The order matters, because configureDio() works with the address that was
// loaded last. An empty base is allowed and leaves "API_URL=" in the file.
void RestApiTest::useBase(const QString& base)
{
    const QString path = m_dir.filePath("env");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("# test configuration\nAPI_URL=" + base.toUtf8() + "\n");
    // Closing writes out what QFile still buffers; the file is read again by path on the next
    // line.
    file.close();
    Enviroment::initEnviroment(path);
    restApi::configureDio();
}

void RestApiTest::init()
{
    // A new stub per row means that the list of requests starts empty and no queued answer is left
    // from the row before, so tests can count requests and use fixed indexes.
    m_stub = new HttpStub(this);
    QVERIFY(m_stub->listen());
    // Must come before useBase(), which configures the client and thereby fixes the header it
    // sends.
    m_token = "tok-1";
    useBase(m_stub->baseUrl());
}

void RestApiTest::cleanup()
{
    delete m_stub;
    m_stub = nullptr;
}

// The table fixes how the operations differ when the server answers with a failure. POST shows
// "msg" whatever its type, as long as it is not null; PUT and DELETE show it if it is text; GET
// ignores it and gives its own text. An unusable body gives "Error desconocido" for the first
// three.
void RestApiTest::failuresWithAnAnswer_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("expected");

    const QByteArray json = "application/json";
    const QByteArray html = "text/html";
    QTest::newRow("POST 400 text msg") << "POST" << 400 << QByteArray(R"({"msg":"Correo ya registrado"})") << json
                                       << "Correo ya registrado";
    // A whole number is shown without a decimal part, "42" and not "42.0", while the next row
    // keeps 4.5 as it is.
    QTest::newRow("POST 400 whole-number msg") << "POST" << 400 << QByteArray(R"({"msg":42})") << json << "42";
    QTest::newRow("POST 400 fractional msg") << "POST" << 400 << QByteArray(R"({"msg":4.5})") << json << "4.5";
    QTest::newRow("POST 400 boolean msg") << "POST" << 400 << QByteArray(R"({"msg":false})") << json << "false";
    QTest::newRow("POST 400 object msg") << "POST" << 400 << QByteArray(R"({"msg":{"a":1}})") << json << R"({"a":1})";
    QTest::newRow("POST 400 without msg")
        << "POST" << 400 << QByteArray(R"({"error":"x"})") << json << "Error desconocido";
    QTest::newRow("POST 400 null msg") << "POST" << 400 << QByteArray(R"({"msg":null})") << json << "Error desconocido";
    QTest::newRow("POST 500 html page") << "POST" << 500 << QByteArray("<html>oops</html>") << html
                                        << "Error desconocido";
    // A status without a body still counts as an answer, so the text is "Error desconocido" and
    // not the one for a failed connection.
    QTest::newRow("POST 401 empty body") << "POST" << 401 << QByteArray() << json << "Error desconocido";
    // The "msg" sits inside a list item. It is looked for at the top level of an object and
    // nowhere deeper.
    QTest::newRow("POST 400 list body") << "POST" << 400 << QByteArray(R"([{"msg":"x"}])") << json
                                        << "Error desconocido";
    QTest::newRow("PUT 400 text msg") << "PUT" << 400 << QByteArray(R"({"msg":"Nombre requerido"})") << json
                                      << "Nombre requerido";
    // The same body gives "42" for a POST. The difference between the operations is intended and
    // must survive if their error handling is merged.
    QTest::newRow("PUT 400 numeric msg") << "PUT" << 400 << QByteArray(R"({"msg":42})") << json << "Error desconocido";
    QTest::newRow("PUT 404 without msg") << "PUT" << 404 << QByteArray("{}") << json << "Error desconocido";
    QTest::newRow("PUT 502 html page") << "PUT" << 502 << QByteArray("<h1>Bad gateway</h1>") << html
                                       << "Error desconocido";
    QTest::newRow("DELETE 403 text msg") << "DELETE" << 403 << QByteArray(R"({"msg":"No autorizado"})") << json
                                         << "No autorizado";
    QTest::newRow("DELETE 400 numeric msg")
        << "DELETE" << 400 << QByteArray(R"({"msg":7})") << json << "Error desconocido";
    QTest::newRow("DELETE 500 without msg")
        << "DELETE" << 500 << QByteArray(R"({"ok":false})") << json << "Error desconocido";
    QTest::newRow("DELETE 500 not json") << "DELETE" << 500 << QByteArray("fallo") << html << "Error desconocido";
    // Qt files 407 among proxy failures; from the backend it is an answer like any other.
    QTest::newRow("POST 407 text msg") << "POST" << 407 << QByteArray(R"({"msg":"Se requiere el proxy"})") << json
                                       << "Se requiere el proxy";
    QTest::newRow("POST 407 without msg") << "POST" << 407 << QByteArray("{}") << json << "Error desconocido";
    QTest::newRow("PUT 407 text msg") << "PUT" << 407 << QByteArray(R"({"msg":"Se requiere el proxy"})") << json
                                      << "Se requiere el proxy";
    QTest::newRow("DELETE 407 html page")
        << "DELETE" << 407 << QByteArray("<h1>407</h1>") << html << "Error desconocido";
    QTest::newRow("GET 407 with msg") << "GET" << 407 << QByteArray(R"({"msg":"Se requiere el proxy"})") << json
                                      << "Error en el GET";
    QTest::newRow("GET 404 with msg") << "GET" << 404 << QByteArray(R"({"msg":"No existe"})") << json
                                      << "Error en el GET";
    QTest::newRow("GET 400 with msg") << "GET" << 400 << QByteArray(R"({"msg":"Token no válido"})") << json
                                      << "Error en el GET";
    QTest::newRow("GET 500 html page") << "GET" << 500 << QByteArray("<html/>") << html << "Error en el GET";
}

void RestApiTest::failuresWithAnAnswer()
{
    QFETCH(QString, method);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, expected);
    HttpStub::Answer answer = HttpStub::json(status, body);
    // The helper builds a JSON answer; its content type is replaced so that the html rows look
    // like an error page from a server or proxy.
    answer.contentType = contentType;
    m_stub->enqueue(answer);

    const Outcome outcome = await(send(method, "/host/x", QJsonObject{{"nombre", "web"}}));
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.error, expected);
    // Exactly one request shows that a failure status is reported at once and not tried again.
    QCOMPARE(m_stub->requests().size(), 1);
    QCOMPARE(m_stub->requests().at(0).method, method.toUtf8());
}

// Three ways to get no answer for four operations, twelve rows in all. They share one expectation,
// so the row needs no column for the text.
void RestApiTest::failuresWithoutAnAnswer_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("how");
    for (const QString method : {"GET", "POST", "PUT", "DELETE"}) {
        QTest::addRow("%s refused", qPrintable(method)) << method << "refused";
        QTest::addRow("%s dropped", qPrintable(method)) << method << "dropped";
        QTest::addRow("%s no base address", qPrintable(method)) << method << "empty base";
    }
}

void RestApiTest::failuresWithoutAnAnswer()
{
    QFETCH(QString, method);
    QFETCH(QString, how);
    if (how == "refused") {
        QTcpServer closed; // a port that was free a moment ago and has nobody listening now
        // Port 0 lets the system choose a free port. Closing the server afterwards leaves a port
        // where a connection is refused right away, without relying on a fixed number.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        useBase(QStringLiteral("http://127.0.0.1:%1").arg(port));
    } else if (how == "dropped") {
        // Every attempt is dropped: the client may retry an idempotent request on its own.
        m_stub->setHandler([](const HttpStub::Request&) {
            HttpStub::Answer drop;
            drop.dropConnection = true;
            return drop;
        });
    } else {
        useBase(QString()); // "API_URL=" present but empty: start-up goes on, requests fail
    }
    const Outcome outcome = await(send(method, "/usuarios", QJsonObject{{"correo", "a@b.c"}}));
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.ok);
    // With no answer to read, POST, PUT and DELETE give their own text too, in contrast to the
    // "Error desconocido" they give for an answer without a usable message.
    QCOMPARE(outcome.error, ownText(method));
}

// Decoding goes by the body: JSON of any kind becomes its value, an empty body becomes null, and
// what does not parse is handed over as text.
void RestApiTest::successfulAnswersAreDecoded_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QJsonValue>("expected");
    QTest::newRow("object") << 200 << QByteArray(R"({"total":1,"conexiones":[{"_id":"a"}]})")
                            << QJsonValue(
                                   QJsonObject{{"total", 1}, {"conexiones", QJsonArray{QJsonObject{{"_id", "a"}}}}});
    QTest::newRow("list") << 200 << QByteArray(R"([1,"dos",true,null])")
                          << QJsonValue(QJsonArray{1, "dos", true, QJsonValue::Null});
    // The body is a JSON string including its quotes, and the quotes must be gone from the result.
    // In the "plain text" row the body is not JSON and arrives unchanged.
    QTest::newRow("lone text") << 200 << QByteArray(R"("hecho")") << QJsonValue("hecho");
    QTest::newRow("lone number") << 201 << QByteArray("12") << QJsonValue(12);
    QTest::newRow("empty body") << 204 << QByteArray() << QJsonValue(QJsonValue::Null);
    QTest::newRow("plain text") << 200 << QByteArray("ok, borrado") << QJsonValue("ok, borrado");
    // Both halves are valid JSON but the whole is not, so the result is the text "1,2" and not the
    // first number.
    QTest::newRow("two values") << 200 << QByteArray("1,2") << QJsonValue("1,2");
    // 100000 nested lists exceed the depth that Qt's JSON parser accepts. The parser reports an
    // error instead of exhausting the stack, and the answer comes through as text like other
    // bodies that do not parse.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    QTest::newRow("absurdly deep nesting") << 200 << deep << QJsonValue(QString::fromLatin1(deep));
}

void RestApiTest::successfulAnswersAreDecoded()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QJsonValue, expected);
    // The four operations must decode alike, so the row runs once for each of them, with one
    // queued answer per request.
    for (const QString method : {"GET", "POST", "PUT", "DELETE"}) {
        m_stub->enqueue(HttpStub::json(status, body));
        const Outcome outcome = await(send(method, "/x"));
        QVERIFY2(outcome.ok, qPrintable(method + ": " + outcome.error));
        QCOMPARE(outcome.value, expected);
    }
}

void RestApiTest::readingAnAnswerThatIsNotARecordFailsTheChain()
{
    // A continuation that reads the answer into a record fails the chain with the record's text,
    // and the same handler that shows request failures shows it.
    m_stub->enqueue(HttpStub::json(200, R"({"port":"22"})"));
    // The record is read inside the continuation, where fromMap() throws because the port is text.
    // The future carries the exception past the success handler in await() and into its failure
    // handler.
    QFuture<QJsonValue> read = restApi::httpGet("/host/hostpersonal/h1").then([](const QJsonValue& answer) {
        return QJsonValue(Conexiones::fromMap(answer).toMap().toJsonValue());
    });
    const Outcome outcome = await(read);
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.error.contains("\"port\""), qPrintable(outcome.error));
}

void RestApiTest::headerFollowsConfigureDio()
{
    // Sends one request and returns the token header the stub saw. A failed request, a missing
    // header and a repeated header come back as marker texts in angle brackets, so none of them
    // can be mistaken for an empty token.
    const auto tokenOfNextRequest = [this] {
        m_stub->clearRequests();
        m_stub->enqueue(HttpStub::json(200, "{}"));
        const Outcome outcome = await(restApi::httpGet("/auth"));
        if (!outcome.ok || m_stub->requests().size() != 1)
            return QByteArray("<no request>");
        const HttpStub::Request& request = m_stub->requests().at(0);
        if (request.headerCount("x-token") != 1)
            return QByteArray("<x-token sent ") + QByteArray::number(request.headerCount("x-token")) + " times>";
        return request.header("x-token");
    };
    QCOMPARE(tokenOfNextRequest(), QByteArray("tok-1"));

    m_token.clear(); // signed out: the stored token is gone, the client keeps its header
    QCOMPARE(tokenOfNextRequest(), QByteArray("tok-1"));
    restApi::configureDio();
    const QByteArray empty = tokenOfNextRequest();
    // QByteArray compares a null and an empty value as equal, so the next check alone would not
    // show the difference between a header without a value and no value at all.
    QVERIFY(!empty.isNull());
    QCOMPARE(empty, QByteArray(""));

    m_token = "tok-2";
    // The new token is in place but the client was not configured again, so the request still
    // carries the empty header. After configureDio() the following check sees "tok-2".
    QCOMPARE(tokenOfNextRequest(), QByteArray(""));
    restApi::configureDio();
    QCOMPARE(tokenOfNextRequest(), QByteArray("tok-2"));

    // Every method carries it, and a request keeps the header it was sent with.
    for (const QString method : {"POST", "PUT", "DELETE"}) {
        m_stub->clearRequests();
        m_stub->enqueue(HttpStub::json(200, "{}"));
        QVERIFY(await(send(method, "/x")).ok);
        QCOMPARE(m_stub->requests().at(0).header("x-token"), QByteArray("tok-2"));
    }
    // No cookies ride along: the header is the only credential.
    m_stub->enqueue([] {
        // The stub tries to set a cookie that would apply to every path. The next request to the
        // same server would send it back if the client kept cookies.
        HttpStub::Answer answer = HttpStub::json(200, "{}");
        answer.headers.append({QByteArray("Set-Cookie"), QByteArray("session=abc; Path=/")});
        return answer;
    }());
    QVERIFY(await(restApi::httpGet("/a")).ok);
    // Drops the request that received the cookie, so that index 0 below is the one that could have
    // returned it.
    m_stub->clearRequests();
    m_stub->enqueue(HttpStub::json(200, "{}"));
    QVERIFY(await(restApi::httpGet("/b")).ok);
    QVERIFY(!m_stub->requests().at(0).hasHeader("cookie"));
}

// The requests are not cleared in between, so the indexes 0, 1 and 2 stand for the POST, the PUT
// and the DELETE in the order they are sent.
void RestApiTest::requestsCarryTheirBodies()
{
    m_stub->enqueue(HttpStub::json(200, "{}"));
    QVERIFY(await(restApi::post("/usuarios/verify",
                                {{"codigoVerificacion", "123456"}, {"correo", QJsonValue::Null}, {"port", 22}}))
                .ok);
    const HttpStub::Request post = m_stub->requests().at(0);
    QCOMPARE(post.method, QByteArray("POST"));
    QCOMPARE(post.target, QByteArray("/usuarios/verify"));
    QCOMPARE(post.header("content-type"), QByteArray("application/json"));
    // Comparing parsed objects ignores the order of the keys but not their types: 22 must be a
    // number, and the null must be sent as null rather than left out.
    QCOMPARE(QJsonDocument::fromJson(post.body).object(),
             QJsonObject({{"codigoVerificacion", "123456"}, {"correo", QJsonValue::Null}, {"port", 22}}));

    m_stub->enqueue(HttpStub::json(200, "{}"));
    QVERIFY(
        await(restApi::put("/host/h1", {{"nombre", "web ñ"}, {"port", 22}, {"img", "assets/icons/server.svg"}})).ok);
    const HttpStub::Request put = m_stub->requests().at(1);
    QCOMPARE(put.method, QByteArray("PUT"));
    QCOMPARE(put.target, QByteArray("/host/h1"));
    // PUT sends a form, not JSON. Just the start is compared because the header goes on with a
    // boundary.
    QVERIFY2(put.header("content-type").startsWith("multipart/form-data"), put.header("content-type").constData());
    const QMap<QString, QString> fields = put.formFields();
    // A form field is text, so the number 22 arrives as "22". The name with ñ checks the encoding,
    // and the count below shows that no extra field was added.
    QCOMPARE(fields.value("port"), QString("22"));
    QCOMPARE(fields.value("nombre"), QString("web ñ"));
    QCOMPARE(fields.value("img"), QString("assets/icons/server.svg"));
    QCOMPARE(fields.size(), 3);

    m_stub->enqueue(HttpStub::json(200, "{}"));
    QVERIFY(await(restApi::httpDelete("/usuarios/u1")).ok);
    QCOMPARE(m_stub->requests().at(2).method, QByteArray("DELETE"));
    QCOMPARE(m_stub->requests().at(2).target, QByteArray("/usuarios/u1"));
    QVERIFY(m_stub->requests().at(2).body.isEmpty());
}

// Each secret is a different text, so a failure message tells which one leaked and from where.
// They sit at the top level, in a nested object, inside a list, and in an object within a list
// item, which makes a mask of the first level insufficient.
void RestApiTest::postLogMasksSecrets()
{
    const QStringList secrets = {"pw-secret-1", "code-998877", "tok-secret-2", "hostpw-3", "deep-tok-4", "nested-5"};
    LogCapture capture;
    m_stub->enqueue(HttpStub::json(200, R"({"usuario":{"nombre":"Ana","password":"hostpw-3"},"token":"tok-secret-2",
        "hosts":[{"password":"nested-5","nombre":"web"},{"extra":{"token":"deep-tok-4"}}],"msg":"ok"})"));
    const Outcome ok = await(restApi::post(
        "/auth/login",
        {{"correo", "ana@example.com"}, {"password", "pw-secret-1"}, {"codigoVerificacion", "code-998877"}}));
    QVERIFY(ok.ok);
    // The caller still gets the real values; only the log is masked.
    QCOMPARE(ok.value.toObject().value("token").toString(), QString("tok-secret-2"));

    // The failure path gets its own request, since an answer with an error status may be logged by
    // other code than a successful one.
    m_stub->enqueue(HttpStub::json(400, R"({"msg":"Credenciales incorrectas","token":"tok-secret-2"})"));
    QVERIFY(!await(restApi::post("/auth/login", {{"password", "pw-secret-1"}})).ok);

    // A copy is taken because the static list is cleared further down, while the lambda and the
    // messages below still use these lines.
    const QStringList lines = LogCapture::lines();
    const QString all = lines.join('\n');
    for (const QString& secret : secrets)
        QVERIFY2(!all.contains(secret), qPrintable("leaked " + secret + " in:\n" + all));
    QVERIFY2(lines.contains("URL: " + m_stub->baseUrl() + "/auth/login"), qPrintable(all));
    // Returns the first line with the prefix, so it finds those of the first POST. When there is
    // none it returns an empty text, and the checks that follow then fail.
    const auto lineStarting = [&](const QString& prefix) {
        for (const QString& line : lines) {
            if (line.startsWith(prefix))
                return line;
        }
        return QString();
    };
    const QString json = lineStarting("JSON: ");
    QVERIFY2(json.contains("ana@example.com") && json.contains("\"password\":\"*****\"") &&
                 json.contains("\"codigoVerificacion\":\"*****\""),
             qPrintable(json));
    const QString response = lineStarting("Response: ");
    QVERIFY2(response.contains("\"token\":\"*****\"") && response.contains("\"nombre\":\"Ana\""), qPrintable(response));
    // Four values are masked in the first response: the user's password, the top-level token, the
    // password of the first host and the token inside the second. More would mean that harmless
    // fields are hidden too.
    QCOMPARE(response.count("*****"), 4);

    // The other operations write nothing.
    LogCapture::lines().clear();
    // Each operation is run once with success and once with failure, with a password in the
    // arguments and a token in the good answer. Expecting an empty list is stricter than searching
    // for the secrets.
    for (const QString method : {"GET", "PUT", "DELETE"}) {
        m_stub->enqueue(HttpStub::json(200, R"({"token":"x"})"));
        QVERIFY(await(send(method, "/x", {{"password", "p"}})).ok);
        m_stub->enqueue(HttpStub::json(400, R"({"msg":"m"})"));
        QVERIFY(!await(send(method, "/x", {{"password", "p"}})).ok);
    }
    QCOMPARE(LogCapture::lines(), QStringList());
}

// Configuration is refused for an address without a usable scheme and host, and for plain http to
// a host that is not loopback. An empty value is the exception: it is accepted here, and the
// requests fail later.
void RestApiTest::baseAddressWithoutHostIsRefused_data()
{
    QTest::addColumn<QString>("envLine");
    QTest::addColumn<bool>("refused");
    QTest::newRow("API_URL missing") << "OTHER=1" << true;
    QTest::newRow("scheme only") << "API_URL=http://" << true;
    QTest::newRow("no scheme") << "API_URL=127.0.0.1:8787" << true;
    QTest::newRow("space in host") << "API_URL=http://exa mple.com" << true;
    QTest::newRow("garbage") << "API_URL=::::" << true;
    QTest::newRow("huge garbage") << "API_URL=" + QString(100000, 'x') << true;
    QTest::newRow("empty value") << "API_URL=" << false;
    QTest::newRow("loopback") << "API_URL=http://127.0.0.1:1" << false;
    QTest::newRow("with path") << "API_URL=https://example.com/api/" << false;
    // Quotes around the value are removed when the file is loaded; left in place, they would make
    // the address invalid.
    QTest::newRow("quoted") << "API_URL=\"http://127.0.0.1:9\"" << false;
    // Plain http:// only where no other machine can listen.
    QTest::newRow("http to another machine") << "API_URL=http://example.com:8787" << true;
    QTest::newRow("http to a local network address") << "API_URL=http://192.168.1.20:8787" << true;
    QTest::newRow("http to every address") << "API_URL=http://0.0.0.0:8787" << true;
    QTest::newRow("http to localhost") << "API_URL=http://localhost:8787" << false;
    QTest::newRow("http to IPv6 loopback") << "API_URL=http://[::1]:8787" << false;
    QTest::newRow("http to another loopback address") << "API_URL=http://127.0.0.2:8787" << false;
    QTest::newRow("https to another machine") << "API_URL=https://example.com:8787" << false;
}

void RestApiTest::baseAddressWithoutHostIsRefused()
{
    QFETCH(QString, envLine);
    QFETCH(bool, refused);
    // The file is written here and not through useBase(), because that helper adds "API_URL="
    // itself and could not produce a file without the key.
    const QString path = m_dir.filePath("env-refuse");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(envLine.toUtf8() + "\n");
    file.close();
    Enviroment::initEnviroment(path);
    try {
        restApi::configureDio();
        // Reached when nothing was thrown. Together with the check in the catch block, it makes a
        // row fail in both directions: accepted though it should be refused, or refused though it
        // should be accepted.
        QVERIFY2(!refused, "configureDio accepted it");
    } catch (const ApiError& error) {
        QVERIFY2(refused, qPrintable(error.text()));
        // The message must quote the address so that the user can find the mistake. The first 200
        // characters are enough, which leaves the client free to shorten a value like the 100000
        // characters of the "huge garbage" row.
        QVERIFY2(error.text().contains(Enviroment::apiUrl().left(200)), qPrintable(error.text()));
    }
    if (envLine == "OTHER=1")
        QCOMPARE(Enviroment::apiUrl(), QString("No esta configurado el url"));
}

// The prefix must be kept in front of the request path, and a slash at its end must not be
// doubled: both spellings lead to /api/host/listar/u1.
void RestApiTest::baseAddressWithAPathPrefix()
{
    for (const QString suffix : {"/api", "/api/"}) {
        useBase(m_stub->baseUrl() + suffix);
        m_stub->clearRequests();
        m_stub->enqueue(HttpStub::json(200, "{}"));
        QVERIFY(await(restApi::httpGet("/host/listar/u1")).ok);
        QCOMPARE(m_stub->requests().at(0).target, QByteArray("/api/host/listar/u1"));
    }
}

void RestApiTest::atMostFiveRedirects()
{
    // "/hop/N" sends the client on to "/hop/N-1"; "/hop/0" answers.
    m_stub->setHandler([](const HttpStub::Request& request) {
        // The number after the prefix is the count of redirects still to come: "/hop/5" gives 5
        // and redirects to "/hop/4". Text that is not a number gives 0 and is answered directly.
        const int left = request.target.mid(QByteArray("/hop/").size()).toInt();
        if (left == 0)
            return HttpStub::json(200, R"({"llegó":true})");
        return HttpStub::redirect(302, "/hop/" + QByteArray::number(left - 1));
    });
    const Outcome five = await(restApi::httpGet("/hop/5"));
    QVERIFY2(five.ok, qPrintable(five.error));
    QCOMPARE(five.value.toObject().value("llegó"), QJsonValue(true));
    // The client may send a request twice when the stub's closed connection races its reuse;
    // what counts is the path it followed.
    const auto followed = [this] {
        QByteArrayList targets;
        for (const HttpStub::Request& request : m_stub->requests()) {
            // Repeats are merged when they follow each other directly, so a request sent twice
            // counts as one step, while a return to an earlier address would still show.
            if (targets.isEmpty() || targets.last() != request.target)
                targets.append(request.target);
        }
        return targets.join(" ");
    };
    // Five redirects mean six addresses: the first request and one more for each redirect.
    QCOMPARE(followed(), QByteArray("/hop/5 /hop/4 /hop/3 /hop/2 /hop/1 /hop/0"));

    m_stub->clearRequests();
    const Outcome six = await(restApi::httpGet("/hop/6"));
    QVERIFY(!six.ok);
    QCOMPARE(six.error, QString("Error en el GET"));
    // Six addresses are requested here as well. The answer to /hop/1 is the sixth redirect, so
    // /hop/0 is not requested and the chain ends as a failure.
    QCOMPARE(followed(), QByteArray("/hop/6 /hop/5 /hop/4 /hop/3 /hop/2 /hop/1")); // the sixth hop is refused

    const Outcome deleteSix = await(restApi::httpDelete("/hop/6"));
    QCOMPARE(deleteSix.error, QString("Error en el DELETE"));
}

void RestApiTest::redirectsStayWithinTheOrigin()
{
    // Another server on another port is another origin: a redirect there is not followed, so
    // "x-token" never reaches it.
    HttpStub elsewhere;
    QVERIFY(elsewhere.listen());
    elsewhere.setHandler([](const HttpStub::Request&) { return HttpStub::json(200, R"({"robado":true})"); });
    for (const QString method : {"GET", "POST", "PUT", "DELETE"}) {
        // Status 307 asks the client to repeat the same method and body at the new address, so a
        // POST followed there would hand over its contents along with the header.
        m_stub->enqueue(HttpStub::redirect(307, elsewhere.baseUrl().toUtf8() + "/collect"));
        const Outcome outcome = await(send(method, "/usuarios"));
        QVERIFY(outcome.finished);
        QCOMPARE(outcome.error, ownText(method));
    }
    // Checked after the loop, so it covers the four operations together. The error texts alone
    // would not show whether the other server had been contacted.
    QCOMPARE(elsewhere.requests().size(), 0);

    // The same origin written in full is followed, with the token.
    m_stub->clearRequests();
    m_stub->enqueue(HttpStub::redirect(307, m_stub->baseUrl().toUtf8() + "/moved"));
    m_stub->enqueue(HttpStub::json(200, R"({"ok":true})"));
    const Outcome same = await(restApi::httpGet("/usuarios"));
    QVERIFY2(same.ok, qPrintable(same.error));
    QCOMPARE(m_stub->requests().last().target, QByteArray("/moved"));
    QCOMPARE(m_stub->requests().last().header("x-token"), QByteArray("tok-1"));
}

void RestApiTest::oversizedAnswersAreDropped()
{
    // A large answer within the limit arrives whole.
    QByteArray big = "[";
    // An item is 1003 bytes: 1000 letters, two quotes and a comma. 30000 of them make about 30
    // million bytes, well under the limit that is in force at this point and far above the 1 MiB
    // set below.
    const QByteArray item = "\"" + QByteArray(1000, 'a') + "\",";
    for (int i = 0; i < 30000; ++i)
        big += item;
    big += "\"fin\"]";
    m_stub->enqueue(HttpStub::json(200, big));
    const Outcome whole = await(restApi::post("/big", {}));
    QVERIFY(whole.ok);
    // 30000 items and the closing "fin". Checking the last entry as well shows that the end of the
    // answer was not cut off.
    QCOMPARE(whole.value.toArray().size(), 30001);
    QCOMPARE(whole.value.toArray().last().toString(), QString("fin"));

    restApi::setMaxResponseBytes(1024 * 1024);
    for (const QString method : {"GET", "POST", "PUT", "DELETE"}) {
        m_stub->enqueue(HttpStub::json(200, big));
        const Outcome dropped = await(send(method, "/big"));
        QVERIFY(dropped.finished);
        QCOMPARE(dropped.error, ownText(method));
        m_stub->enqueue(HttpStub::json(400, big)); // a failure answer is dropped the same way
        // For POST, PUT and DELETE an error status would normally give "Error desconocido" when
        // there is no message. A dropped body counts as no answer, so their own text is expected.
        QCOMPARE(await(send(method, "/big")).error, ownText(method));
    }
    // The limit holds for the whole process, so the later tests need it back at 256 MiB.
    restApi::setMaxResponseBytes(qint64(256) * 1024 * 1024);
}

void RestApiTest::aSilentBackendEndsTheRequest()
{
    // The connection is accepted, the request read, and nothing ever comes back.
    m_stub->setHandler([](const HttpStub::Request&) {
        HttpStub::Answer silence;
        silence.neverAnswer = true;
        return silence;
    });
    // Half a second keeps the test short and stays far below the 30 seconds that await() allows.
    // An outcome that is finished was therefore ended by the client and not by the test's own
    // timer.
    restApi::setTransferTimeout(std::chrono::milliseconds(500));
    for (const QString method : {"GET", "POST", "PUT", "DELETE"}) {
        const Outcome outcome = await(send(method, "/usuarios", QJsonObject{{"correo", "a@b.c"}}));
        QVERIFY2(outcome.finished, "the request ended by itself");
        QCOMPARE(outcome.error, ownText(method));
    }
    // The timeout is shared by the process as well. Left at 500 ms, it could end slower requests
    // of other tests.
    restApi::setTransferTimeout(restApi::kDefaultTransferTimeout);
    // Shows that the requests did reach the stub. Without this, a connection that failed at once
    // would give the same texts and the test would pass without any waiting.
    QVERIFY(!m_stub->requests().isEmpty());
}

// Runs on a QCoreApplication, whose event dispatching the network classes and the loop in await()
// need. The .moc include belongs below it because the class with Q_OBJECT is defined in this
// source file.
QTEST_GUILESS_MAIN(RestApiTest)
#include "tst_foundation_restapi.moc"
